// The dashboard's model: the board's events in, the bench's JSON and events out.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "line/bench_model.h"
#include "line/line_board.h"
#include "line/line_log.h"
#include "line/line_output.h"
#include "support/fake_os_port.h"
#include "util/clock.h"
#include "util/file_path.h"
#include "util/utf8_text.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Drives a LineBoard by hand and checks what BenchModel makes of it: the state as JSON, and a
// queue of numbered events for browsers. The fixture hangs two listeners on one board, the model
// and a JsonEvents that writes into a string, so both hear the same events and can be compared.
// Tests feed the board by printer index and then read the state or the events after a given
// sequence number. Scripted time decides how often progress gets through. The last test builds the
// model alone and asks it for log file names.
struct Bench {
  explicit Bench(std::vector<PrinterSpec> printers, bool station = false)
      : model(BenchModel::Setup{printers, station, "firmware", ""}, clock) {
    // The board gets the printers in the order the model got them in its setup, so one index names
    // the same printer in a board call and in Tile().
    for (const PrinterSpec& spec : printers) board.Add(spec);
    board.AddEvents(&model);
    board.AddEvents(&lines);
  }
  // Parsing throws on malformed JSON or invalid UTF-8, so each call also checks the text as a
  // whole.
  Json State() const { return Json::parse(model.StateJson()); }
  Json Tile(std::size_t index) const { return State()["printers"][index]; }
  // Splits at newlines and drops them, which lets a line compare equal to the data of an event.
  std::vector<std::string> JsonLines() const {
    std::vector<std::string> result;
    std::istringstream in(err.str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  // Events the browsers get that carry --progress json lines.
  std::vector<std::string> EventLines() const {
    std::vector<std::string> result;
    for (const auto& event : model.EventsSince(0).events) {
      // An empty type marks a plain JSON line. The tile updates queued between them carry the type
      // "tile" and are skipped.
      if (event.type.empty()) result.push_back(event.data);
    }
    return result;
  }

  // Members are built in the order they are declared: the clock must stand before the board and
  // the model, and err before lines, because these are constructed from them.
  test::ScriptedClock clock = [] {
    test::ScriptedClock started;
    started.Advance(1h);
    return started;
  }();
  LineBoard board{clock};
  std::ostringstream err;
  JsonEvents lines{err};
  BenchModel model;
};

// The zeros leave the step numbers unset, as for a job that is not one step of several. Only the
// figures and the final mark vary between tests.
ProgressReport Reading(std::int64_t sent, std::int64_t total, std::optional<double> rate,
                       bool final = false) {
  return {"firmware", 0, 0, 0, {sent, total, rate}, final};
}

std::vector<PrinterSpec> Printers(std::initializer_list<const char*> labels) {
  std::vector<PrinterSpec> printers;
  int com = 1;
  // Ports count up from COM1 in the order of the labels, so the second label is on COM2.
  for (const char* label : labels) printers.push_back({label, "COM" + std::to_string(com++), "", ""});
  return printers;
}

TEST(BenchModelTest, TilesInTheBenchOrderWithTheContractFields) {
  // The labels are deliberately out of alphabetical order; a model that sorted its tiles would
  // fail the checks below.
  Bench bench(Printers({"zeta", "alpha", "mid"}));
  const Json state = bench.State();
  EXPECT_EQ(state["version"], 1);
  EXPECT_EQ(state["station"], false);
  EXPECT_EQ(state["running"], true);
  EXPECT_EQ(state["job"]["command"], "firmware");
  // Null keeps "no file known yet" apart from a file of zero bytes.
  EXPECT_TRUE(state["job"]["size"].is_null());
  EXPECT_EQ(state["totals"]["printers"], 3);
  EXPECT_EQ(state["totals"]["waiting"], 3);
  ASSERT_EQ(state["printers"].size(), 3u);
  EXPECT_EQ(state["printers"][0]["label"], "zeta");
  EXPECT_EQ(state["printers"][1]["label"], "alpha");
  EXPECT_EQ(state["printers"][2]["label"], "mid");
  EXPECT_EQ(state["printers"][1]["port"], "COM2");
  EXPECT_EQ(state["printers"][0]["state"], "waiting");
  // Counts belong to a station only.
  EXPECT_FALSE(state["printers"][0].contains("passes"));

  // The file's details reach the model directly and not through the board, so they can arrive
  // after the model was built.
  bench.model.SetJobFile("fw.bin", 1234, std::string(64, 'a'));
  EXPECT_EQ(bench.State()["job"]["size"], 1234);
  EXPECT_EQ(bench.State()["job"]["file"], "fw.bin");
}

TEST(BenchModelTest, FollowsAJobToItsEndAndCountsTheBench) {
  Bench bench(Printers({"A1", "A2"}));
  bench.board.StartJob(0);
  EXPECT_EQ(bench.Tile(0)["state"], "sending");
  // The 100 bytes on the wire differ from the 50 in the reading, which shows that the tile's
  // "sent" comes from the progress report.
  bench.board.AddWireBytes(0, 100);
  // 150 bytes are left. At 1000.4 bytes a second that is about 0.14994 s, while the tile gives a
  // whole rate of 1000 and 0.15 s.
  bench.board.AddProgress(0, Reading(50, 200, 1000.4));
  Json tile = bench.Tile(0);
  EXPECT_EQ(tile["sent"], 50);
  EXPECT_EQ(tile["total"], 200);
  EXPECT_EQ(tile["rate"], 1000.0);
  EXPECT_DOUBLE_EQ(tile["secondsLeft"].get<double>(), 0.15);
  bench.board.AddStatusLine(0, "200 Bytes  CRC=AFE4", 0xAFE4);
  bench.board.EndJob(0, PrinterState::Done);
  EXPECT_EQ(bench.Tile(0)["state"], "done");
  EXPECT_EQ(bench.Tile(0)["crc"], "AFE4");

  bench.board.StartJob(1);
  // The message becomes the tile's error text, unchanged.
  bench.board.AddMessage(1, "Cannot open port: COM2: No such file or directory");
  bench.board.EndJob(1, PrinterState::Failed);
  tile = bench.Tile(1);
  EXPECT_EQ(tile["state"], "failed");
  EXPECT_EQ(tile["error"], "Cannot open port: COM2: No such file or directory");

  // One printer done and one failed: the totals count both, and the job keeps the CRC that the
  // first printer reported.
  const Json state = bench.State();
  EXPECT_EQ(state["totals"]["done"], 1);
  EXPECT_EQ(state["totals"]["failed"], 1);
  EXPECT_EQ(state["job"]["crc"], "AFE4");
  bench.model.EndRun();
  EXPECT_EQ(bench.State()["running"], false);
}

TEST(BenchModelTest, EventsAreTheProgressJsonLines) {
  Bench bench(Printers({"A1"}));
  bench.board.StartJob(0);
  bench.board.AddProgress(0, Reading(9, 9, std::nullopt, true));
  // The quotes need escaping, so the comparison below also covers both outputs escaping alike.
  bench.board.AddMessage(0, "printer says \"no\"");
  bench.board.EndJob(0, PrinterState::Failed);
  EXPECT_EQ(bench.EventLines(), bench.JsonLines());
  // Each is followed by the printer's tile as it is then.
  const auto events = bench.model.EventsSince(0).events;
  // Four board events (opening, progress, message, failed) give a line and a tile each, so lines
  // sit at even indexes and tiles at odd ones.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[1].type, "tile");
  EXPECT_EQ(Json::parse(events[7].data)["state"], "failed");
  // Index 5 is the tile after the message. EventsSince excludes the given number itself, which
  // leaves the line and the tile of the failure.
  EXPECT_EQ(bench.model.EventsSince(events[5].sequence).events.size(), 2u);
  EXPECT_TRUE(bench.model.EventsSince(bench.model.LastSequence()).events.empty());
}

TEST(BenchModelTest, AtMostFiveProgressUpdatesASecondPerPrinterAndTheLastAlways) {
  Bench bench(Printers({"A1", "A2"}));
  bench.board.StartJob(0);
  bench.board.StartJob(1);
  const auto progressEvents = [&](const std::string& label) {
    int count = 0;
    for (const std::string& line : bench.EventLines()) {
      const Json json = Json::parse(line);
      // Lines about a state carry no "sent", so this counts progress lines alone.
      count += json["label"] == label && json.contains("sent");
    }
    return count;
  };
  for (int i = 1; i <= 100; ++i) {  // one second, a progress object every 10 ms on each
    bench.clock.Advance(10ms);
    bench.board.AddProgress(0, Reading(i, 100, 100.0, i == 100));
    bench.board.AddProgress(1, Reading(i, 100, 100.0));
  }
  // Five fit into the second, for instance at 10, 210, 410, 610 and 810 ms. The hundredth reading
  // comes at 1000 ms, too early for a sixth; it gets through for A1 because it is marked final.
  EXPECT_EQ(progressEvents("A2"), 5);
  EXPECT_EQ(progressEvents("A1"), 6);  // and the final one
  // What was not sent still shows in the state.
  EXPECT_EQ(bench.Tile(1)["sent"], 100);
  // A state change is never held back.
  bench.board.EndJob(1, PrinterState::Done);
  EXPECT_EQ(Json::parse(bench.EventLines().back())["state"], "done");
}

TEST(BenchModelTest, ABrowserTooFarBehindStartsOverFromTheState) {
  Bench bench(Printers({"A1"}));
  bench.board.StartJob(0);
  const std::uint64_t first = bench.model.LastSequence();
  // Each message queues a line and a tile, so this pushes twice as many events as are kept and the
  // early ones drop out.
  for (std::size_t i = 0; i < BenchModel::kKeptEvents; ++i) bench.board.AddMessage(0, "retry");
  // Asking from first - 1 needs event number `first`, which is gone. The answer is then incomplete
  // and empty, not a list with a gap.
  EXPECT_FALSE(bench.model.EventsSince(first - 1).complete);
  EXPECT_TRUE(bench.model.EventsSince(first - 1).events.empty());
  std::uint64_t sequence = 0;
  // StateJson also hands out the sequence number the state stands for, so a browser can load the
  // state and go on from that number.
  bench.model.StateJson(&sequence);
  EXPECT_EQ(sequence, bench.model.LastSequence());
  const auto recent = bench.model.EventsSince(sequence - 4);
  EXPECT_TRUE(recent.complete);
  EXPECT_EQ(recent.events.size(), 4u);
}

TEST(BenchModelTest, AStationCountsPassesAndShowsAPrinterGone) {
  Bench bench(Printers({"S1"}), true);
  // Absent shows as "waiting" until the printer has been seen once; after a job the same state
  // shows as "gone".
  bench.board.SetState(0, PrinterState::Absent);
  EXPECT_EQ(bench.Tile(0)["state"], "waiting");  // never seen yet
  for (int pass = 0; pass < 2; ++pass) {
    bench.board.StartJob(0);
    bench.board.EndJob(0, PrinterState::Done);
    // Leaving keeps the result of the job on the tile, so the outcome stays readable until the
    // printer has gone.
    bench.board.SetState(0, PrinterState::Leaving);
    EXPECT_EQ(bench.Tile(0)["state"], "done");
    bench.board.SetState(0, PrinterState::Absent);
    EXPECT_EQ(bench.Tile(0)["state"], "gone");
  }
  bench.board.StartJob(0);
  bench.board.AddMessage(0, "Write failed");
  bench.board.EndJob(0, PrinterState::Failed);
  bench.board.SetState(0, PrinterState::Leaving);
  const Json tile = bench.Tile(0);
  EXPECT_EQ(tile["state"], "failed");
  // The failed third job raises only the failures; the passes stay at 2.
  EXPECT_EQ(tile["passes"], 2);
  EXPECT_EQ(tile["failures"], 1);
  EXPECT_EQ(tile["lastError"], "Write failed");
  EXPECT_EQ(bench.State()["totals"]["passes"], 2);
}

TEST(BenchModelTest, OutsideTextStaysTextAndBecomesValidUtf8) {
  // A label from a Latin-1 printers file, and one that looks like markup.
  Bench bench({{"caf\xE9", "COM1", "", ""}, {"<img src=x onerror=alert(1)>", "COM2", "", ""}});
  bench.board.StartJob(0);
  bench.board.AddMessage(0, std::string("bad byte \xFF here"));
  const Json state = bench.State();  // would throw on invalid UTF-8
  // The lone byte E9 is read as Latin-1 and becomes U+00E9; in the message below FF becomes
  // U+00FF.
  EXPECT_EQ(state["printers"][0]["label"], "caf\u00e9");
  EXPECT_EQ(state["printers"][0]["error"], "bad byte \u00ff here");
  // The model passes markup on unchanged, as plain text in a JSON string.
  EXPECT_EQ(state["printers"][1]["label"], "<img src=x onerror=alert(1)>");
  // Text that is already valid UTF-8 is left alone, so C3 A9 is not encoded a second time.
  EXPECT_EQ(ValidUtf8("ok \xC3\xA9"), "ok \xC3\xA9");
}

TEST(BenchModelTest, APrinterFoundOnTheWayGetsATileAtTheEnd) {
  Bench bench(Printers({"A1"}), true);
  // This printer was not in the model's setup; the model can learn of it only through the board's
  // events.
  const std::size_t found = bench.board.Add({"USB-7", "USB", "/dev/usb/lp7", ""});
  bench.board.StartJob(found);
  const Json state = bench.State();
  ASSERT_EQ(state["printers"].size(), 2u);
  EXPECT_EQ(state["printers"][1]["label"], "USB-7");
  EXPECT_TRUE(bench.model.HasPrinter("USB-7"));
  // Labels are compared with their case.
  EXPECT_FALSE(bench.model.HasPrinter("usb-7"));
}

}  // namespace
}  // namespace zelt

namespace zelt {
namespace {

TEST(BenchModelTest, LogsOnlyForTheBenchLabels) {
  BenchModel::Setup setup;
  setup.printers = {{"left", "COM1", "", ""}, {"a/b", "COM2", "", ""}, {"caf\xe9", "COM3", "", ""}};
  setup.logDir = "logs";
  SystemClock clock;
  const BenchModel model(setup, clock);
  EXPECT_EQ(model.LogFile("left"), PathText(FilePath("logs") / "left.log"));
  // A Latin-1 label as the page knows it, in UTF-8.
  EXPECT_EQ(model.LogFile("caf\xc3\xa9"), PathText(FilePath("logs") / LineLog::FileNameFor("caf\xe9")));
  // The label's own file name, with what a file name cannot hold replaced.
  EXPECT_EQ(model.LogFile("a/b"), PathText(FilePath("logs") / LineLog::FileNameFor("a/b")));
  // A label must equal one from the bench before a path is built, so "../etc/passwd" gives an
  // empty string, and so do a file name and a label in other case.
  for (const char* other : {"nobody", "../etc/passwd", "left.log", "", "LEFT"})
    EXPECT_EQ(model.LogFile(other), "");
  // Without a log directory even a known label has no log file.
  setup.logDir.clear();
  EXPECT_EQ(BenchModel(setup, clock).LogFile("left"), "");
}

}  // namespace
}  // namespace zelt
