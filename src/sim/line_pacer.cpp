#include "sim/line_pacer.h"

#include <algorithm>
#include <thread>

namespace zelt::sim {

LinePacer::LinePacer(long baud) : bytesPerSecond_(baud > 0 ? baud / 10.0 : 0) {}

std::size_t LinePacer::SliceSize() const {
  if (bytesPerSecond_ <= 0) return 64 * 1024;
  const double fiveMilliseconds = bytesPerSecond_ / 200;
  return static_cast<std::size_t>(std::clamp(fiveMilliseconds, 1.0, 4096.0));
}

LinePacer::Clock::time_point LinePacer::DoneAt(std::size_t count, Clock::time_point now) {
  if (bytesPerSecond_ <= 0) return now;
  // A read that comes late keeps the line's own clock, so the lateness does not add up:
  // a sleep that overshoots, by any amount on a busy machine, is the reader's lateness,
  // not the sender's. Only a wait for bytes after the reader was back is a pause of the
  // sender, and after a real one the line starts afresh.
  const Clock::time_point idleSince = std::max(lineFree_, readerBack_);
  const bool paused = now - idleSince > std::chrono::milliseconds(50);
  const Clock::time_point start = !lineUsed_ || paused ? now : lineFree_;
  if (lineUsed_ && paused) idle_ += now - idleSince;
  lineUsed_ = true;
  lineFree_ = start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(count / bytesPerSecond_));
  return lineFree_;
}

void LinePacer::Pace(std::size_t count) {
  if (bytesPerSecond_ <= 0) return;
  std::this_thread::sleep_until(DoneAt(count, Clock::now()));
  ReaderBackAt(Clock::now());
}

}  // namespace zelt::sim
