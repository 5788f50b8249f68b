#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/network_timeouts.h"
#include "net/tcp_device.h"

namespace zelt {

// A raw print job's connection to a network printer; one implementation per OS. The
// OS port hands a device of the form tcp://HOST[:PORT] to it. Every failing call leaves
// its reason, with the system's words, for LastErrorText().
class TcpLink {
 public:
  virtual ~TcpLink() = default;

  // Tries every address the name resolves to, each for timeouts.connect.
  virtual bool Connect(const TcpAddress& address, const NetworkTimeouts& timeouts) = 0;
  virtual bool IsOpen() const = 0;
  // The address that answered ("127.0.0.1:9100"), while connected.
  virtual std::string ConnectedAddress() const = 0;

  // Hands every byte to the connection once, retrying short writes and interruptions;
  // fails when the printer stops taking bytes for timeouts.stall or the connection
  // breaks. Nothing is sent again after a failure.
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
  // How many bytes of the last Write the connection took, also when it failed.
  std::size_t LastWriteAccepted() const { return lastWriteAccepted_; }
  // Of the bytes the connection took, how many the printer had not acknowledged when a
  // Write or Finish last failed: what it got is what went out less these. 0 where the
  // system cannot tell.
  std::size_t Unacknowledged() const { return unacknowledged_; }

  // Ends the job: shuts the sending side, waits until the printer has acknowledged every
  // byte or closed (at most timeouts.drain), closes. False when that could not be seen.
  virtual bool Finish() = 0;

  // Closes at once (after a failure, or when a job is abandoned).
  virtual void Close() = 0;

  virtual std::string LastErrorText() const = 0;

  // While it answers true, a wait for the printer (to connect, to take bytes, to
  // acknowledge them) gives up at once, the call failing: Ctrl-C on the command line.
  void SetStopRequest(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

 protected:
  bool StopRequested() const { return stopRequested_ && stopRequested_(); }

  std::size_t lastWriteAccepted_ = 0;
  std::size_t unacknowledged_ = 0;

 private:
  std::function<bool()> stopRequested_;
};

// Writes this large keep a network link's cost per byte near a plain copy's; smaller
// ones each pay a system call and a segment.
inline constexpr std::size_t kTcpPreferredWriteSize = 64 * 1024;

// The TCP link of this platform (BSD sockets or Winsock, chosen at build time).
std::unique_ptr<TcpLink> MakeSystemTcpLink();

}  // namespace zelt
