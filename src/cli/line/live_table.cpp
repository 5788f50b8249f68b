/*
 * Renders the rows of a multi-printer run as aligned text and redraws them in place with terminal
 * escape codes. LiveTableLines builds four cells a row, lets WriteTable align them and splits the
 * result back into lines. Draw erases and writes those lines as one frame, and remembers their
 * count so that the next call can climb back over them.
 */
#include "cli/line/live_table.h"

#include <ostream>
#include <sstream>

#include "cli/progress_format.h"
#include "util/text_table.h"

namespace zelt::cli {

std::vector<std::string> LiveTableLines(const std::vector<PrinterRow>& rows, Clock::TimePoint now,
                                        bool station, DownloadRates& rates) {
  std::vector<std::vector<std::string>> cells;
  for (const PrinterRow& row : rows) {
    const std::optional<double> recentRate = rates.Of(row, now);
    std::string progress;
    // The order decides: a failed or stopped printer shows its error even when bytes were already
    // sent, and the plain count of wire bytes appears only without a total and a started send.
    if (row.state == PrinterState::Failed || row.state == PrinterState::Stopped) {
      progress = row.error;
    } else if (row.total > 0 || row.sendStart) {
      progress = ProgressBarText({row.sent, row.total, IsFinal(row.state) ? row.Rate(now) : recentRate});
    } else if (row.wireBytes > 0) {
      progress = ByteCountText(row.wireBytes);
    }
    std::string state = StateText(row.state);
    if (row.steps > 0 && !IsFinal(row.state)) state += " " + row.stepTitle;
    if (station) {
      state += " (" + std::to_string(row.passes) + " ok, " + std::to_string(row.failures) + " failed)";
    }
    cells.push_back({row.spec.label, row.spec.PortText(), state, progress});
  }
  std::ostringstream text;
  WriteTable(text, cells);
  std::vector<std::string> lines;
  std::istringstream drawn(text.str());
  for (std::string line; std::getline(drawn, line);) lines.push_back(line);
  return lines;
}

void LiveTable::Draw(const std::vector<PrinterRow>& rows, Clock::TimePoint now) {
  std::string frame;
  // Back to the first line of the last drawing; each line is cleared before it is drawn.
  if (linesDrawn_ > 0) frame += "\x1b[" + std::to_string(linesDrawn_) + "F";
  const std::vector<std::string> lines = LiveTableLines(rows, now, station_, rates_);
  for (const std::string& line : lines) frame += "\x1b[2K" + line + "\n";
  err_ << frame << std::flush;
  linesDrawn_ = lines.size();
}

}  // namespace zelt::cli
