#pragma once

#include <cstdint>
#include <string>

#include "net/tcp_link.h"

namespace zelt {

// A network printer over Winsock: non-blocking connects with a time-out, Nagle off,
// keep-alive probes so a pulled cable ends the job. Windows reports no count of
// unacknowledged bytes here, so a job is done once the printer, having read the end of
// the stream, closes its side.
class Win32TcpLink final : public TcpLink {
 public:
  Win32TcpLink();
  ~Win32TcpLink() override;
  Win32TcpLink(const Win32TcpLink&) = delete;
  Win32TcpLink& operator=(const Win32TcpLink&) = delete;

  bool Connect(const TcpAddress& address, const NetworkTimeouts& timeouts) override;
  bool IsOpen() const override { return socket_ != kNoSocket; }
  std::string ConnectedAddress() const override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  bool Finish() override;
  void Close() override;
  std::string LastErrorText() const override { return lastError_; }

 private:
  static constexpr std::uintptr_t kNoSocket = ~std::uintptr_t{0};  // INVALID_SOCKET
  bool Fail(std::string text);
  void SetOptions();

  bool started_ = false;  // WSAStartup succeeded
  std::uintptr_t socket_ = kNoSocket;
  bool broken_ = false;
  NetworkTimeouts timeouts_;
  std::string lastError_;
};

}  // namespace zelt
