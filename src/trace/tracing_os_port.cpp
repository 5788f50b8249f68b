/*
 * Passes each call to the inner port first, then traces its result and returns it unchanged. The
 * error text is read right after the failed call, before another call to the port could replace
 * it.
 */
#include "trace/tracing_os_port.h"

#include <utility>

namespace zelt::trace {

TracingOsPort::TracingOsPort(std::unique_ptr<OsPort> inner, std::shared_ptr<ByteTrace> trace)
    : ForwardingOsPort(std::move(inner)), trace_(std::move(trace)) {}

bool TracingOsPort::Open(const std::string& deviceName) {
  const bool opened = Inner().Open(deviceName);
  trace_->Opened(deviceName, opened, opened ? std::string() : Inner().LastErrorText());
  // Forgotten so that the first known state after an open is traced even if it equals the last
  // one.
  clearToSend_.reset();
  return opened;
}

void TracingOsPort::Close() {
  // Asked before closing, so that closing a port that is not open leaves no line.
  const bool wasOpen = Inner().IsOpen();
  Inner().Close();
  if (wasOpen) trace_->Closed(true, {});
}

bool TracingOsPort::Finish() {
  const bool wasOpen = Inner().IsOpen();
  const bool acknowledged = Inner().Finish();
  if (wasOpen) trace_->Closed(acknowledged, acknowledged ? std::string() : Inner().LastErrorText());
  return acknowledged;
}

bool TracingOsPort::SetLineSettings(const LineSettings& settings) {
  const bool set = Inner().SetLineSettings(settings);
  trace_->LineSet(settings, set, set ? std::string() : Inner().LastErrorText());
  return set;
}

std::optional<bool> TracingOsPort::ClearToSend() {
  const std::optional<bool> state = Inner().ClearToSend();
  // On, on, off gives two lines; an unknown state gives none, but the next known one is traced
  // again.
  if (state && state != clearToSend_) trace_->ClearToSend(*state);
  clearToSend_ = state;
  return state;
}

bool TracingOsPort::Write(const std::uint8_t* data, std::size_t count) {
  const bool written = Inner().Write(data, count);
  trace_->Wrote(data, count, written ? count : Inner().LastWriteAccepted(), written,
                written ? std::string() : Inner().LastErrorText());
  return written;
}

}  // namespace zelt::trace
