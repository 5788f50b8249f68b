#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelt::dashboard {

// One Server-Sent Event: its type ("" for a plain message) and its data.
struct SseEvent {
  std::string type;
  std::string data;
};

// Cuts a bench's event stream into events as its bytes arrive in any pieces.
class SseReader {
 public:
  // The events the bytes completed; nothing once an event grew past the limit (the
  // stream is not a bench's, or it is broken).
  std::optional<std::vector<SseEvent>> Add(std::string_view bytes);

  static constexpr std::size_t kMaxEvent = 4 * 1024 * 1024;

 private:
  std::string pending_;
};

}  // namespace zelt::dashboard
