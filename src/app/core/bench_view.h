#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "line/download_rates.h"
#include "line/line_board.h"

namespace zelt::app {

// The colour a tile is drawn in: one for each of the tile's five words.
enum class TileColour { Waiting, Sending, Done, Failed, Gone };

// One printer of the production line as its tile shows it; every text is ready to draw.
struct BenchTile {
  std::string label;
  std::string port;
  std::string word;  // waiting, sending, done, failed, gone
  TileColour colour = TileColour::Waiting;
  std::string detail;    // the state in full: "opening", "waiting for printer", "stopped"
  std::string step;      // "step 3/6 font B" while a recipe runs; empty otherwise
  double fraction = 0;   // of the download's body, 0 to 1
  std::string progress;  // "12.0 KiB / 64.0 KiB, 0:05 left", or the bytes a job without a body sent
  // Until the body is sent at its recent rate; nullopt until that rate is known.
  std::optional<double> secondsLeft;
  std::string counts;  // a station's: "3 passed, 1 failed"; empty on a bench
  std::string error;   // the last error in full; empty when there was none
};

struct BenchTotals {
  int printers = 0;
  int waiting = 0;
  int sending = 0;
  int done = 0;
  int failed = 0;
  int gone = 0;
  int passes = 0;  // a station's jobs that went out whole
  int failures = 0;
  int stopped = 0;            // jobs cut short by Stop
  double elapsedSeconds = 0;  // since the run started, up to its end once it ended
  std::string text;           // "8 printers: 2 sending, 5 done, 1 failed"
  std::string elapsed;        // "1:05"
};

// When the run started and, once it has, when it ended.
struct RunTimes {
  std::optional<Clock::TimePoint> started;
  std::optional<Clock::TimePoint> ended;
};

// The production line's tiles and totals, made from the board's rows as a window takes
// them a few times a second. It remembers, per printer, whether the latest job went out
// whole: a station's printer waiting for removal keeps its job's colour.
class BenchView {
 public:
  // The span a tile's rate is measured over: a download's first seconds show no time left,
  // and the burst a port's buffer takes at its start has dropped out once one is shown.
  static constexpr std::chrono::milliseconds kRateWindow = DownloadRates::kWindow;

  explicit BenchView(bool station) : station_(station) {}

  void Update(const std::vector<PrinterRow>& rows, Clock::TimePoint now, const RunTimes& times);

  const std::vector<BenchTile>& Tiles() const { return tiles_; }
  const BenchTotals& Totals() const { return totals_; }
  bool Station() const { return station_; }

 private:
  struct Ended {
    int passes = 0;
    int unfinished = 0;  // failures and stops
    bool lastPassed = false;
  };
  bool LastPassed(const PrinterRow& row);

  bool station_;
  std::map<std::string, Ended> ended_;  // by label
  DownloadRates rates_;                 // over the view's own readings
  std::vector<BenchTile> tiles_;
  BenchTotals totals_;
};

TileColour TileColourOf(const std::string& word);

}  // namespace zelt::app
