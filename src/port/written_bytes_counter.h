#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "port/forwarding_os_port.h"

namespace zelt {

// Adds what the device took to a count its job host keeps: a job that failed without
// adding to it sent nothing.
class WrittenBytesCounter final : public ForwardingOsPort {
 public:
  WrittenBytesCounter(std::unique_ptr<OsPort> inner, std::int64_t& count)
      : ForwardingOsPort(std::move(inner)), count_(count) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    const bool written = Inner().Write(data, count);
    count_ += static_cast<std::int64_t>(written ? count : Inner().LastWriteAccepted());
    return written;
  }

 private:
  std::int64_t& count_;
};

}  // namespace zelt
