#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/dashboard_source.h"
#include "line/line_board.h"
#include "line/printer_spec.h"
#include "util/progress_report.h"

namespace zelt {

// What the dashboard shows of a run: one tile per printer, the job, the totals. Fed by
// the board's events from the printers' workers (every call is short and never waits
// for a browser); read by the server's thread as JSON.
class BenchModel final : public LineEvents, public dashboard::DashboardSource {
 public:
  struct Setup {
    std::vector<PrinterSpec> printers;  // in the order the tiles are shown
    bool station = false;
    std::string command;  // "firmware"
    std::string logDir;   // --log-dir: /logs/LABEL serves each printer's log
  };

  // `clock`: the run's, for the elapsed time and the pace of progress events.
  BenchModel(Setup setup, Clock& clock);

  void OnState(const PrinterRow& row) override;
  void OnMessage(const PrinterRow& row, const std::string& text) override;
  void OnProgress(const PrinterRow& row, const ProgressReport& progress) override;

  // The job's file, once read: its name (without folders), size and SHA-256.
  void SetJobFile(const std::string& name, std::int64_t size, const std::string& sha256);
  void EndRun() override;
  void SetListener(std::function<void()> listener) override;
  std::string StateJson(std::uint64_t* sequence) const override;
  std::string StateJson() const { return StateJson(nullptr); }
  std::string BenchJson() const override;
  dashboard::DashboardEventsAfter EventsSince(std::uint64_t sequence) const override;
  std::string LogFile(const std::string& label) const override;

  std::uint64_t LastSequence() const;
  bool HasPrinter(const std::string& label) const;

  // At most this many progress events a second for one printer; states and a download's
  // last reading always go out. The readings between are coalesced, not lost: the tile
  // keeps the latest figures, which the next event or state carries.
  static constexpr int kUpdatesPerSecond = 5;
  // Events kept for browsers that fall behind; an older one gets the whole state anew.
  static constexpr std::size_t kKeptEvents = 1024;

 private:
  struct Tile {
    PrinterSpec spec;
    PrinterState state = PrinterState::Waiting;
    bool seen = false;        // a job started on it at least once
    bool lastPassed = false;  // the latest job that ended went out whole
    int step = 0, steps = 0;
    std::string stepJob, stepTitle;
    std::int64_t sent = 0, total = 0, bytes = 0;
    std::optional<double> rate;
    std::string crc, error, lastError;
    int passes = 0, failures = 0, stopped = 0;
    std::optional<Clock::TimePoint> lastProgress;
  };

  // What the server's thread writes out, copied under the lock and written after it, so
  // a printer's worker never waits for JSON being written.
  struct Snapshot {
    std::vector<Tile> tiles;
    std::string fileName, sha256;
    std::int64_t fileSize = -1;
    bool running = true;
    std::optional<Clock::TimePoint> ended;
    std::uint64_t lastSequence = 0;
  };

  using Json = nlohmann::ordered_json;

  Tile& TileFor(const PrinterRow& row);
  void Publish(const Tile& tile, const std::string& line);
  Snapshot TakeSnapshot() const;
  Json TileJson(const Tile& tile) const;
  Json BenchJsonOf(const Snapshot& snapshot) const;

  Setup setup_;
  Clock& clock_;
  Clock::TimePoint started_;
  mutable std::mutex mutex_;
  std::vector<Tile> tiles_;
  std::map<std::string, std::size_t> byLabel_;
  std::string fileName_, sha256_;
  std::int64_t fileSize_ = -1;
  bool running_ = true;
  std::optional<Clock::TimePoint> ended_;
  std::deque<dashboard::DashboardEvent> events_;
  std::uint64_t lastSequence_ = 0;
  std::function<void()> listener_;
};

}  // namespace zelt
