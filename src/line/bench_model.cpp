/*
 * Keeps a live picture of a bench's printers for the dashboard and serves it as JSON. The On...
 * methods take the board's events, update the printer's tile under mutex_, queue numbered events
 * and then wake the listener. Readers copy a snapshot under the same mutex and build the JSON from
 * the copy, or fetch the queued events after a sequence number they already have. The sequence
 * number ties the two together: a reader takes the full state once, then follows with EventsSince.
 */
#include "line/bench_model.h"

#include <cmath>
#include <utility>

#include "line/line_log.h"
#include "line/line_output.h"
#include "util/file_path.h"
#include "util/utf8_text.h"

namespace zelt {
namespace {

double SecondsBetween(Clock::TimePoint from, Clock::TimePoint to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// Tiles follow the order of the setup's printers, and byLabel_ maps a label to its index in
// tiles_. A repeated label is skipped, so its first spec stays.
BenchModel::BenchModel(Setup setup, Clock& clock)
    : setup_(std::move(setup)), clock_(clock), started_(clock_.Now()) {
  for (const PrinterSpec& spec : setup_.printers) {
    if (byLabel_.count(spec.label) != 0) continue;
    byLabel_[spec.label] = tiles_.size();
    tiles_.push_back({});
    tiles_.back().spec = spec;
  }
}

// The caller must hold mutex_. For a new label try_emplace stores the current size of tiles_,
// which is the index the push_back then fills; a known label keeps its tile and its first spec.
BenchModel::Tile& BenchModel::TileFor(const PrinterRow& row) {
  // A station that scans USB learns its printers as they appear.
  const auto [at, added] = byLabel_.try_emplace(row.spec.label, tiles_.size());
  if (added) {
    tiles_.push_back({});
    tiles_.back().spec = row.spec;
  }
  return tiles_[at->second];
}

// The JSON line is made before locking to keep the lock short. The listener is copied under the
// lock but called after it is released, so it can call back into the model, for instance
// EventsSince, without deadlock.
void BenchModel::OnState(const PrinterRow& row) {
  const std::string line = JsonStateLine(row);
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    Tile& tile = TileFor(row);
    tile.state = row.state;
    // Changes only on a final state, so the last outcome stays readable while the printer moves
    // through later states that are not final.
    if (IsFinal(row.state)) tile.lastPassed = row.state == PrinterState::Done;
    // Once set it stays set, even when a later row carries no job start.
    tile.seen = tile.seen || row.jobStart.has_value();
    tile.step = row.step;
    tile.steps = row.steps;
    tile.stepJob = row.stepJob;
    tile.stepTitle = row.stepTitle;
    tile.bytes = row.wireBytes;
    // A new job begins here: without the reset the tile would show the previous download's figures
    // until the first progress report.
    if (row.state == PrinterState::Opening) {
      tile.sent = tile.total = 0;
      tile.rate.reset();
    }
    tile.crc = row.Crc();
    tile.error = row.error;
    tile.lastError = row.lastFailure;
    tile.passes = row.passes;
    tile.failures = row.failures;
    tile.stopped = row.stopped;
    Publish(tile, line);
    listener = listener_;
  }
  if (listener) listener();
}

void BenchModel::OnMessage(const PrinterRow& row, const std::string& text) {
  const std::string line = JsonMessageLine(row, text);
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    Tile& tile = TileFor(row);
    tile.error = row.error;
    Publish(tile, line);
    listener = listener_;
  }
  if (listener) listener();
}

void BenchModel::OnProgress(const PrinterRow& row, const ProgressReport& progress) {
  const Clock::TimePoint now = clock_.Now();
  const std::string line = JsonProgressLine(row, progress);
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    Tile& tile = TileFor(row);
    tile.sent = progress.figures.sent;
    tile.total = progress.figures.total;
    tile.bytes = row.wireBytes;
    // Whole bytes a second, as the JSON lines say it (0: not measured yet).
    tile.rate = progress.figures.rate ? static_cast<double>(std::llround(*progress.figures.rate)) : 0.0;
    // A printer sends many readings a second; the last of a download always goes.
    const auto gap = std::chrono::milliseconds(1000 / kUpdatesPerSecond);
    // A reading that comes too soon has already updated the tile, so a snapshot shows it, but it
    // queues no event and wakes nobody. lastProgress is left alone, so the gap is measured from
    // the last published reading and steady fast readings cannot hold back updates for ever.
    if (!progress.final && tile.lastProgress && now - *tile.lastProgress < gap) return;
    tile.lastProgress = now;
    Publish(tile, line);
    listener = listener_;
  }
  if (listener) listener();
}

// The caller must hold mutex_. One change becomes two events, the board's JSON line and the whole
// tile: with lastSequence_ at 10 they get 11 and 12. Numbers run without gaps, which EventsSince
// relies on to notice dropped events.
void BenchModel::Publish(const Tile& tile, const std::string& line) {
  for (dashboard::DashboardEvent event : {dashboard::DashboardEvent{0, "", line},
                                          dashboard::DashboardEvent{0, "tile", TileJson(tile).dump()}}) {
    event.sequence = ++lastSequence_;
    events_.push_back(std::move(event));
  }
  while (events_.size() > kKeptEvents) events_.pop_front();
}

void BenchModel::SetJobFile(const std::string& name, std::int64_t size, const std::string& sha256) {
  std::lock_guard lock(mutex_);
  fileName_ = name;
  fileSize_ = size;
  sha256_ = sha256;
}

// Fixes the end time, so the elapsed seconds stop growing in later snapshots. No event is queued.
void BenchModel::EndRun() {
  const Clock::TimePoint now = clock_.Now();
  std::lock_guard lock(mutex_);
  running_ = false;
  ended_ = now;
}

// A call already past its lock holds a copy of the old listener and may still run it after this
// returns.
void BenchModel::SetListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

// Reads nothing that mutex_ guards apart from the tile passed in, so it serves both Publish, under
// the lock, and StateJson, on a copy.
BenchModel::Json BenchModel::TileJson(const Tile& tile) const {
  Json json{
      {"label", ValidUtf8(tile.spec.label)},
      {"port", ValidUtf8(tile.spec.PortText())},
      {"state", TileWord(tile.state, tile.seen, tile.lastPassed)},
      {"detail", StateText(tile.state)},
      {"step", tile.step},
      {"steps", tile.steps},
      {"job", ValidUtf8(tile.stepJob)},
      {"stepTitle", ValidUtf8(tile.stepTitle)},
      {"sent", tile.sent},
      {"total", tile.total},
      {"bytes", tile.bytes},
      {"rate", nullptr},
      {"secondsLeft", nullptr},
      {"crc", ValidUtf8(tile.crc)},
      {"error", ValidUtf8(tile.error)},
      {"lastError", ValidUtf8(tile.lastError)},
  };
  // With 400 of 1000 bytes sent at 200 a second, secondsLeft is 3. A rate of 0 leaves both values
  // null, which also avoids dividing by zero.
  if (tile.rate && *tile.rate > 0) {
    json["rate"] = *tile.rate;
    if (tile.total > tile.sent)
      json["secondsLeft"] = static_cast<double>(tile.total - tile.sent) / *tile.rate;
  }
  if (setup_.station) {
    json["passes"] = tile.passes;
    json["failures"] = tile.failures;
    json["stopped"] = tile.stopped;
  }
  json["log"] = !setup_.logDir.empty();
  return json;
}

BenchModel::Json BenchModel::BenchJsonOf(const Snapshot& snapshot) const {
  Json totals{{"printers", snapshot.tiles.size()},
              {"waiting", 0},
              {"sending", 0},
              {"done", 0},
              {"failed", 0},
              {"gone", 0},
              {"passes", 0},
              {"failures", 0}};
  std::string crc;
  for (const Tile& tile : snapshot.tiles) {
    // Each word TileWord can give needs its zero entry above: for a missing key the lookup would
    // yield null, and get<int> would throw.
    auto& count = totals[TileWord(tile.state, tile.seen, tile.lastPassed)];
    count = count.get<int>() + 1;
    totals["passes"] = totals["passes"].get<int>() + tile.passes;
    totals["failures"] = totals["failures"].get<int>() + tile.failures;
    if (crc.empty() && tile.lastPassed) crc = tile.crc;  // a station's printer may have left since
  }
  Json job{{"command", ValidUtf8(setup_.command)},
           {"file", ValidUtf8(snapshot.fileName)},
           {"size", nullptr},
           {"sha256", snapshot.sha256},
           {"crc", ValidUtf8(crc)}};
  // A negative size stands for no file read yet and leaves null; an empty file shows 0.
  if (snapshot.fileSize >= 0) job["size"] = snapshot.fileSize;
  const Clock::TimePoint now = snapshot.ended.value_or(clock_.Now());
  Json bench{{"version", 1},
             {"station", setup_.station},
             {"running", snapshot.running},
             {"elapsed", SecondsBetween(started_, now)},
             {"job", job},
             {"totals", totals}};
  return bench;
}

// One lock covers the whole copy, so tiles, file and sequence number belong to the same moment.
BenchModel::Snapshot BenchModel::TakeSnapshot() const {
  std::lock_guard lock(mutex_);
  return {tiles_, fileName_, sha256_, fileSize_, running_, ended_, lastSequence_};
}

std::string BenchModel::BenchJson() const { return BenchJsonOf(TakeSnapshot()).dump(); }

std::string BenchModel::StateJson(std::uint64_t* sequence) const {
  const Snapshot snapshot = TakeSnapshot();
  // The number matches the tiles in this state, so EventsSince called with it neither misses nor
  // repeats a change.
  if (sequence != nullptr) *sequence = snapshot.lastSequence;
  // The bench's object with "sequence" and "printers" added at its end.
  Json state = BenchJsonOf(snapshot);
  state["sequence"] = snapshot.lastSequence;
  Json& printers = state["printers"] = Json::array();
  for (const Tile& tile : snapshot.tiles) printers.push_back(TileJson(tile));
  return state.dump();
}

dashboard::DashboardEventsAfter BenchModel::EventsSince(std::uint64_t sequence) const {
  std::lock_guard lock(mutex_);
  dashboard::DashboardEventsAfter after;
  if (sequence >= lastSequence_) return after;
  // With events 5 to 12 kept, a reader at 4 gets them all, since 5 is next. A reader at 3 has lost
  // event 4, so complete turns false and it needs the full state again.
  if (events_.empty() || events_.front().sequence > sequence + 1) {
    after.complete = false;
    return after;
  }
  for (const dashboard::DashboardEvent& event : events_) {
    if (event.sequence > sequence) after.events.push_back(event);
  }
  return after;
}

std::uint64_t BenchModel::LastSequence() const {
  std::lock_guard lock(mutex_);
  return lastSequence_;
}

bool BenchModel::HasPrinter(const std::string& label) const {
  std::lock_guard lock(mutex_);
  return byLabel_.count(label) != 0;
}

}  // namespace zelt

namespace zelt {

std::string BenchModel::LogFile(const std::string& shownLabel) const {
  // Only a label of the bench names a file; nothing from outside reaches the file system.
  if (setup_.logDir.empty()) return {};
  std::vector<std::string> labels;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : byLabel_) labels.push_back(entry.first);
  }
  // The page knows a label as the JSON shows it; no two of a bench show alike.
  for (const std::string& label : labels) {
    // The file name is made from the bench's own label, not from the text asked for.
    if (ValidUtf8(label) == shownLabel)
      return PathText(FilePath(setup_.logDir) / LineLog::FileNameFor(label));
  }
  return {};
}

}  // namespace zelt
