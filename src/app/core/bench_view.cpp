/*
 * Turns the board's rows into the tiles and totals a window draws. Each update discards the
 * previous tiles and totals and rebuilds them from the rows, so callers pass the full set every
 * time. Two things carry over between updates: the transfer rates, and for each label the last job
 * counts with whether the latest job passed. A tile's colour comes from its word, and the totals
 * count those colours, so the summary agrees with the tiles.
 */
#include "app/core/bench_view.h"

#include <algorithm>
#include <cmath>

#include "util/amount_text.h"

namespace zelt::app {
namespace {

// Whole seconds, rounded down, as the command line shows them.
std::string RoundedDurationText(double seconds) {
  return DurationText(static_cast<std::int64_t>(std::floor(seconds)));
}

std::string CountsText(const PrinterRow& row) {
  std::string text = std::to_string(row.passes) + " passed, " + std::to_string(row.failures) + " failed";
  if (row.stopped > 0) text += ", " + std::to_string(row.stopped) + " stopped";
  return text;
}

// The download's figures; a job without a body (init, a command) shows what it wrote.
void SetProgress(BenchTile& tile, const PrinterRow& row, std::optional<double> rate) {
  if (row.total > 0) {
    // The clamp keeps the bar full when more bytes are reported sent than the total.
    tile.fraction = std::clamp(static_cast<double>(row.sent) / static_cast<double>(row.total), 0.0, 1.0);
    tile.progress = ByteCountText(row.sent) + " / " + ByteCountText(row.total);
    // No time is given for a finished job, or before a positive rate is known, which also avoids
    // dividing by zero.
    if (!IsFinal(row.state) && rate && *rate > 0 && row.total > row.sent) {
      tile.secondsLeft = static_cast<double>(row.total - row.sent) / *rate;
      // Rounded up so that "0" is not shown while bytes remain: 3000 bytes at 1200 a second is
      // 2.5, shown as 3 seconds.
      tile.progress += ", " + RoundedDurationText(std::ceil(*tile.secondsLeft)) + " left";
    }
    return;
  }
  // Without a total there is nothing to measure against, so the bar is filled only once the job is
  // done.
  if (row.state == PrinterState::Done) tile.fraction = 1;
  if (row.wireBytes > 0) tile.progress = ByteCountText(row.wireBytes);
}

void Count(BenchTotals& totals, TileColour colour) {
  switch (colour) {
    case TileColour::Waiting: ++totals.waiting; break;
    case TileColour::Sending: ++totals.sending; break;
    case TileColour::Done: ++totals.done; break;
    case TileColour::Failed: ++totals.failed; break;
    case TileColour::Gone: ++totals.gone; break;
  }
}

std::string TotalsText(const BenchTotals& totals, bool station) {
  std::string text = std::to_string(totals.printers) + (totals.printers == 1 ? " printer" : " printers");
  std::string words;
  const auto add = [&words](int count, const char* word) {
    // Zero counts are left out, giving for example "3 printers: 2 sending, 1 failed".
    if (count == 0) return;
    words += (words.empty() ? ": " : ", ") + std::to_string(count) + " " + word;
  };
  add(totals.sending, "sending");
  add(totals.waiting, "waiting");
  add(totals.done, "done");
  add(totals.failed, "failed");
  add(totals.gone, "gone");
  text += words;
  if (station) {
    // A station serves printer after printer, so its job counts can exceed the number of tiles and
    // are given apart from the tile counts.
    text += " \u2014 " + std::to_string(totals.passes) + " passed, " + std::to_string(totals.failures) +
            " failed";
    if (totals.stopped > 0) text += ", " + std::to_string(totals.stopped) + " stopped";
  } else if (totals.stopped > 0) {
    text += " (" + std::to_string(totals.stopped) + " stopped)";
  }
  return text;
}

}  // namespace

TileColour TileColourOf(const std::string& word) {
  if (word == "sending") return TileColour::Sending;
  if (word == "done") return TileColour::Done;
  if (word == "failed") return TileColour::Failed;
  if (word == "gone") return TileColour::Gone;
  // Any word not matched above, "waiting" included, gets the waiting colour.
  return TileColour::Waiting;
}

bool BenchView::LastPassed(const PrinterRow& row) {
  // The history is kept by label, so two rows sharing a label would overwrite each other's.
  Ended& ended = ended_[row.spec.label];
  const int unfinished = row.failures + row.stopped;
  // Comparing counts catches a job that ended between two updates. Going from 3 passes to 4 with
  // unfinished still 1 means passed; if unfinished grew as well, the result is not passed.
  if (row.passes != ended.passes || unfinished != ended.unfinished) {
    // A job ended since the last look (a station's printer is not served twice in a
    // fifth of a second: it has to be taken away first).
    ended.lastPassed = row.passes > ended.passes && unfinished == ended.unfinished;
    ended.passes = row.passes;
    ended.unfinished = unfinished;
  }
  // A final state on the row overrides what the counts suggested.
  if (row.state == PrinterState::Done) ended.lastPassed = true;
  if (row.state == PrinterState::Failed || row.state == PrinterState::Stopped) ended.lastPassed = false;
  return ended.lastPassed;
}

void BenchView::Update(const std::vector<PrinterRow>& rows, Clock::TimePoint now, const RunTimes& times) {
  tiles_.clear();
  totals_ = {};
  for (const PrinterRow& row : rows) {
    BenchTile tile;
    tile.label = row.spec.label;
    tile.port = row.spec.PortText();
    // Both the current state and the last result go into the word, so a printer now out of reach
    // can still be shown by how its job ended.
    tile.word = TileWord(row.state, !row.NeverSeen(), LastPassed(row));
    tile.colour = TileColourOf(tile.word);
    tile.detail = StateText(row.state);
    tile.step = row.StepText();
    SetProgress(tile, row, rates_.Of(row, now));
    if (station_) tile.counts = CountsText(row);
    // The current error comes first; without one, the last failure stays readable.
    tile.error = row.error.empty() ? row.lastFailure : row.error;

    ++totals_.printers;
    Count(totals_, tile.colour);
    totals_.passes += row.passes;
    totals_.failures += row.failures;
    totals_.stopped += row.stopped;
    tiles_.push_back(std::move(tile));
  }
  if (times.started) {
    // Once the run has ended its end time replaces now, so the elapsed time stops growing. Before
    // the start it stays at its reset value.
    totals_.elapsedSeconds =
        std::chrono::duration<double>(times.ended.value_or(now) - *times.started).count();
  }
  totals_.elapsed = RoundedDurationText(totals_.elapsedSeconds);
  totals_.text = TotalsText(totals_, station_);
}

}  // namespace zelt::app
