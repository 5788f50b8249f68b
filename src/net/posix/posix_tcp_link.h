#pragma once

#include <chrono>
#include <string>

#include "net/tcp_link.h"

namespace zelt {

// A network printer over BSD sockets: non-blocking connects with a time-out, Nagle off
// (one-line commands go out at once), keep-alive and a user time-out so a pulled cable
// fails the job instead of hanging it.
class PosixTcpLink final : public TcpLink {
 public:
  PosixTcpLink() = default;
  ~PosixTcpLink() override;
  PosixTcpLink(const PosixTcpLink&) = delete;
  PosixTcpLink& operator=(const PosixTcpLink&) = delete;

  bool Connect(const TcpAddress& address, const NetworkTimeouts& timeouts) override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::string ConnectedAddress() const override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  bool Finish() override;
  void Close() override;
  std::string LastErrorText() const override { return lastError_; }

 private:
  // How waiting for the printer's acknowledgements ended.
  struct Drained {
    bool acknowledged = false;
    std::size_t unacknowledged = 0;  // bytes still unacknowledged, where the system tells
    std::string failure;             // why the wait ended early
  };

  bool Fail(std::string text);
  void SetOptions();
  // After the sending side is shut: waits until the printer has acknowledged every byte
  // or closed, at most timeouts_.drain.
  Drained DrainAfterShutdown();

  int fd_ = -1;
  bool broken_ = false;  // a write failed: nothing more goes out, nothing is waited for
  NetworkTimeouts timeouts_;
  std::string lastError_;
};

}  // namespace zelt
