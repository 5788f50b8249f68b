#pragma once

#include <memory>
#include <optional>
#include <string>

#include "port/forwarding_os_port.h"
#include "trace/byte_trace.h"

namespace zelt::trace {

// An OsPort that tells a ByteTrace what the link does: opens, closes, line settings,
// changes of clear-to-send (not every poll) and writes with their bytes.
class TracingOsPort final : public ForwardingOsPort {
 public:
  TracingOsPort(std::unique_ptr<OsPort> inner, std::shared_ptr<ByteTrace> trace);

  bool Open(const std::string& deviceName) override;
  void Close() override;
  bool Finish() override;
  bool SetLineSettings(const LineSettings& settings) override;
  std::optional<bool> ClearToSend() override;
  bool Write(const std::uint8_t* data, std::size_t count) override;

 private:
  std::shared_ptr<ByteTrace> trace_;
  std::optional<bool> clearToSend_;  // as last traced, per open
};

}  // namespace zelt::trace
