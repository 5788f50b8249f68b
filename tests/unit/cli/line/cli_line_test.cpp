// Several printers in one zelt-dl run, in-process over fake devices.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app/cli_app.h"
#include "cli/line/printer_presence.h"
#include "cli/line/printer_spec.h"
#include "support/fake_os_port.h"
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

// Each printer of a run gets the bytes, cut into the writes, of a single run.
TEST(LineRunTest, EachPortGetsTheWritesOfASingleRun) {
  const test::TempFile image(test::PatternBytes(1234));
  std::map<std::string, FakeDevice> devices;  // by the device the printer names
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
