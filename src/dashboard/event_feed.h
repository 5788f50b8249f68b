#pragma once

#include <string>

namespace zelt::dashboard {

// What one browser's event stream is sent: asked again whenever its last write went out,
// the server pumps, or the heartbeat comes. Lives on the server's thread.
class EventFeed {
 public:
  virtual ~EventFeed() = default;

  // The frames to send now; empty when nothing is new.
  virtual std::string Take() = 0;
  // The heartbeat's frames; empty when this stream has none of its own.
  virtual std::string Heartbeat() = 0;
  // The browser fell too far behind to catch up: its stream closes (it connects again).
  virtual bool Overflowed() const = 0;
};

// One Server-Sent Event: its type (none: a plain message) and one line of data.
std::string SseFrame(const std::string& type, const std::string& data);

}  // namespace zelt::dashboard
