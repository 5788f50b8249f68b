#pragma once

#include <chrono>
#include <string>

#include "net/tcp_failure_text.h"
#include "net/tcp_link.h"

namespace zelt {

// A network printer over BSD sockets: non-blocking connects with a time-out, Nagle off
// (one-line commands go out at once), keep-alive and a user time-out so a pulled cable
// fails the job instead of hanging it.
class PosixTcpLink final : public TcpLink {
 public:
  // Data unacknowledged this long ends the connection, unless the stall or drain time-out
  // is longer (a printer that answers but takes no data is theirs to end).
  static constexpr std::chrono::milliseconds kUnansweredLimit{30'000};

  explicit PosixTcpLink(std::chrono::milliseconds unansweredLimit = kUnansweredLimit);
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
    std::size_t unacknowledged = 0;                 // bytes still unacknowledged, where the system tells
    std::string failure;                            // why the wait ended early
    PrinterAnswer answer = PrinterAnswer::Unknown;  // when not acknowledged in time
  };

  bool Fail(std::string text);
  // Ends the connection's writing after `done` of `count` bytes of a Write went to the system.
  bool FailWrite(std::size_t done, std::size_t count, const std::string& why);
  void SetOptions();
  std::chrono::milliseconds UserTimeout() const;
  // Keeps what the system still holds unacknowledged, for Unacknowledged().
  void NoteUnacknowledged(bool afterShutdown = false);
  // After the sending side is shut: waits until the printer has acknowledged every byte
  // or closed, at most timeouts_.drain.
  Drained DrainAfterShutdown();

  std::chrono::milliseconds unansweredLimit_;
  int fd_ = -1;
  bool broken_ = false;  // a write failed: nothing more goes out, nothing is waited for
  NetworkTimeouts timeouts_;
  std::string lastError_;
};

}  // namespace zelt
