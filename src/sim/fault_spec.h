#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelt::sim {

// The ways a virtual printer can misbehave on purpose.
enum class FaultKind {
  CtsOff,       // clear-to-send drops: the sender's writes block (a link only)
  StopReading,  // nothing more is read: the buffers fill and the sender's writes block
  Vanish,       // the link or the listening port goes away, and may come back
  Slow,         // reading at a fraction of the line rate
  Refuse,       // connections are refused (TCP only)
  NeverRead,    // a connection is accepted and never read (TCP only)
  Reset,        // the connection is reset (TCP only)
  NoClose,      // the sender's end of stream is never answered with a close (TCP only)
};

// One fault: it strikes once, when the printer has received `offset` bytes (counted
// over every connection since it started), and lasts `lasts` (nullopt: for good).
struct Fault {
  FaultKind kind = FaultKind::StopReading;
  std::uint64_t offset = 0;
  std::optional<std::chrono::milliseconds> lasts;
  double fraction = 1;  // Slow: the share of the line rate that is read

  bool operator==(const Fault&) const = default;
};

// What --fault names: a fault, or one drawn from the seed ("random").
struct FaultChoice {
  std::string link;            // empty: every link (or the listening port)
  std::optional<Fault> fault;  // nullopt: drawn at random
};

struct ParsedFault {
  FaultChoice choice;
  std::string problem;  // empty when the text is good
};

// Parses "[LINK=]KIND[@OFFSET][:ARG]": ARG is how long the fault lasts ("2s", "500ms",
// a bare number of seconds) or, for slow, the fraction of the line rate (0.001 to 1).
ParsedFault ParseFault(std::string_view text);

// Empty when the fault can happen on this kind of printer, else why not.
std::string FaultMisfits(const Fault& fault, bool network);

// A fault that fits the printer, the same for the same seed and link number on every
// machine.
Fault DrawFault(std::uint64_t seed, std::uint64_t linkNumber, bool network);

// The fault as --fault would take it back ("vanish@5000:1s").
std::string FaultText(const Fault& fault);

}  // namespace zelt::sim
