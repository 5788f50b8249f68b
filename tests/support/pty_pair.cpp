/*
 * Opens a pseudo-terminal, keeps the master side for the life of the object and hands out the
 * slave side by path. The three readers differ in how they decide to stop: a byte count, a
 * silence, or a marker written behind the data. The slave is opened only for the length of a
 * WriteAsSlave call, so the readers must cope with a line that nobody holds open, which a master
 * read reports as EIO.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zelt::test {

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave cannot be opened until grantpt and unlockpt have both succeeded, in this order.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  }
  char name[256];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    throw std::runtime_error(std::string("ptsname_r: ") + std::strerror(errno));
  }
  slavePath_ = name;
  // The master side reads raw bytes by default. Its settings calls reach the slave
  // side, which keeps the kernel's defaults (output processing on) until the program
  // under test sets its own.
}

PtyPair::~PtyPair() {
  if (master_ >= 0) close(master_);
}

std::vector<std::uint8_t> PtyPair::Read(std::size_t count, std::chrono::milliseconds timeout) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (bytes.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // With the slave side closed, poll returns at once for the hangup although only POLLIN was
    // asked for. The read then gives EIO, and the short sleep keeps the loop from spinning until
    // the deadline.
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    std::uint8_t buffer[4096];
    // Never takes more than is still wanted, so further bytes stay in the line for the next read.
    const ssize_t got = read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got < 0 && errno == EIO) {
      // Nobody holds the slave side open right now; wait for the next writer.
      usleep(1000);
      continue;
    }
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

std::vector<std::uint8_t> PtyPair::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  std::vector<std::uint8_t> bytes;
  // poll measures the silence while a writer is connected; lastData measures it when a hangup
  // makes poll return at once.
  auto lastData = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(quiet.count())) <= 0) break;
    std::uint8_t buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EIO) {
      // Nobody holds the slave side open: that counts as quiet too.
      if (std::chrono::steady_clock::now() - lastData >= quiet) break;
      usleep(1000);
      continue;
    }
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    lastData = std::chrono::steady_clock::now();
  }
  return bytes;
}

std::vector<std::uint8_t> PtyPair::ReadAllWritten(std::chrono::milliseconds bound) {
  const std::vector<std::uint8_t>& marker = EndMarker();
  WriteAsSlave(marker);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    if (at != bytes.end()) {
      bytes.erase(at, bytes.end());
      return bytes;
    }
    // Asks for no more than the marker's missing part: the line holds at least that
    // much, so the read never waits for bytes that will not come.
    std::size_t begun = std::min(marker.size() - 1, bytes.size());
    // Finds the longest tail of bytes that is also a start of the marker. With 10 job bytes before
    // the 38-byte marker, the first read of 38 brings 10 + 28, begun becomes 28, and the next read
    // asks for the last 10. A full match needs no test here, as the search above would have found
    // it.
    while (begun > 0 && !std::equal(marker.begin(), marker.begin() + static_cast<std::ptrdiff_t>(begun),
                                    bytes.end() - static_cast<std::ptrdiff_t>(begun)))
      --begun;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const std::vector<std::uint8_t> more =
        left.count() > 0 ? Read(marker.size() - begun, left) : std::vector<std::uint8_t>{};
    if (more.empty()) throw std::runtime_error("the end marker did not come through the pseudo-terminal");
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
}

void PtyPair::WriteAsSlave(const std::vector<std::uint8_t>& bytes) const {
  const int fd = open(slavePath_.c_str(), O_WRONLY | O_NOCTTY);
  if (fd < 0) throw std::runtime_error("cannot open " + slavePath_ + ": " + std::strerror(errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      // close may change errno, so the cause of the failure is saved first.
      const int error = errno;
      close(fd);
      throw std::runtime_error("cannot write to " + slavePath_ + ": " + std::strerror(error));
    }
    // write may take only part of the bytes; the loop goes on with the rest.
    written += static_cast<std::size_t>(put);
  }
  close(fd);
}

const std::vector<std::uint8_t>& PtyPair::EndMarker() {
  static const std::vector<std::uint8_t> marker = [] {
    // There is no line feed in the marker, so a slave side that turns LF into CR LF passes it
    // unchanged and the search can still match it.
    const std::string text = "\x1b<zelt test: end of what was written>\x1b";
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }();
  return marker;
}

termios PtyPair::SlaveSettings() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return settings;
}

void PtyPair::SetSlaveSettingsForTest() {
  termios settings{};
  tcgetattr(master_, &settings);
  settings.c_oflag |= OPOST | ONLCR;
  // The character size is a field of several bits: CS7 set on top of CS8 would still read as CS8,
  // so the field is cleared before line settings are added.
  settings.c_cflag &= ~(CSIZE | CSTOPB | PARODD);
  settings.c_cflag |= CS7 | PARENB | CSTOPB;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  tcsetattr(master_, TCSANOW, &settings);
}

}  // namespace zelt::test
