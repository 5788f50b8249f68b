#include "line/printer_presence.h"

namespace zelt {

PrinterPresence::PrinterPresence(std::function<bool()> nodeExists,
                                 std::function<std::unique_ptr<OsPort>()> makeOsPort, std::string openName,
                                 bool serial, Clock& clock)
    : nodeExists_(std::move(nodeExists)),
      makeOsPort_(std::move(makeOsPort)),
      openName_(std::move(openName)),
      serial_(serial),
      clock_(clock) {}

// Decided once, at the first look: a serial node that is there from the start and can
// report clear-to-send is watched by its line; everything else by its node.
std::optional<bool> PrinterPresence::Decide() {
  if (mode_ != Mode::Undecided) return std::nullopt;
  mode_ = Mode::Node;
  if (!serial_ || !nodeExists_()) return std::nullopt;
  const std::optional<bool> cts = ReadClearToSend();
  if (cts.has_value()) {
    mode_ = Mode::ClearToSend;
  } else {
    Release();
  }
  return cts;
}

std::optional<bool> PrinterPresence::ReadClearToSend() {
  if (!port_) port_ = makeOsPort_();
  if (!port_->IsOpen() && !port_->Open(openName_)) return std::nullopt;
  return port_->ClearToSend();
}

void PrinterPresence::Release() {
  if (port_ && port_->IsOpen()) port_->Close();
  port_.reset();
}

bool PrinterPresence::Appeared() {
  const std::optional<bool> first = Decide();
  if (mode_ == Mode::Node) return nodeExists_();
  const std::optional<bool> cts = first ? first : ReadClearToSend();
  if (!cts) Release();  // opened again at the next look
  return cts.value_or(false);
}

bool PrinterPresence::Gone() {
  Decide();
  if (!nodeExists_()) {
    Release();
    ctsOffSince_.reset();
    return true;
  }
  if (mode_ == Mode::Node) return false;
  const std::optional<bool> cts = ReadClearToSend();
  if (!cts) Release();
  if (cts.value_or(false)) {
    ctsOffSince_.reset();
    return false;
  }
  const Clock::TimePoint now = clock_.Now();
  if (!ctsOffSince_) ctsOffSince_ = now;
  if (now - *ctsOffSince_ < kGoneAfterCtsOff) return false;
  ctsOffSince_.reset();
  Release();
  return true;
}

}  // namespace zelt
