#include "port/system_os_port.h"

#include <utility>

#include "net/tcp_device.h"

namespace zelt {

SystemOsPort::SystemOsPort(std::unique_ptr<OsPortBackEnd> backEnd, NetworkTimeouts timeouts,
                           TcpLinkFactory makeTcpLink)
    : backEnd_(std::move(backEnd)), timeouts_(timeouts), makeTcpLink_(std::move(makeTcpLink)) {}

SystemOsPort::~SystemOsPort() { Close(); }

bool SystemOsPort::Fail(std::string text) {
  ownError_ = std::move(text);
  return false;
}

bool SystemOsPort::Open(const std::string& deviceName) {
  Close();
  ownError_.clear();
  unacknowledged_ = 0;
  target_ = backEnd_->Target(deviceName);
  if (deviceName.empty()) return Fail(target_.noDeviceText);

  // The claim is kept from the job's first open to its end, so another run cannot
  // write between two opens of one job.
  const std::string identity = ClaimIdentity(target_.device);
  const bool sameJob = claim_.Holds(identity);
  if (!sameJob && claim_.Take(identity) == PortClaim::Result::InUse) return Fail(InUseText(target_.label));

  const bool opened = IsTcpDevice(target_.device) ? OpenNetworkPrinter() : backEnd_->Open(!sameJob);
  if (!opened && !sameJob) claim_.Release();
  return opened;
}

// The entry keeps its treatment: no line settings reach a socket, and a COM entry's
// clear-to-send wait finds no modem lines and counts as clear.
bool SystemOsPort::OpenNetworkPrinter() {
  const TcpAddressParse parsed = ParseTcpDevice(target_.device);
  if (!parsed.address) {
    return Fail(target_.entry.empty() ? parsed.problem : target_.entry + ": " + parsed.problem);
  }
  auto link = makeTcpLink_();
  link->SetStopRequest(stopRequested_);
  if (!link->Connect(*parsed.address, timeouts_)) return Fail(target_.label + ": " + link->LastErrorText());
  tcp_ = std::move(link);
  return true;
}

void SystemOsPort::Close() {
  tcp_.reset();
  backEnd_->Close();
}

bool SystemOsPort::Finish() {
  if (!tcp_) {
    Close();
    return true;
  }
  const bool acknowledged = tcp_->Finish();
  if (!acknowledged) {
    unacknowledged_ = tcp_->Unacknowledged();
    Fail(target_.label + ": " + tcp_->LastErrorText());
  }
  tcp_.reset();
  return acknowledged;
}

void SystemOsPort::PrepareEvents() { backEnd_->PrepareEvents(); }

DeviceTraits SystemOsPort::Traits(const std::string& deviceName, PortCode code) const {
  // Only the USB entry hands a tcp:// name itself: no line settings, no wait, as a USB printer.
  if (IsTcpDevice(deviceName)) return DeviceTraits{true, false, false};
  return backEnd_->Traits(deviceName, code);
}

bool SystemOsPort::GetLineSettings(LineSettings& settings) {
  if (tcp_) return true;  // a network printer has no line
  ownError_.clear();
  return backEnd_->GetLineSettings(settings);
}

bool SystemOsPort::SetLineSettings(const LineSettings& settings) {
  if (tcp_) return true;
  ownError_.clear();
  return backEnd_->SetLineSettings(settings);
}

std::optional<bool> SystemOsPort::ClearToSend() {
  if (tcp_) return std::nullopt;
  return backEnd_->ClearToSend();
}

bool SystemOsPort::Write(const std::uint8_t* data, std::size_t count) {
  if (tcp_) {
    if (tcp_->Write(data, count)) return true;
    unacknowledged_ = tcp_->Unacknowledged();
    return Fail(target_.label + ": " + tcp_->LastErrorText());
  }
  ownError_.clear();
  return backEnd_->Write(data, count);
}

std::size_t SystemOsPort::LastWriteAccepted() const {
  return tcp_ ? tcp_->LastWriteAccepted() : backEnd_->LastWriteAccepted();
}

std::size_t SystemOsPort::PreferredWriteSize() const { return tcp_ ? kTcpPreferredWriteSize : 0; }

void SystemOsPort::SetStopRequest(std::function<bool()> stopRequested) {
  stopRequested_ = std::move(stopRequested);
  backEnd_->SetStopRequest(stopRequested_);
  if (tcp_) tcp_->SetStopRequest(stopRequested_);
}

std::string SystemOsPort::LastErrorText() const {
  return ownError_.empty() ? backEnd_->LastErrorText() : ownError_;
}

}  // namespace zelt
