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
};

}  // namespace zelt::sim
