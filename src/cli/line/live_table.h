#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "line/download_rates.h"
#include "line/line_board.h"

namespace zelt::cli {

// On a terminal: one line per printer, drawn over the previous drawing.
class LiveTable {
 public:
  LiveTable(std::ostream& err, bool station) : err_(err), station_(station) {}
  void Draw(const std::vector<PrinterRow>& rows, Clock::TimePoint now);

 private:
  std::ostream& err_;
  bool station_;
  std::size_t linesDrawn_ = 0;
  DownloadRates rates_;  // over the drawings' own readings
};

// The live table's lines: label, port, state, then the bar with bytes, rate and time
// left (or the error of a failed printer); a station's state adds the counts so far. A
// download's rate is its recent one, read from `rates`, which sees each drawing's rows;
// a finished job shows its average.
std::vector<std::string> LiveTableLines(const std::vector<PrinterRow>& rows, Clock::TimePoint now,
                                        bool station, DownloadRates& rates);

}  // namespace zelt::cli
