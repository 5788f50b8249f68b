#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelt::sim {

// Where the virtual printer's bytes come from: a pseudo-terminal, or connections on a
// listening TCP socket.
class PrinterInput {
 public:
  virtual ~PrinterInput() = default;

  // The descriptor to wait on for the next Read.
  virtual int Fd() const = 0;
  // What came: the count, 0 when nothing came this time (a connection opened or ended),
  // -1 with errno on a failure.
  virtual ssize_t Read(std::uint8_t* buffer, std::size_t size) = 0;
  // For the start-up message: the link's path, or the address listened on.
  virtual std::string Where() const = 0;

  // Faults on demand. Each input does those that fit it; the options refuse the rest.
  // Goes away: the link, or the listening port with its connection.
  virtual void Vanish() {}
  // Comes back where it was.
  virtual void Appear() {}
  // Whether Fd() can be waited on: false while vanished.
  virtual bool Present() const { return true; }
  // Clear-to-send off (true) or on again.
  virtual void HoldSender(bool) {}
  virtual bool CanHoldSender() const { return false; }
  // Whether a sender is connected (a link always is).
  virtual bool Connected() const { return true; }
  // Ends the connection and takes the next one that is already waiting; false when
  // none is.
  virtual bool TakeWaitingConnection() { return false; }
  virtual void ResetConnection() {}
  // While true, a connection the sender has ended is kept open, not closed.
  virtual void KeepEndedConnections(bool) {}
};

}  // namespace zelt::sim
