#include "port/win32/win32_os_port.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "port/usb_registry_discovery.h"
#include "port/win32/device_names.h"
#include "util/win32/last_error_text.h"
#include "util/win32/utf16_text.h"
#include "util/win32/win32_registry.h"

namespace zelt {
namespace {

// EV_RXFLAG | EV_TXEMPTY | EV_CTS | EV_DSR | EV_BREAK | EV_ERR
constexpr DWORD kCommEvents = 0xDE;
static_assert((EV_RXFLAG | EV_TXEMPTY | EV_CTS | EV_DSR | EV_BREAK | EV_ERR) == kCommEvents);

// How often a write the device does not take asks whether to give up.
constexpr DWORD kStopCheckMs = 100;

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

DWORD WINAPI FlushDevice(void* handle) { return FlushFileBuffers(AsHandle(handle)) ? 0 : GetLastError(); }

}  // namespace

Win32OsPort::Win32OsPort(Settings settings, std::unique_ptr<Registry> registry)
    : settings_(std::move(settings)),
      registry_(registry ? std::move(registry) : std::make_unique<Win32Registry>()) {}

Win32OsPort::~Win32OsPort() { Close(); }

bool Win32OsPort::FailWithLastError() {
  lastErrorCode_ = GetLastError();
  ownError_.clear();
  return false;
}

bool Win32OsPort::Fail(std::string text) {
  ownError_ = std::move(text);
  return false;
}

PortTarget Win32OsPort::Target(const std::string& deviceName) {
  const std::string usbSearchFailure = std::exchange(usbSearchFailure_, {});
  if (deviceName.empty())
    return PortTarget{{}, {}, {}, usbSearchFailure.empty() ? "no port chosen" : usbSearchFailure};
  openedName_ = Win32CreateFileName(deviceName, settings_);
  return PortTarget{{}, openedName_, openedName_, {}};
}

bool Win32OsPort::Open(bool startsJob) {
  Close();
  ownError_.clear();
  lastErrorCode_ = 0;
  readState_.reset();
  fileOffset_.reset();
  stopped_ = false;
  // Overlapped: a write the device does not take can be waited for in slices and
  // cancelled when the operator stops (a printer out of paper blocks a write for ever).
  HANDLE handle = CreateFileW(Utf16FromUtf8(openedName_).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWithLastError();
  // A plain file as the device is a capture of the job's stream: emptied at the job's
  // first open, appended to at every later one.
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    LARGE_INTEGER size{};
    const bool placed = startsJob ? SetEndOfFile(handle) != 0 : GetFileSizeEx(handle, &size) != 0;
    if (!placed) {
      FailWithLastError();
      CloseHandle(handle);
      return false;
    }
    fileOffset_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (written == nullptr) {
    FailWithLastError();
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  written_ = written;
  return true;
}

// A job is done when its bytes have left the computer, not when the driver took them.
// With a stop request the flush runs on a thread of its own and is cancelled once the
// stop comes: a printer that stopped taking data would hold the close for ever.
void Win32OsPort::FlushOrDiscard() {
  HANDLE device = AsHandle(handle_);
  if (!stopRequested_) {
    FlushFileBuffers(device);
    return;
  }
  if (!stopped_ && !StopRequested()) {
    HANDLE flusher = CreateThread(nullptr, 0, FlushDevice, device, 0, nullptr);
    if (flusher == nullptr) {
      FlushFileBuffers(device);
      return;
    }
    while (WaitForSingleObject(flusher, kStopCheckMs) == WAIT_TIMEOUT) {
      // Asked again every turn: the flush may not have begun when the stop came.
      if (StopRequested()) CancelSynchronousIo(flusher);
    }
    CloseHandle(flusher);
    if (!StopRequested()) return;
  }
  // Nothing the operator stopped may hold the close: a serial port drops what it still
  // queues.
  PurgeComm(device, PURGE_TXABORT | PURGE_TXCLEAR);
}

void Win32OsPort::Close() {
  if (handle_ == nullptr) return;
  FlushOrDiscard();
  CloseHandle(AsHandle(handle_));
  CloseHandle(AsHandle(written_));
  handle_ = nullptr;
  written_ = nullptr;
}

// Made on every device; on parallel and USB devices these calls fail, which is fine.
void Win32OsPort::PrepareEvents() {
  if (handle_ == nullptr) return;
  SetCommMask(AsHandle(handle_), kCommEvents);
  COMMTIMEOUTS timeouts{};
  GetCommTimeouts(AsHandle(handle_), &timeouts);
  // Both write terms at 0: a write has no time limit. The read terms stay as read.
  timeouts.ReadIntervalTimeout = 0;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  SetCommTimeouts(AsHandle(handle_), &timeouts);
}

// By the letters of the name TCom formed ("COM1", "LPT1", the USB path), not of a
// device the settings put behind an entry: COM1 set to another port still waits for
// clear-to-send.
DeviceTraits Win32OsPort::Traits(const std::string& deviceName, PortCode) const {
  return Win32TraitsOfName(deviceName);
}

bool Win32OsPort::GetLineSettings(LineSettings& settings) {
  readState_ = std::make_unique<DCB>();
  readState_->DCBlength = sizeof(DCB);
  if (handle_ == nullptr || !GetCommState(AsHandle(handle_), readState_.get())) {
    return FailWithLastError();
  }
  settings.BaudRate = readState_->BaudRate;
  settings.Parity = readState_->Parity;
  settings.ByteSize = readState_->ByteSize;
  settings.StopBits = readState_->StopBits;
  return true;
}

bool Win32OsPort::SetLineSettings(const LineSettings& settings) {
  DCB state{};
  state.DCBlength = sizeof(DCB);
  if (readState_) state = *readState_;
  state.BaudRate = settings.BaudRate;
  state.Parity = settings.Parity;
  state.ByteSize = settings.ByteSize;
  state.StopBits = settings.StopBits;
  if (handle_ == nullptr || !SetCommState(AsHandle(handle_), &state)) return FailWithLastError();
  return true;
}

// A failed modem-status read means the device has no modem lines to report (the link
// only asks serial ports, but a COM name may stand for a device without them, such as
// a pseudo-terminal under Wine): nullopt, which the link counts as clear. Waiting for a
// line that cannot be read would prompt "Retry again?" forever.
std::optional<bool> Win32OsPort::ClearToSend() {
  if (handle_ == nullptr) return std::nullopt;
  DWORD status = 0;
  if (!GetCommModemStatus(AsHandle(handle_), &status)) return std::nullopt;
  return (status & MS_CTS_ON) != 0;
}

bool Win32OsPort::WriteOnce(const std::uint8_t* data, std::uint32_t count, std::uint32_t& taken) {
  taken = 0;
  OVERLAPPED request{};
  request.hEvent = AsHandle(written_);
  if (fileOffset_) {
    request.Offset = static_cast<DWORD>(*fileOffset_);
    request.OffsetHigh = static_cast<DWORD>(*fileOffset_ >> 32U);
  }
  ResetEvent(request.hEvent);
  if (!WriteFile(AsHandle(handle_), data, count, nullptr, &request) && GetLastError() != ERROR_IO_PENDING) {
    return FailWithLastError();
  }
  const DWORD slice = stopRequested_ ? kStopCheckMs : INFINITE;
  while (WaitForSingleObject(request.hEvent, slice) == WAIT_TIMEOUT) {
    if (!StopRequested()) continue;
    // The write ends as cancelled, or done if it finished meanwhile; either way its
    // count is what the device took.
    CancelIoEx(AsHandle(handle_), &request);
    DWORD done = 0;
    const bool finished = GetOverlappedResult(AsHandle(handle_), &request, &done, TRUE) != 0;
    taken = done;
    if (finished && done == count) return true;
    stopped_ = true;
    return false;
  }
  DWORD done = 0;
  const bool finished = GetOverlappedResult(AsHandle(handle_), &request, &done, FALSE) != 0;
  taken = done;
  return finished || FailWithLastError();
}

// Overlapped WriteFile calls until every byte is taken; when the system takes fewer
// bytes than asked (a write time-out the driver kept), the rest follows, so no byte is
// dropped silently.
bool Win32OsPort::Write(const std::uint8_t* data, std::size_t count) {
  lastWriteAccepted_ = 0;
  if (handle_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FailWithLastError();
  }
  std::size_t done = 0;
  while (done < count) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(count - done, std::numeric_limits<DWORD>::max()));
    std::uint32_t written = 0;
    const bool wrote = WriteOnce(data + done, chunk, written);
    done += written;
    lastWriteAccepted_ = done;
    if (fileOffset_) *fileOffset_ += written;
    if (stopped_) {
      return Fail("the write was stopped after " + std::to_string(done) + " of " + std::to_string(count) +
                  " bytes\r\n");
    }
    if (!wrote) return false;
    if (written == 0) {
      return Fail("the device took no bytes (write time-out) after " + std::to_string(done) + " of " +
                  std::to_string(count) + " bytes\r\n");
    }
  }
  return true;
}

std::string Win32OsPort::FindUsbPrinterPath() {
  usbSearchFailure_.clear();
  return ResolvePortDevice(
             "USB", settings_,
             [this] {
               std::string path = FindUsbPrinterPathInRegistry(*registry_, settings_.usbVendorIds);
               if (path.empty()) {
                 usbSearchFailure_ = "no USB printer with vendor id " + settings_.usbVendorIds.first +
                                     " or " + settings_.usbVendorIds.second +
                                     " is linked in the registry (device class "
                                     "{28d78fad-5a12-11d1-ae5b-0000f803a8c2})";
               }
               return ResolvedDevice{path, PortDeviceSource::Discovered, {}};
             })
      .device;
}

std::string Win32OsPort::LastErrorText() const {
  return ownError_.empty() ? SystemErrorText(lastErrorCode_) : ownError_;
}

}  // namespace zelt
