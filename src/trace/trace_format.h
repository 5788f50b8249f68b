#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelt::trace {

// Bytes shown at each end of a long write when the trace is not full.
inline constexpr std::size_t kTraceEdgeBytes = 64;

// The bytes of one write as lines of sixteen: offset, hex, printable text ('.' for the
// rest), each line starting with `indent`. Unless `full`, a write longer than twice
// kTraceEdgeBytes shows its first and last kTraceEdgeBytes and a line saying how many
// bytes were left out between them. Bytes in `hidden` show as "**" and '*'.
struct ByteRange {
  std::size_t from = 0;
  std::size_t to = 0;  // one past the last
};
std::string TraceBytes(const std::uint8_t* data, std::size_t count, bool full, const std::string& indent,
                       ByteRange hidden = {});

// A write that sets the radio module's password ("pw=NNNN\r"): the range of its digits,
// which no trace shows; an empty range for any other write.
ByteRange SecretBytes(const std::uint8_t* data, std::size_t count);

// How many characters of a file tell whether it is a trace (StartsAsTrace).
inline constexpr std::size_t kTraceHeadLength = 64;

// Whether `head`, the first characters of a file, is the start of a trace: its first
// line is the time and "run: " with the command line.
bool StartsAsTrace(std::string_view head);

// Seconds since the start of the run, microseconds, right-aligned: "   12.345678".
std::string TraceTime(double seconds);

}  // namespace zelt::trace
