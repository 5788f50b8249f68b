/*
 * Builds the text of a trace and recognises it again, with no state of its own. TraceBytes dumps a
 * write through AppendLines and AppendLine, masking the range it is given, which SecretBytes can
 * work out. StartsAsTrace expects the time as TraceTime prints it, so the two have to change
 * together.
 */
#include "trace/trace_format.h"

#include <cstdio>
#include <cstring>

namespace zelt::trace {
namespace {

constexpr std::size_t kBytesPerLine = 16;

struct DumpRange {
  const std::uint8_t* data;
  std::size_t end;
  // Counted from the write's first byte, like the offsets, so masking also fits the lines of the
  // tail.
  ByteRange hidden;

  bool Hidden(std::size_t i) const { return i >= hidden.from && i < hidden.to; }
};

void AppendLine(std::string& out, const DumpRange& range, std::size_t offset, const std::string& indent) {
  const std::uint8_t* data = range.data;
  const std::size_t end = range.end;
  static constexpr char kHex[] = "0123456789abcdef";
  char label[16];
  std::snprintf(label, sizeof label, "%06zx  ", offset);
  out += indent;
  out += label;
  const std::size_t stop = offset + kBytesPerLine < end ? offset + kBytesPerLine : end;
  for (std::size_t i = offset; i < offset + kBytesPerLine; ++i) {
    if (i < stop && range.Hidden(i)) {
      out += "** ";
    } else if (i < stop) {
      out += kHex[data[i] >> 4];
      out += kHex[data[i] & 0x0f];
      out += ' ';
    } else {
      // Missing bytes of a short last line take the same three columns, so the text column stays
      // aligned.
      out += "   ";
    }
  }
  out += " |";
  for (std::size_t i = offset; i < stop; ++i) {
    // Printable ASCII only: a trace is read in any terminal or editor.
    if (range.Hidden(i)) {
      out += '*';
    } else {
      out += data[i] >= 0x20 && data[i] < 0x7f ? static_cast<char>(data[i]) : '.';
    }
  }
  out += "|\n";
}

void AppendLines(std::string& out, const DumpRange& range, std::size_t from, std::size_t to,
                 const std::string& indent) {
  DumpRange part = range;
  part.end = to;
  for (std::size_t offset = from; offset < to; offset += kBytesPerLine) AppendLine(out, part, offset, indent);
}

}  // namespace

std::string TraceBytes(const std::uint8_t* data, std::size_t count, bool full, const std::string& indent,
                       ByteRange hidden) {
  std::string out;
  const DumpRange range{data, count, hidden};
  // 128 bytes are shown whole; of 129, bytes 0 to 63 and 65 to 128 are shown and 1 is left out.
  if (full || count <= 2 * kTraceEdgeBytes) {
    AppendLines(out, range, 0, count, indent);
    return out;
  }
  AppendLines(out, range, 0, kTraceEdgeBytes, indent);
  // The tail starts on a line of its own, offsets counted from the write's first byte.
  const std::size_t tail = count - kTraceEdgeBytes;
  out += indent + "... " + std::to_string(tail - kTraceEdgeBytes) + " bytes not shown ...\n";
  AppendLines(out, range, tail, count, indent);
  return out;
}

// "pw=1234" and a carriage return give {3, 7}: the digits without the prefix or the line end. With
// no carriage return the range runs to the end of the data.
ByteRange SecretBytes(const std::uint8_t* data, std::size_t count) {
  static constexpr char kPasswordCommand[] = "pw=";
  constexpr std::size_t kPrefix = sizeof kPasswordCommand - 1;
  if (count < kPrefix || std::memcmp(data, kPasswordCommand, kPrefix) != 0) return {};
  std::size_t end = kPrefix;
  while (end < count && data[end] != '\r') ++end;
  return {kPrefix, end};
}

std::string TraceTime(double seconds) {
  char text[32];
  // 12.345678 gets three leading blanks; from 100000 seconds on the text grows beyond 12
  // characters.
  std::snprintf(text, sizeof text, "%12.6f", seconds);
  return text;
}

bool StartsAsTrace(std::string_view head) {
  // "    0.001105  run: ": the time as TraceTime writes it, then the command line.
  std::size_t i = head.find_first_not_of(' ');
  const auto digits = [&head, &i] {
    const std::size_t from = i;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9') ++i;
    return i - from;
  };
  // Order matters: npos is ruled out before digits() starts from i, and each digits() call moves i
  // past what it counted.
  if (i == std::string_view::npos || digits() == 0 || i >= head.size() || head[i] != '.') return false;
  ++i;
  return digits() == 6 && head.substr(i).starts_with("  run: ");
}

}  // namespace zelt::trace
