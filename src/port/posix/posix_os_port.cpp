#include "port/posix/posix_os_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "port/port_claim.h"
#include "port/posix/open_failure_text.h"
#include "port/posix/termios_line_settings.h"
#include "port/posix/usb_sysfs_discovery.h"

namespace zelt {
namespace {

// Linux numbers the slave sides of pseudo-terminals with majors 136 to 143.
bool IsPseudoTerminalSlave(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned int number = major(info.st_rdev);
  return number >= 136 && number <= 143;
}

}  // namespace

PosixOsPort::PosixOsPort(Settings settings, SystemRoots roots)
    : settings_(std::move(settings)), roots_(std::move(roots)) {}

PosixOsPort::~PosixOsPort() { Close(); }

bool PosixOsPort::Fail(std::string text) {
  lastError_ = std::move(text);
  return false;
}

bool PosixOsPort::FailWithErrno(int error) {
  return Fail(PortLabel(device_.entry, device_.device) + ": " + std::strerror(error));
}

std::string PosixOsPort::SettingsPathForHints() const {
  return settings_.sourcePath.empty() ? SettingsFilePath() : settings_.sourcePath;
}

PortTarget PosixOsPort::Target(const std::string& deviceName) {
  const std::string usbSearchFailure = std::exchange(usbSearchFailure_, {});
  if (deviceName.empty())
    return PortTarget{{}, {}, {}, usbSearchFailure.empty() ? "no port chosen" : usbSearchFailure};

  device_ = MapPortDevice(deviceName, settings_, roots_.dev);
  if (device_.entry == "USB" && deviceName == usbDevice_.device) {
    device_.source = usbDevice_.source;
    device_.sourceDetail = usbDevice_.sourceDetail;
  }
  return PortTarget{device_.entry, device_.device, PortLabel(device_.entry, device_.device), {}};
}

bool PosixOsPort::Open(bool startsJob) {
  Close();
  lastError_.clear();

  // Write-only: the link never reads. No controlling terminal, and no wait for a
  // carrier while opening.
  const int fd = open(device_.device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return Fail(OpenFailureText(device_.entry, device_.device, errno, SettingsPathForHints(), device_.source,
                                device_.sourceDetail));
  }

  // The advisory lock keeps two programs from interleaving bytes on any kind of device;
  // it is taken before the tty's exclusive mode so a refused open leaves that mode alone.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return Fail(InUseText(PortLabel(device_.entry, device_.device)));
  }
  isTty_ = isatty(fd) == 1;
  // Exclusive mode refuses further opens of the tty by anyone but root. A pseudo-terminal
  // (the virtual printer) keeps that mode after a killed process while its master stays
  // open, which would lock out every later run; the lock above is released on any exit.
  exclusive_ = isTty_ && !IsPseudoTerminalSlave(fd) && ioctl(fd, TIOCEXCL) == 0;

  // The descriptor stays non-blocking: Write waits for the device with poll(), so a
  // device that stops taking bytes can be given up on (Ctrl-C).
  // A plain file as the device is a capture of the job's stream: emptied at the job's
  // first open, appended to at every later one.
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const int flags = fcntl(fd, F_GETFL);
    if ((startsJob && ftruncate(fd, 0) != 0) || flags < 0 || fcntl(fd, F_SETFL, flags | O_APPEND) != 0) {
      const int error = errno;
      close(fd);
      isTty_ = false;
      exclusive_ = false;
      return Fail(PortLabel(device_.entry, device_.device) + ": " + std::strerror(error));
    }
  }
  fd_ = fd;
  if (isTty_) MakeOutputTransparent();
  return true;
}

// Every byte goes out as it is on any tty, COM7 and a tty under USB or LPT1 included:
// output processing (LF to CR LF and the like) has no place on a printer link, and the
// Windows ports have none. Speed and framing stay until the link sets them.
void PosixOsPort::MakeOutputTransparent() {
  termios state{};
  if (tcgetattr(fd_, &state) != 0 || (state.c_oflag & OPOST) == 0) return;
  state.c_oflag &= ~OPOST;
  tcsetattr(fd_, TCSANOW, &state);
}

// A job is done when its bytes have left the computer, not when the driver took them.
// A job that was stopped leaves nothing queued behind it: a printer that stopped reading
// would otherwise hold the close for ever (or a serial driver's closing wait).
void PosixOsPort::DrainOrDiscard() {
  if (!stopRequested_) {
    tcdrain(fd_);
    return;
  }
  constexpr int kTurnMs = 20;
  for (;;) {
    if (StopRequested()) {
      tcflush(fd_, TCOFLUSH);
      return;
    }
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    poll(nullptr, 0, kTurnMs);
  }
  tcdrain(fd_);  // what the UART itself still holds: a few milliseconds at most
}

void PosixOsPort::SetStopRequest(std::function<bool()> stopRequested) {
  stopRequested_ = std::move(stopRequested);
}

void PosixOsPort::Close() {
  if (fd_ < 0) return;
  if (isTty_) DrainOrDiscard();
  if (exclusive_) ioctl(fd_, TIOCNXCL);
  close(fd_);  // also releases the lock
  fd_ = -1;
  isTty_ = false;
  exclusive_ = false;
}

// Windows sets an event mask and write time-outs here; a POSIX device has neither, and
// a blocking write already has no time limit.
void PosixOsPort::PrepareEvents() {}

DeviceTraits PosixOsPort::Traits(const std::string&, PortCode code) const {
  // Decided by the port entry: a device set for COM1 may be called anything.
  DeviceTraits traits;
  if (code == kPortUsb) {
    traits.usb = true;
  } else if (code == kPortLpt1) {
    traits.parallel = true;
  } else if (code > 0) {
    traits.waitsForClearToSend = true;
  }
  return traits;
}

bool PosixOsPort::GetLineSettings(LineSettings& settings) {
  if (fd_ < 0) return FailWithErrno(EBADF);
  termios state{};
  if (tcgetattr(fd_, &state) != 0) return FailWithErrno(errno);
  settings = LineSettingsOf(state);
  return true;
}

bool PosixOsPort::SetLineSettings(const LineSettings& settings) {
  if (fd_ < 0) return FailWithErrno(EBADF);
  termios state{};
  if (tcgetattr(fd_, &state) != 0) return FailWithErrno(errno);
  if (!ApplyLineSettings(state, settings)) {
    return Fail(PortLabel(device_.entry, device_.device) + ": " + std::strerror(EINVAL) +
                " (the serial line cannot take these settings)");
  }
  if (tcsetattr(fd_, TCSANOW, &state) != 0) return FailWithErrno(errno);

  // tcsetattr succeeds when any one change was taken; read back to be sure of all.
  termios taken{};
  if (tcgetattr(fd_, &taken) != 0) return FailWithErrno(errno);
  const LineSettings now = LineSettingsOf(taken);
  const LineSettings wanted = LineSettingsOf(state);
  if (now.BaudRate != wanted.BaudRate || now.Parity != wanted.Parity || now.ByteSize != wanted.ByteSize ||
      now.StopBits != wanted.StopBits || (taken.c_oflag & OPOST) != 0) {
    return Fail(PortLabel(device_.entry, device_.device) + ": " + std::strerror(EINVAL) +
                " (the serial line did not take the settings)");
  }
  return true;
}

// A device that cannot report its modem lines (a pseudo-terminal answers TIOCMGET with
// an error; a file, FIFO or printer node is no tty at all) has no clear-to-send line:
// nullopt, and the link treats it as clear.
std::optional<bool> PosixOsPort::ClearToSend() {
  if (fd_ < 0 || !isTty_) return std::nullopt;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return std::nullopt;
  return (lines & TIOCM_CTS) != 0;
}

bool PosixOsPort::Write(const std::uint8_t* data, std::size_t count) {
  lastWriteAccepted_ = 0;
  if (fd_ < 0) return FailWithErrno(EBADF);
  // How often a stalled write asks whether to give up.
  constexpr int kStopCheckMs = 100;
  std::size_t done = 0;
  int error = 0;
  bool refusedBefore = false;
  while (done < count) {
    const ssize_t written = write(fd_, data + done, count - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      lastWriteAccepted_ = done;
      refusedBefore = false;
      continue;
    }
    error = written == 0 ? EIO : errno;
    if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) break;
    if (StopRequested()) {
      error = EINTR;
      break;
    }
    if (error == EINTR) continue;
    // The device takes no more for now: wait until it does. A driver without poll
    // support (the parallel port's) says "ready" at once: then a short rest each turn.
    if (refusedBefore) poll(nullptr, 0, 10);
    refusedBefore = true;
    pollfd ready{fd_, POLLOUT, 0};
    if (poll(&ready, 1, stopRequested_ ? kStopCheckMs : -1) < 0 && errno != EINTR) {
      error = errno;
      break;
    }
  }
  if (done == count) return true;
  return Fail(PortLabel(device_.entry, device_.device) + ": write failed after " + std::to_string(done) +
              " of " + std::to_string(count) + " bytes: " + std::strerror(error));
}

std::string PosixOsPort::FindUsbPrinterPath() {
  usbSearchFailure_.clear();
  usbDevice_ = ResolvePortDevice("USB", settings_, [this] {
    std::string path = FindUsblpPrinterPath(roots_.sys, roots_.dev, settings_.usbVendorIds);
    if (path.empty()) usbSearchFailure_ = NoUsbPrinterText(roots_.sys, roots_.dev, settings_.usbVendorIds);
    return ResolvedDevice{path, PortDeviceSource::Discovered, {}};
  });
  return usbDevice_.device;
}

}  // namespace zelt
