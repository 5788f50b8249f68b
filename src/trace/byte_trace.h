#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "port/os_port.h"
#include "util/clock.h"

namespace zelt::trace {

// --trace: what one printer's link did, for a support engineer to read: every open,
// close, line setting, clear-to-send change and write, with the time since the start,
// the byte count and the bytes, then the messages of the job and how it ended.
class ByteTrace {
 public:
  // Creates (or empties) the file at `path`, readable by the owner and the group only,
  // never through a symbolic link; throws std::runtime_error saying why it cannot (with
  // the system's reason), before any port opens. An existing file that is not a trace is
  // left as it is and refused. Times count from `start`; `full`: every byte of every write.
  ByteTrace(const std::string& path, Clock& clock, Clock::TimePoint start, bool full);

  const std::string& Path() const { return path_; }

  void Note(const std::string& text);  // a line of its own, e.g. the job being started
  void Opened(const std::string& device, bool opened, const std::string& reason);
  void Closed(bool acknowledged, const std::string& reason);
  void LineSet(const LineSettings& settings, bool set, const std::string& reason);
  void ClearToSend(bool on);
  void Wrote(const std::uint8_t* data, std::size_t count, std::size_t accepted, bool written,
             const std::string& reason);
  void Message(const std::string& text);
  void End(const std::string& outcome);

  // Why lines of the trace were lost ("Cannot write ...", with the system's reason);
  // nullopt when every one went in.
  std::optional<std::string> Failure();

 private:
  void Event(const std::string& text, bool flushNow = true);
  void NoteError();  // under mutex_: keeps the first failure's reason

  std::string path_;
  Clock& clock_;
  bool full_;
  Clock::TimePoint start_;
  Clock::TimePoint lastFlush_;
  std::mutex mutex_;  // a station's passes and the worker's messages share the file
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  int error_ = 0;  // errno of the first write or flush that failed
};

}  // namespace zelt::trace
