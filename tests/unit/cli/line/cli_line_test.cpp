// Several printers in one zelt-dl run, in-process over fake devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app/cli_app.h"
#include "line/line_output.h"
#include "line/printer_presence.h"
#include "line/printer_spec.h"
#include "support/fake_os_port.h"
#include "support/scoped_env.h"
#include "support/temp_file.h"

namespace zelt::cli {
namespace {

using namespace std::chrono_literals;
using test::FakeDevice;
using test::FakeOsPort;
using test::ScriptedClock;

TEST(PrintersFileTest, ReadsLabelsEntriesAndDevices) {
  const auto printers = ParsePrintersText(
      "# bench 3\n"
      "  left  com1  /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0  # first\n"
      "\n"
      "right USB\n",
      "bench.txt");
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].label, "left");
  EXPECT_EQ(printers[0].entry, "COM1");
  EXPECT_EQ(printers[0].device, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
  EXPECT_EQ(printers[1].entry, "USB");
  EXPECT_EQ(printers[1].PortText(), "USB");

  const struct {
    std::string text;
    std::string message;
  } refused[] = {
      {"a\n", "bench.txt:1: expected LABEL ENTRY [DEVICE], found 1 field"},
      {"a COM1\nb COM2 /dev/x extra\n", "bench.txt:2: expected LABEL ENTRY [DEVICE], found 4 fields"},
      {"a COM9x\n", "bench.txt:1: unknown port entry 'COM9x'"},
      {"# nothing\n\n", "bench.txt: names no printer"},
      {"a COM1\n" + std::string(200'000, 'x') + " COM2\n",
       "bench.txt:2: the label is 200000 characters long; at most 64"},
  };
  for (const auto& c : refused) {
    try {
      ParsePrintersText(c.text, "bench.txt");
      ADD_FAILURE() << c.text;
    } catch (const PrinterListError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

TEST(PrintersFileTest, APortOrALabelNamedTwiceIsRefused) {
  const struct {
    std::vector<PrinterSpec> printers;
    bool refused;
  } cases[] = {
      {{{"a", "COM1", ""}, {"b", "COM2", ""}}, false},
      {{{"a", "COM1", ""}, {"b", "COM1", ""}}, true},
      {{{"a", "COM1", "/dev/null"}, {"b", "COM2", "/dev/./null"}}, true},
      {{{"a", "COM1", "/dev/null"}, {"b", "COM1", "/dev/zero"}}, false},  // one entry, two devices
      {{{"a", "COM1", ""}, {"a", "COM2", ""}}, true},
      {{{"a", "COM1", "tcp://127.0.0.1:9"}, {"b", "COM2", "tcp://127.0.0.1:9/"}}, true},
      {{{"a", "COM1", "tcp://LocalHost"}, {"b", "COM2", "TCP://localhost:9100"}}, true},
      {{{"a", "COM1", "tcp://[::1]:9100"}, {"b", "COM2", "tcp://[::1]:9101"}}, false},
      {{{"a", "COM1", "tcp://127.0.0.1:9"}, {"b", "COM2", "tcp://127.0.0.1:10"}}, false},
      // Labels that would write one log file.
      {{{"a/b", "COM1", ""}, {"a_b", "COM2", ""}}, true},
      {{{"Left", "COM1", ""}, {"left", "COM2", ""}}, true},
      {{{"a.b", "COM1", ""}, {"a-b", "COM2", ""}}, false},
      // Labels that read the same once shown: Latin-1 and UTF-8 of one name.
      {{{"caf\xe9", "COM1", ""}, {"caf\xc3\xa9", "COM2", ""}}, true},
      {{{"caf\xe9", "COM1", ""}, {"caf\xc3\xa8", "COM2", ""}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printers[1].label + " " + c.printers[1].entry + " " + c.printers[1].device);
    bool refused = false;
    try {
      CheckPrintersDistinct(c.printers);
    } catch (const PrinterListError&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused);
  }
}

TEST(PrintersFileTest, LabelsThatReadTheSameNameBothLines) {
  const std::vector<PrinterSpec> printers =
      ParsePrintersText("caf\xe9 COM1\nok COM3\ncaf\xc3\xa9 COM2\n", "bench.txt");
  try {
    CheckPrintersDistinct(printers);
    ADD_FAILURE() << "two printers would show as one tile";
  } catch (const PrinterListError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("bench.txt:1"), std::string::npos) << message;
    EXPECT_NE(message.find("bench.txt:3"), std::string::npos) << message;
    EXPECT_NE(message.find("read the same"), std::string::npos) << message;
  }
}

// Each printer of a run gets the bytes, cut into the writes, of a single run.
TEST(LineRunTest, EachPortGetsTheWritesOfASingleRun) {
  const test::TempFile image(test::PatternBytes(1234));
  std::map<std::string, FakeDevice> devices;  // by the device the printer names
  std::mutex devicesMutex;                    // the workers make their ports at once
  SystemClock clock;
  std::istringstream in;
  std::ostringstream out, err;
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "zelt-dl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const CliSystem system{
        {in, out, err, false, false},
        clock,
        [&](const Settings& settings) {
          const std::string name =
              settings.runDevices.empty() ? "single" : settings.runDevices.begin()->second;
          std::lock_guard lock(devicesMutex);
          return std::make_unique<FakeOsPort>(devices[name]);
        },
        [] { return Settings{}; },
        {},
    };
    return RunCli(static_cast<int>(argv.size()), argv.data(), system);
  };
  ASSERT_EQ(run({"--port", "COM1", "firmware", "--chunk-size", "100", image.Path()}), 0) << err.str();
  const auto reference = devices["single"].writes;
  ASSERT_GT(reference.size(), 100u);

  devices["b"].failWriteNumber = 40;
  const test::TempFile printers(std::string("a COM1 a\nb COM2 b\nc COM3 c\n"));
  out.str("");
  EXPECT_EQ(run({"--printers", printers.Path(), "firmware", "--chunk-size", "100", image.Path()}), 1);
  EXPECT_EQ(devices["a"].writes, reference);
  EXPECT_EQ(devices["c"].writes, reference);
  EXPECT_EQ(devices["b"].writes.size(), 40u);
  EXPECT_NE(out.str().find("Printers OK: 2, failed: 1"), std::string::npos) << out.str();
}

// A bench of fake printers run in-process: each printer's device is the one its entry
// opens; a port made without a device (a `--port` of the command line) gets a device of
// its own, so no two workers ever share one. The station sees every COM entry as there
// unless `absent` names it.
class LineBench {
 public:
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "zelt-dl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    out.str("");
    err.str("");
    const CliSystem system{
        {in, out, err, false, false},
        clock,
        [this](const Settings& settings) {
          std::lock_guard lock(mutex);
          timeouts.push_back(settings.network);
          const std::string name = settings.runDevices.empty() ? "unnamed " + std::to_string(++unnamedPorts)
                                                               : settings.runDevices.begin()->second;
          return std::make_unique<FakeOsPort>(devices[name]);
        },
        [this] { return settings; },
        {[] {}, [this] { return stop(); }},
        [this](const Settings&) {
          PortListing listing;
          for (const char* entry : {"COM1", "COM2", "COM3"}) {
            listing.entries.push_back(
                {entry, -1, {}, PortDeviceSource::Default, {}, absent.count(entry) == 0});
          }
          return listing;
        },
    };
    return RunCli(static_cast<int>(argv.size()), argv.data(), system);
  }

  SystemClock clock;
  Settings settings;
  std::function<bool()> stop = [] { return false; };
  std::set<std::string> absent;
  std::mutex mutex;
  std::map<std::string, FakeDevice> devices;  // filled before the run, or under `mutex`
  int unnamedPorts = 0;                       // under `mutex`
  std::vector<NetworkTimeouts> timeouts;      // of every port made
  std::istringstream in;
  std::ostringstream out, err;
};

// A note ("ok" before a raw file's body) is no failure: a printer that then failed
// shows its failure alone, in the table, the JSON summary and the station's too.
TEST(LineRunTest, APrintersErrorHoldsItsFailuresOnly) {
  const test::TempFile file(test::PatternBytes(3000));
  const test::TempFile printers(std::string("a COM1 a\nb COM2 b\n"));
  LineBench bench;
  bench.devices["b"].failWriteNumber = 10;  // in the body, after "ok"
  EXPECT_EQ(bench.Run({"--printers", printers.Path(), "--progress", "json", "raw", file.Path()}), 1);
  const std::string err = bench.err.str();
  const std::string summary = err.substr(err.rfind('\n', err.size() - 2) + 1);
  EXPECT_NE(summary.find("\"error\":\"Write to port failed"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("\"ok"), std::string::npos) << summary;
  EXPECT_EQ(bench.out.str().find("ok; "), std::string::npos) << bench.out.str();
  EXPECT_NE(bench.out.str().find("Write to port failed"), std::string::npos) << bench.out.str();
}

// The command line's time-outs hold in every kind of run, not only the single one.
TEST(LineRunTest, NetworkTimeOutsOfTheCommandLineHoldInEveryMode) {
  const test::TempFolder folder;
  const std::string printers = folder.Write("bench.txt", "a COM1 a\nb COM2 b\n");
  const std::vector<std::string> timeouts = {"--connect-timeout", "3", "--stall-timeout", "4",
                                             "--drain-timeout",   "5"};
  const std::vector<std::string> modes[] = {
      {},
      {"--port", "COM1", "--port", "COM2"},
      {"--printers", printers},
      {"--port", "COM1", "--log-dir", (folder.path() / "logs").string()},
      {"--printers", printers, "--station"},
  };
  for (const auto& mode : modes) {
    LineBench bench;
    bench.settings.network.connect = 20s;  // the file's values lose to the command line's
    bench.settings.network.stall = 21s;
    // A station runs until stopped: once both ports were made.
    bench.stop = [&bench] {
      std::lock_guard lock(bench.mutex);
      return bench.timeouts.size() >= 2;
    };
    std::vector<std::string> args = mode;
    args.insert(args.end(), timeouts.begin(), timeouts.end());
    args.push_back("init");
    bench.Run(args);
    std::string shown;
    for (const std::string& arg : mode) shown += arg + " ";
    SCOPED_TRACE(shown);
    std::lock_guard lock(bench.mutex);
    ASSERT_FALSE(bench.timeouts.empty()) << bench.err.str();
    for (const NetworkTimeouts& made : bench.timeouts) {
      EXPECT_EQ(made.connect, 3s);
      EXPECT_EQ(made.stall, 4s);
      EXPECT_EQ(made.drain, 5s);
    }
  }
}

// The same printer twice, however it is named, and labels that would share a log are
// usage errors that name both lines, found before any port opens.
TEST(LineRunTest, OnePrinterNamedTwiceIsAUsageErrorBeforeAnyPortOpens) {
  const test::TempFolder folder;
  const auto file = [&](const std::string& name, const std::string& text) {
    return folder.Write(name, text);
  };
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> named;  // each must be in the message
    const char* com1;                // ZELT_PORT_COM1 and ZELT_PORT_COM2
    const char* com2;
  } cases[] = {
      {{"--printers", file("net.txt", "a COM1 tcp://127.0.0.1:9\nb COM2 tcp://127.0.0.1:9/\n")},
       {"is named twice", "net.txt:1 'a' on tcp://127.0.0.1:9 and ", "net.txt:2 'b' on tcp://127.0.0.1:9/)"},
       nullptr,
       nullptr},
      {{"--port", "COM1", "--port", "COM2"},
       {"The port COM2 is named twice", "--port COM1 'COM1' on tcp://127.0.0.1:9 and --port COM2 'COM2'"},
       "tcp://127.0.0.1:9",
       "tcp://127.0.0.1:9/"},
      {{"--port", "COM1", "--port", "COM3", "--port", "COM2"},
       {"The port COM2 is named twice", "'COM1' on ./same", "'COM2' on same"},
       "./same",
       "same"},
      {{"--printers", file("logs.txt", "x COM1 a\na/b COM2 b\na_b COM3 c\n")},
       {"'a/b' and 'a_b' would write the same log, a_b.log", "logs.txt:2 'a/b'", "logs.txt:3 'a_b'"},
       nullptr,
       nullptr},
  };
  // Wrong usage is told first, also when the recipe is bad too.
  const std::string badRecipe = file("bad.toml", "format = 1\n");
  for (const auto& c : cases) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"init"}, {"run", badRecipe}}) {
      SCOPED_TRACE(c.args.back() + " " + command.front());
      const test::ScopedEnv com1("ZELT_PORT_COM1", c.com1);
      const test::ScopedEnv com2("ZELT_PORT_COM2", c.com2);
      LineBench bench;
      std::vector<std::string> args = c.args;
      args.insert(args.end(), command.begin(), command.end());
      EXPECT_EQ(bench.Run(args), 2);
      for (const std::string& text : c.named)
        EXPECT_NE(bench.err.str().find(text), std::string::npos) << bench.err.str();
      EXPECT_EQ(bench.err.str().find("bad.toml"), std::string::npos) << bench.err.str();
      EXPECT_TRUE(bench.timeouts.empty());  // no port was made
    }
  }

  // Two entries whose devices the settings file makes one.
  LineBench bench;
  bench.settings.portDevices = {{"COM1", "tcp://127.0.0.1:9"}, {"COM2", "tcp://127.0.0.1:9"}};
  EXPECT_EQ(bench.Run({"--port", "COM1", "--port", "COM2", "init"}), 2);
  EXPECT_NE(bench.err.str().find("The port COM2 is named twice"), std::string::npos) << bench.err.str();
}

// The last line counts failed, stopped and never-seen printers apart, and so does the
// JSON summary.
TEST(LineSummaryTest, FailedStoppedAndNeverSeenAreCountedApart) {
  const auto row = [](PrinterState state, bool started, int passes, int failures, int stopped) {
    PrinterRow made;
    made.spec = {"p", "COM1", {}, {}};
    made.state = state;
    if (started) made.jobStart = Clock::TimePoint{};
    made.passes = passes;
    made.failures = failures;
    made.stopped = stopped;
    return made;
  };
  const struct {
    std::vector<PrinterRow> rows;
    bool station;
    std::string line;
    std::string json;
  } cases[] = {
      // --fail-fast: one failed, the others stopped (one of them before it started).
      {{row(PrinterState::Done, true, 1, 0, 0), row(PrinterState::Failed, true, 0, 1, 0),
        row(PrinterState::Stopped, true, 0, 0, 1), row(PrinterState::Stopped, true, 0, 0, 1),
        row(PrinterState::Waiting, false, 0, 0, 0)},
       false,
       "Printers OK: 1, failed: 1, stopped: 3\n",
       "\"passed\":1,\"failed\":1,\"stopped\":3}"},
      // A station: a job cut short, a printer that never came.
      {{row(PrinterState::Stopped, true, 2, 1, 1), row(PrinterState::Absent, false, 0, 0, 0)},
       true,
       "Passes: 2, failures: 1, stopped: 1, never seen: 1\n",
       "\"passed\":2,\"failed\":1,\"stopped\":1,\"never_seen\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::ostringstream text;
    WriteSummary(text, c.rows, c.station, Clock::TimePoint{});
    const std::string summary = text.str();
    EXPECT_EQ(summary.substr(summary.rfind('\n', summary.size() - 2) + 1), c.line) << summary;
    const std::string json = SummaryJson(c.rows, c.station, Clock::TimePoint{});
    EXPECT_EQ(json.substr(json.size() - c.json.size()), c.json) << json;
  }
}

// Text from outside (a label, a device path, a message) reaches the terminal's views with
// its control characters escaped: a label cannot recolour the screen or break a line.
TEST(LineSummaryTest, ControlCharactersOfOutsideTextAreShownEscaped) {
  ScriptedClock clock;
  LineBoard board(clock);
  std::ostringstream lines;
  StateLines stateLines(lines);
  board.AddEvents(&stateLines);
  const std::size_t index = board.Add({"red\x1b[31m", "COM1", "/dev/tty\x07", {}});
  board.StartJob(index);
  board.AddMessage(index, "line one\nline two\x7f");
  board.EndJob(index, PrinterState::Failed);
  std::ostringstream summary;
  WriteSummary(summary, board.Rows(), false, clock.Now());
  for (const std::string& text : {lines.str(), summary.str()}) {
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("red\\x1b[31m"), std::string::npos);
    EXPECT_NE(text.find("/dev/tty\\x07"), std::string::npos);
    EXPECT_EQ(text.find_first_of(std::string("\x1b\x07\x7f")), std::string::npos);
  }
  const std::string table = summary.str();
  EXPECT_NE(table.find("line one\\x0aline two\\x7f"), std::string::npos) << table;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;  // head, printer, counts
}

// A recipe's printer: every view names the step it is at, and the summary the step it
// failed at and the steps tried again; the next job starts from no step.
TEST(LineSummaryTest, ARecipesStepAndRetriesReachEveryView) {
  ScriptedClock clock;
  LineBoard board(clock);
  std::ostringstream lines, json;
  StateLines stateLines(lines);
  JsonEvents jsonEvents(json);
  board.AddEvents(&stateLines);
  board.AddEvents(&jsonEvents);
  const std::size_t index = board.Add({"left", "COM1", {}, {}});
  board.StartJob(index);
  board.SetStep(index, 1, 6, "firmware", "1/6 firmware");
  board.SetStep(index, 1, 6, "firmware", "1/6 firmware");  // tried again
  board.AddStatusLine(index, "20000 Bytes  CRC=4A14", 0x4A14);
  board.SetStep(index, 2, 6, "font", "2/6 font B");
  board.AddStatusLine(index, "3000 Bytes");
  board.AddWireBytes(index, 10);
  board.AddMessage(index, "Write to port failed");
  board.EndJob(index, PrinterState::Failed);

  EXPECT_NE(lines.str().find("left COM1: opening (step 1/6 firmware)\n"), std::string::npos) << lines.str();
  EXPECT_NE(lines.str().find("left COM1: sending (step 2/6 font B)\n"), std::string::npos) << lines.str();
  EXPECT_NE(json.str().find("\"state\":\"opening\",\"step\":2,\"steps\":6,\"job\":\"font\"}"),
            std::string::npos)
      << json.str();
  const std::vector<PrinterRow> rows = board.Rows();
  // Every step's status line is kept, and the CRC the firmware step sent.
  EXPECT_EQ(rows.front().statusLine, "20000 Bytes  CRC=4A14; 3000 Bytes");
  EXPECT_EQ(rows.front().Crc(), "4A14");
  std::ostringstream summary;
  WriteSummary(summary, rows, false, clock.Now());
  EXPECT_NE(summary.str().find("Printers OK: 0, failed: 1, stopped: 0, retries: 1\n"), std::string::npos)
      << summary.str();
  const std::string object = SummaryJson(rows, false, clock.Now());
  EXPECT_NE(object.find("\"step\":2,\"steps\":6,\"job\":\"font\",\"retries\":1,\"error\":"),
            std::string::npos)
      << object;
  EXPECT_NE(object.find("\"retries\":1}"), std::string::npos) << object;

  board.StartJob(index);
  EXPECT_EQ(board.Rows().front().StepText(), "");
}

// Ctrl-C while a station's printer is mid-download: that printer holds part of an
// image, so it is counted as stopped, said in the summary, the JSON and its log, and
// the run fails. A printer that never came is counted apart.
TEST(LineRunTest, AStationJobCutShortFailsTheRun) {
  const test::TempFile image(test::PatternBytes(4000));
  const test::TempFolder logs;
  LineBench bench;
  bench.devices["a"].failWriteNumber = 3;  // stalls there until Ctrl-C
  bench.devices["a"].failingWriteStalls = true;
  bench.absent = {"COM2"};
  const test::TempFile printers(std::string("a COM1 a\nb COM2 b\n"));
  bench.stop = [&bench] {
    std::lock_guard lock(bench.mutex);
    return bench.devices["a"].stalled;
  };
  const int status = bench.Run({"--printers", printers.Path(), "--station", "--progress", "json", "--log-dir",
                                logs.path().string(), "firmware", "--chunk-size", "100", image.Path()});
  EXPECT_EQ(status, 1) << bench.err.str();
  const std::string out = bench.out.str();
  EXPECT_NE(out.find("Passes: 0, failures: 0, stopped: 1, never seen: 1"), std::string::npos) << out;
  EXPECT_NE(out.find("never seen"), std::string::npos) << out;
  EXPECT_NE(bench.err.str().find("\"stopped\":1,\"never_seen\":1}"), std::string::npos) << bench.err.str();
  std::ifstream log(logs.path() / "a.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("result STOPPED"), std::string::npos) << logged;
  EXPECT_NE(logged.find("stopped 1)"), std::string::npos) << logged;
}

// A log that cannot be written fails the run with the reason: a folder that takes no
// file before any port opens, one printer's log when its file cannot be made.
TEST(LineRunTest, ALogThatCannotBeWrittenFailsTheRun) {
  const test::TempFolder folder;
  const std::string printers = folder.Write("bench.txt", "a COM1 a\nb COM2 b\n");

  const test::TempFolder blocked;  // summary.log is a folder here
  std::filesystem::create_directory(blocked.path() / "summary.log");
  LineBench first;
  EXPECT_EQ(first.Run({"--printers", printers, "--log-dir", blocked.path().string(), "init"}), 1);
  EXPECT_NE(first.err.str().find("Cannot write in the log folder"), std::string::npos) << first.err.str();
  EXPECT_TRUE(first.timeouts.empty());  // no port was made

  const test::TempFolder logs;  // b.log is a folder here
  std::filesystem::create_directory(logs.path() / "b.log");
  LineBench second;
  EXPECT_EQ(second.Run({"--printers", printers, "--log-dir", logs.path().string(), "init"}), 1);
  EXPECT_NE(second.out.str().find("Printers OK: 2, failed: 0"), std::string::npos) << second.out.str();
  EXPECT_NE(second.err.str().find("Cannot write the log \"" + (logs.path() / "b.log").string() + "\""),
            std::string::npos)
      << second.err.str();
  std::ifstream log(logs.path() / "a.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("result OK"), std::string::npos) << logged;
}

// A printers file of `count` lines, each printer on a device of its own.
std::string BenchText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "p" + std::to_string(i) + " COM1 d" + std::to_string(i) + "\n";
  return text;
}

// A large bench costs in proportion to its printers (no worker copies every row):
// ten times the printers may take ten times as long, with room for a loaded machine,
// not a hundred times. Once a stop is asked for, no further printer starts.
TEST(LineRunTest, ALargeBenchGrowsLinearlyAndStopsAtOnce) {
  const test::TempFolder folder;
  const auto seconds = [&](int count) {
    const std::string printers = folder.Write("bench" + std::to_string(count) + ".txt", BenchText(count));
    LineBench bench;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(bench.Run({"--printers", printers, "init"}), 0) << bench.err.str().substr(0, 2000);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Large enough that a quadratic cost shows (a hundredfold), small enough for Wine.
  const double small = std::min(seconds(400), seconds(400));
  const double large = seconds(4'000);
  EXPECT_LT(large, 30 * small) << "400 printers " << small << " s, 4,000 printers " << large << " s";

  const std::string printers = folder.Write("stopped.txt", BenchText(4'000));
  LineBench bench;
  bench.stop = [&bench] {
    std::lock_guard lock(bench.mutex);
    return !bench.timeouts.empty();  // Ctrl-C as the first port opens
  };
  EXPECT_EQ(bench.Run({"--printers", printers, "init"}), 1);
  std::lock_guard lock(bench.mutex);
  EXPECT_LT(bench.timeouts.size(), 4'000u);
  EXPECT_NE(bench.out.str().find("not run"), std::string::npos);
}

// A station's printer: its node, or on a serial port that is always there, its line.
TEST(PrinterPresenceTest, NodeOrClearToSendDecides) {
  ScriptedClock clock;
  FakeDevice device;
  bool node = false;
  const auto presence = [&](bool serial) {
    return PrinterPresence([&] { return node; }, [&] { return std::make_unique<FakeOsPort>(device); }, "COM1",
                           serial, clock);
  };

  // A node that is missing at first: the node alone decides, the port is never opened.
  PrinterPresence byNode = presence(true);
  EXPECT_FALSE(byNode.Appeared());
  node = true;
  EXPECT_TRUE(byNode.Appeared());
  EXPECT_FALSE(byNode.WatchesClearToSend());
  EXPECT_FALSE(byNode.Gone());
  node = false;
  EXPECT_TRUE(byNode.Gone());
  EXPECT_TRUE(device.opened.empty());

  // A serial port that is always there: clear-to-send comes on, then stays off 2 s.
  node = true;
  device.ctsScript = {false, false, true};
  PrinterPresence byLine = presence(true);
  EXPECT_FALSE(byLine.Appeared());
  EXPECT_TRUE(byLine.WatchesClearToSend());
  EXPECT_FALSE(byLine.Appeared());
  EXPECT_TRUE(byLine.Appeared());
  byLine.Release();
  EXPECT_FALSE(device.isOpen);  // the job opens the port itself

  device.clearToSend = false;
  EXPECT_FALSE(byLine.Gone());
  clock.Advance(1900ms);
  EXPECT_FALSE(byLine.Gone());
  device.ctsScript = {true};  // a flicker starts the two seconds over
  EXPECT_FALSE(byLine.Gone());
  clock.Advance(1900ms);
  EXPECT_FALSE(byLine.Gone());
  clock.Advance(200ms);
  EXPECT_FALSE(byLine.Gone());
  clock.Advance(2000ms);
  EXPECT_TRUE(byLine.Gone());

  // A port that cannot report its lines (a pseudo-terminal) is watched by its node.
  device.clearToSend = std::nullopt;
  PrinterPresence noLines = presence(true);
  EXPECT_TRUE(noLines.Appeared());
  EXPECT_FALSE(noLines.WatchesClearToSend());
  EXPECT_FALSE(device.isOpen);
}

}  // namespace
}  // namespace zelt::cli
