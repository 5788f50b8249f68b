#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "line/line_board.h"
#include "util/recent_rate.h"

namespace zelt {

// How fast each printer's download goes now, over the latest readings a display took of
// the board (the window's tiles, the command line's live table). A rate since the
// download's start keeps the burst a port's buffer takes at its start for the whole
// job, and reads time left low; this one has dropped it once a rate is shown.
class DownloadRates {
 public:
  // The span a rate is measured over: a download's first seconds show none.
  static constexpr std::chrono::milliseconds kWindow{3000};

  // The row's download rate over the latest window of readings; nullopt until the
  // readings span it, when nothing is being sent, or once the row's job has ended.
  std::optional<double> Of(const PrinterRow& row, Clock::TimePoint now);

 private:
  struct Download {
    std::optional<Clock::TimePoint> sendStart;  // which download the rate follows
    RecentRate rate{kWindow};
  };
  std::map<std::string, Download> downloads_;  // by label
};

}  // namespace zelt
