#include "port/tcom.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "util/interruption.h"

namespace zelt {
namespace {

// The clear-to-send poll sleeps this long per turn instead of spinning a core.
constexpr auto kCtsPollInterval = std::chrono::milliseconds(5);
// The operator is asked once the line has stayed off for 2 whole seconds.
constexpr auto kCtsPromptAfter = std::chrono::seconds(2);

constexpr const char* kNotReadyText = "the printer is not ready (clear-to-send stayed off)";

}  // namespace

TCom::TCom(const LinkContext& context)
    : os_(context.makeOsPort()),
      prompts_(*context.prompts),
      clock_(*context.clock),
      stopRequested_(context.stopRequested) {
  if (stopRequested_) os_->SetStopRequest(stopRequested_);
}

void TCom::ThrowIfStopRequested() const {
  if (stopRequested_ && stopRequested_()) throw Interrupted();
}

TCom::~TCom() {
  if (os_->IsOpen()) os_->Close();
}

bool TCom::Open(PortCode code, int timeoutHint) {
  std::string name;
  if (code == kPortLpt1) {
    name = "LPT1";
  } else if (code == kPortUsb) {
    name = os_->FindUsbPrinterPath();
  } else if (code > 0) {
    name = "COM" + std::to_string(code);
  }
  if (code >= 0) portCode_ = code;

  if (!OpenDevice(name, timeoutHint)) {
    Close();
    return false;
  }
  return true;
}

bool TCom::OpenDevice(const std::string& deviceName, int timeoutHint) {
  ownError_.clear();
  gaveUp_ = false;
  // A second open within a job starts only once the first link has fully closed.
  if (!Close()) return false;
  deviceName_ = deviceName;
  if (!os_->Open(deviceName_)) {
    // A connect the operator stopped ends the job as asked, not as a fault.
    ThrowIfStopRequested();
    return false;
  }

  if (timeoutHint < kOpenHintLong) os_->PrepareEvents();

  if (os_->Traits(deviceName_, portCode_).usb) return true;

  SetBaudRate(kSerialBaudRate);
  if (const WaitResult result = WaitForClearToSend(); result != WaitResult::Clear) {
    ownError_ = kNotReadyText;
    gaveUp_ = result == WaitResult::GaveUp;
    return false;
  }
  return true;
}

bool TCom::Close() {
  if (!os_->IsOpen()) return true;
  return os_->Finish();
}

bool TCom::IsOpen() const { return os_->IsOpen(); }

void TCom::SetBaudRate(int baudRate) { SetPortState(static_cast<std::uint32_t>(baudRate), 'n', 8, 1); }

void TCom::SetPortState(std::uint32_t baudRate, char parity, std::uint8_t dataBits, int stopBits) {
  if (portCode_ == kPortKeepsLineSettings) return;
  const DeviceTraits traits = os_->Traits(deviceName_, portCode_);
  if (traits.parallel) return;
  if (portCode_ == kPortUsb) {
    if (!traits.usb) prompts_.ShowMessage(kUsbNotReadyText);
    return;
  }

  LineSettings settings;
  os_->GetLineSettings(settings);
  settings.BaudRate = baudRate;
  settings.Parity = ParityCode(parity);
  settings.ByteSize = dataBits;
  settings.StopBits = StopBitsCode(stopBits);
  if (!os_->SetLineSettings(settings)) {
    throw PortStateError("Set port state fault because " + os_->LastErrorText() + "\nBaudrate=" +
                         std::to_string(settings.BaudRate) + ";Parity=" + std::to_string(settings.Parity) +
                         ";Data length=" + std::to_string(settings.ByteSize) +
                         ";Stop bits=" + std::to_string(settings.StopBits));
  }
}

std::uint8_t TCom::ParityCode(char parity) {
  switch (parity) {
    case 'E':
    case 'e': return 2;
    case 'O':
    case 'o': return 1;
    default: return 0;
  }
}

std::uint8_t TCom::StopBitsCode(int stopBits) { return stopBits == 2 ? 2 : 0; }

bool TCom::WaitClearToSend() { return WaitForClearToSend() == WaitResult::Clear; }

TCom::WaitResult TCom::WaitForClearToSend() {
  if (!os_->IsOpen()) return WaitResult::Clear;
  if (!os_->Traits(deviceName_, portCode_).waitsForClearToSend) return WaitResult::Clear;

  auto start = clock_.Now();
  bool off = false;
  for (;;) {
    ThrowIfStopRequested();
    // A device that cannot report its modem lines (a pseudo-terminal, a plain file)
    // has no line to wait for.
    const std::optional<bool> cts = os_->ClearToSend();
    if (!off && cts.has_value() && !*cts) {
      off = true;
      prompts_.ClearToSendWaitStarted();
    }
    if (clock_.Now() - start >= kCtsPromptAfter) {
      switch (prompts_.AskRetry()) {
        case RetryAnswer::Yes: start = clock_.Now(); break;
        case RetryAnswer::No: return WaitResult::Declined;
        case RetryAnswer::GiveUp: return WaitResult::GaveUp;
      }
    }
    if (!cts.has_value() || *cts) return WaitResult::Clear;
    clock_.Sleep(kCtsPollInterval);
  }
}

bool TCom::Write(const void* data, std::size_t count) {
  if (count == 0) return true;
  return WriteWhenClear(static_cast<const std::uint8_t*>(data), count);
}

std::size_t TCom::PreferredWriteSize() const { return os_->PreferredWriteSize(); }

bool TCom::WriteByte(std::uint8_t value) { return WriteWhenClear(&value, 1); }

bool TCom::WriteWhenClear(const std::uint8_t* data, std::size_t count) {
  ownError_.clear();
  gaveUp_ = false;
  lastWriteAccepted_ = 0;
  if (IsSerialPortCode(portCode_)) {
    // No only starts the wait over: data goes to a serial port once CTS is on.
    for (;;) {
      const WaitResult result = WaitForClearToSend();
      if (result == WaitResult::Clear) break;
      if (result == WaitResult::GaveUp) {
        ownError_ = kNotReadyText;
        gaveUp_ = true;
        return false;
      }
    }
  }
  const bool written = os_->Write(data, count);
  lastWriteAccepted_ = written ? count : os_->LastWriteAccepted();
  // A write the device did not take ends the job as the operator asked, not as a fault.
  if (!written) ThrowIfStopRequested();
  return written;
}

std::string TCom::LastErrorText() const { return ownError_.empty() ? os_->LastErrorText() : ownError_; }

}  // namespace zelt
