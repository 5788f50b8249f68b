/*
 * Splits a Server-Sent Events byte stream into events, however the bytes are cut up. Add appends
 * to pending_, takes out every block closed by a blank line and keeps the unfinished tail for the
 * next call; ReadLine fills one event from a block's lines.
 */
#include "dashboard/sse_reader.h"

namespace zelt::dashboard {
namespace {

// "field: value" or "field:value"; a line starting with ':' is a comment.
void ReadLine(std::string_view line, SseEvent& event, bool& hasData) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == ':') return;
  const auto colon = line.find(':');
  const std::string_view field = line.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (field == "event") {
    event.type = std::string(value);
  } else if (field == "data") {
    // Several data lines make one event: "data: a" and "data: b" give "a\nb".
    if (hasData) event.data += '\n';
    event.data += value;
    hasData = true;
  }
}

}  // namespace

std::optional<std::vector<SseEvent>> SseReader::Add(std::string_view bytes) {
  pending_ += bytes;
  std::vector<SseEvent> events;
  std::size_t start = 0;
  for (;;) {
    // A blank line ends an event; a bench writes "\n", others may write "\r\n".
    std::size_t end = pending_.find("\n\n", start);
    std::size_t skip = 2;
    // A missing match is npos, the largest value, so this comparison picks the earlier blank line
    // even when only one style is present.
    if (const std::size_t crlf = pending_.find("\r\n\r\n", start); crlf < end) {
      end = crlf;
      skip = 4;
    }
    if (end == std::string::npos) break;
    SseEvent event;
    bool hasData = false;
    std::string_view block(pending_.data() + start, end - start);
    while (!block.empty()) {
      const auto newline = block.find('\n');
      ReadLine(block.substr(0, newline), event, hasData);
      block = newline == std::string_view::npos ? std::string_view() : block.substr(newline + 1);
    }
    if (hasData) events.push_back(std::move(event));
    start = end + skip;
  }
  pending_.erase(0, start);
  // Finished blocks are already erased, so the limit measures only the event still growing.
  if (pending_.size() > kMaxEvent) return std::nullopt;
  return events;
}

}  // namespace zelt::dashboard
