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
  // A read that comes a little late (a sleep overshoots) keeps the line's own clock, so
  // the lateness does not add up; after a real pause the line starts afresh.
  const Clock::time_point start =
      !lineUsed_ || now - lineFree_ > std::chrono::milliseconds(50) ? now : lineFree_;
  lineUsed_ = true;
  lineFree_ = start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(count / bytesPerSecond_));
  return lineFree_;
}

void LinePacer::Pace(std::size_t count) {
  if (bytesPerSecond_ <= 0) return;
  std::this_thread::sleep_until(DoneAt(count, Clock::now()));
}

}  // namespace zelt::sim
