#pragma once

#include <chrono>
#include <cstddef>
#include <utility>

namespace zelt::sim {

// Holds reading back to the speed of a serial line (10 bits a byte), so a sender
// writing faster is stopped by the full pseudo-terminal buffer as by a real printer.
class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // baud 0: no pacing.
  explicit LinePacer(long baud);

  // How many bytes to read at once: a few milliseconds of the line.
  std::size_t SliceSize() const;
  // The moment `count` bytes read at `now` have finished crossing the line.
  Clock::time_point DoneAt(std::size_t count, Clock::time_point now);
  // Reads `count` bytes' worth of line time, sleeping as needed.
  void Pace(std::size_t count);
  // The reader is back from its sleep at `at`: time lost before then was its own lateness.
  void ReaderBackAt(Clock::time_point at) { readerBack_ = at; }
  // How long the line stood idle, waiting for the sender, since the last call.
  Clock::duration TakeIdle() { return std::exchange(idle_, Clock::duration{}); }

 private:
  double bytesPerSecond_ = 0;
  Clock::time_point lineFree_{};
  Clock::time_point readerBack_{};
  Clock::duration idle_{};
  bool lineUsed_ = false;
};

}  // namespace zelt::sim
