#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/progress_format.h"
#include "util/clock.h"
#include "util/progress_meter.h"

namespace zelt::cli {

enum class ProgressMode { None, Bar, Json };

// The progress of one download on standard error: a bar redrawn in place on a terminal,
// or one JSON object a line for programs. A slow terminal gets at most five redraws a
// second, whatever the number of chunks.
class ProgressDisplay {
 public:
  static constexpr std::chrono::milliseconds kRedrawInterval = ProgressMeter::kReadingInterval;

  ProgressDisplay(ProgressMode mode, std::ostream& err, Clock& clock);

  // Set before a download begins.
  void SetMode(ProgressMode mode) { mode_ = mode; }
  // The job name and pass number the JSON lines carry.
  void SetJob(std::string job, int pass = 0);
  // The recipe step the downloads belong to: `title` ("3/6 font B") stands beside the
  // bar, step and steps go into the JSON lines. Step 0: no recipe.
  void SetStep(int step, int steps, std::string title);

  // A download of `total` bytes starts.
  void Begin(std::int64_t total);
  // `sent` bytes of it went out; drawn when a redraw is due.
  void Update(std::int64_t sent);
  // Draws the latest figures again when due, so rate and time left stay live.
  void Refresh();
  // The download ended (done or not): the last figures, and the bar's line is finished.
  void End();
  // Something else is about to be written to standard error: finish the bar's line.
  void BreakLine();

  bool Running() const { return meter_.Running(); }

 private:
  void Draw(const ProgressFigures& figures, bool final);

  ProgressMode mode_;
  std::ostream& err_;
  ProgressMeter meter_;
  std::string job_;
  int pass_ = 0;
  int step_ = 0;
  int steps_ = 0;
  std::string stepTitle_;
  bool lineOpen_ = false;  // the bar is on screen without its line break
  std::size_t lineLength_ = 0;
};

}  // namespace zelt::cli
