/*
 * Runs the zelt-dl command as a child process and checks its exit code, its two output streams and
 * the exact bytes that reach the printer end of the port. Expected streams come from the printer
 * helpers, so each test compares whole frames rather than fragments. Jobs that send data mostly go
 * through RunReading, which drains the port while the child runs; refused jobs go through plain
 * Run, mostly followed by a check that nothing arrived. Exit code 2 stands for wrong usage and 1
 * for a job that could not be done. The font tests add a private font folder, and the last test
 * swaps the passive reader for a simulator process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/printer_sim_process.h"
#include "e2e/zelt_dl_fixture.h"
#include "support/printer_streams.h"
#include "support/test_paths.h"

namespace zelt::test {
namespace {

using namespace std::chrono_literals;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";  // fonts-dejavu-core

// A final newline yields no empty last element: "a\nb\n" gives two lines. The line counts and the
// test for the last JSON line below rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ZeltDlFilesTest : public ZeltDlTest {
 protected:
  // Runs zelt-dl while the printer side reads `expected` bytes, so a long download is
  // never held up by a full line; the bytes that arrived land in `arrived`.
  ChildResult RunReading(std::vector<std::string> args, std::size_t expected, std::string& arrived) {
    ChildRun run;
    run.args = std::move(args);
    // `arrived` is captured by reference, which is sound because the callback is used only within
    // the Run call below, while the caller's string is alive.
    run.whileRunning = [this, expected, &arrived](pid_t) {
      const Bytes got = printer_.Read(expected, 20s);
      arrived.assign(got.begin(), got.end());
    };
    ChildResult result = Run(std::move(run));
    // Bytes beyond `expected` are appended rather than dropped, so a stream that is too long fails
    // the caller's comparison. This must follow Run, since the callback's assign replaces the
    // whole string.
    const Bytes surplus = Arrived(0);
    arrived.append(surplus.begin(), surplus.end());
    return result;
  }
};

TEST_F(ZeltDlFilesTest, FirmwareSendsTheExactStreamAndPrintsItsStatusLine) {
  // The empty body is a valid download: a frame is still sent, and the status line reports FFFF as
  // the CRC of no bytes.
  const struct {
    std::string body;
    std::string statusLine;
  } cases[] = {
      {"123456789", "9 Bytes  CRC=374B\n"},
      {"", "0 Bytes  CRC=FFFF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statusLine);
    const std::string expected = printer::FirmwareFrame(c.body);
    std::string arrived;
    const ChildResult result =
        RunReading({"--port", "COM1", "firmware", File("image.bin", c.body)}, expected.size(), arrived);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, c.statusLine);
    EXPECT_EQ(result.err, "");  // not a terminal: no progress bar
    EXPECT_EQ(arrived, expected);
  }

  const ChildResult refused =
      Run({"--port", "COM1", "firmware", File("image.bin", "1"), "--chunk-size", "0"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            "--chunk-size: the chunk size must be 1 to 2048 bytes\nRun with --help for more information.\n");
  // An empty line shows that the bad chunk size was refused before a single byte was sent, not
  // part-way through the download.
  EXPECT_EQ(Arrived(0), Bytes{});

  const ChildResult missing = Run({"--port", "COM1", "firmware", (folder_ / "missing.bin").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("missing.bin"), std::string::npos) << missing.err;
  EXPECT_EQ(Arrived(0), Bytes{});
}

TEST_F(ZeltDlFilesTest, DlFirmwareTakesAtMost128KiBAndRefusesMoreBeforeOpening) {
  // 131072 is 128 * 1024, the largest size accepted; the refused file below has one byte more,
  // 131073, so both sides of the limit are tested.
  const std::string body = Pattern(131072);
  const std::string expected = printer::DlFirmwareFrame(body);
  std::string arrived;
  const ChildResult result =
      RunReading({"--port", "COM1", "dl-firmware", File("dl.bin", body)}, expected.size(), arrived);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "131072 Bytes\n");
  // Comparing inside EXPECT_TRUE keeps a failure readable: it prints the two sizes instead of two
  // dumps of over 128 KiB.
  EXPECT_TRUE(arrived == expected) << arrived.size() << " bytes arrived, " << expected.size() << " expected";

  const ChildResult refused = Run({"--port", "COM1", "dl-firmware", File("big.bin", body + "x")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "DL MODE SHOW LESS THEN 128KByte: File \"" + (folder_ / "big.bin").string() +
                             "\" is too large: 131073 bytes, and the download takes at most 131072 bytes\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(Arrived(0), Bytes{});
}

TEST_F(ZeltDlFilesTest, ChecksumsNeedNoPort) {
  const ChildResult crc = Run({"crc", File("image.bin", "123456789")});
  EXPECT_EQ(crc.exitCode, 0) << crc.err;
  EXPECT_EQ(crc.out, "374B\n");
  const ChildResult empty = Run({"crc", File("empty.bin", "")});
  EXPECT_EQ(empty.out, "FFFF\n");
  const ChildResult test = Run({"crc-test"});
  EXPECT_EQ(test.exitCode, 0);
  EXPECT_EQ(test.out, "1275\n");
  EXPECT_EQ(Arrived(0), Bytes{});
}

TEST_F(ZeltDlFilesTest, RawAndTableSendTheirExactBytes) {
  const std::string body = Pattern(1300);
  // The table cases pin down how arguments become frame fields. Slot "TB" gives 'B' and a bare "z"
  // gives 'Z'. Only the last extension is dropped, so "table.old.bin" is sent as "table.old",
  // while "codes" stays as it is. The option may stand before or after the file, and a body of
  // just "\r\n" must pass unchanged.
  const struct {
    std::vector<std::string> args;
    std::string expected;
    std::string err;
  } cases[] = {
      {{"raw", File("any.dat", body)}, body, "ok\n"},
      {{"table", File("table.old.bin", body), "--slot", "TB"},
       printer::TableFrame('B', "table.old", body),
       ""},
      {{"table", "--slot", "z", File("codes", "\r\n")}, printer::TableFrame('Z', "codes", "\r\n"), ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--port", "COM1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    std::string arrived;
    const ChildResult result = RunReading(args, c.expected.size(), arrived);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(arrived, c.expected);
  }

  const ChildResult badSlot = Run({"--port", "COM1", "table", File("t.bin", "x"), "--slot", "TAA"});
  EXPECT_EQ(badSlot.exitCode, 2);
  EXPECT_EQ(Arrived(0), Bytes{});
}

TEST_F(ZeltDlFilesTest, RadioSendsThePresetWithTheGivenPasswordAndNeverPrintsIt) {
  const std::string expected = printer::RadioPreset("1234", 25);
  std::string arrived;
  // The file holds a different password from the command line, so a stream built with 1234 proves
  // that the option wins over the settings. The temporary stream closes at the end of the
  // statement, before the child starts.
  std::ofstream(folder_ / "settings.ini") << "[radio]\npassword = 9999\n";
  const ChildResult result = RunReading({"--port", "COM1", "radio", "--channel", "25", "--password", "1234"},
                                        expected.size(), arrived);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(arrived, expected);
  EXPECT_EQ(result.out + result.err, "");

  // With the file left in place, 9999 would still be there to use and the run below would not lack
  // a password.
  fs::remove(folder_ / "settings.ini");
  const ChildResult none = Run({"--port", "COM1", "radio", "--channel", "25"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("No radio password is set"), std::string::npos) << none.err;
  const ChildResult malformed = Run({"--port", "COM1", "radio", "--channel", "0", "--password", "12a4"});
  EXPECT_EQ(malformed.exitCode, 2);  // wrong usage
  // Both streams are searched, because an error message that quotes the rejected value would
  // reveal a mistyped password.
  EXPECT_EQ((malformed.out + malformed.err).find("12a4"), std::string::npos) << malformed.err;
  EXPECT_EQ(Arrived(0), Bytes{});
}

TEST_F(ZeltDlFilesTest, JsonProgressIsOneObjectALineEndingWithTheFinalOne) {
  const std::string body = Pattern(100000);
  std::string arrived;
  const ChildResult result = RunReading(
      {"--port", "COM1", "--progress", "json", "raw", File("big.dat", body)}, body.size(), arrived);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(arrived, body);
  std::vector<std::string> lines = Lines(result.err);
  // The minimum is the message, one progress object and the final one. It is an ASSERT because the
  // indexing below needs these lines to exist.
  ASSERT_GE(lines.size(), 3u) << result.err;
  EXPECT_EQ(lines[0], "{\"message\":\"ok\"}");  // a message too is a JSON object
  // Group 1 is the count sent so far; group 2 takes part in the match only when the object carries
  // the final mark.
  const std::regex object(R"(\{"job":"raw","sent":(\d+),"total":100000,"rate":\d+(,"final":true)?\})");
  // Starting below zero lets a first object with "sent":0 pass. Later counts may repeat but never
  // fall.
  long long previous = -1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, object));
    EXPECT_GE(std::stoll(match[1]), previous);
    previous = std::stoll(match[1]);
    // Checks both directions: the last line must be marked final, and no earlier line may be.
    EXPECT_EQ(match[2].matched, i + 1 == lines.size());
  }
  EXPECT_NE(lines.back().find("\"sent\":100000"), std::string::npos);
}

TEST_F(ZeltDlFilesTest, CtrlCEndsARepeatAfterItsPassWithThePortClosed) {
  const std::string pass = printer::FirmwareFrame("123456789");
  std::string firstPass;
  ChildRun run;
  run.args = {"--port", "COM1", "firmware", "--repeat", File("image.bin", "123456789")};
  // Reading exactly one pass before the signal ensures that the first pass has been sent in full,
  // so the interrupt cannot cut it short.
  run.whileRunning = [this, &pass, &firstPass](pid_t child) {
    const Bytes got = printer_.Read(pass.size(), 10s);
    firstPass.assign(got.begin(), got.end());
    kill(child, SIGINT);  // during the pause before the second pass
  };
  const ChildResult result = Run(std::move(run));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(firstPass, pass);
  // With --repeat the status line has no CRC, unlike the single run of the same body, which prints
  // "9 Bytes  CRC=374B".
  EXPECT_EQ(result.out, "9 Bytes\n");
  EXPECT_EQ(result.err, "Pass 1\nInterrupted after pass 1: 1 pass completed; the port is closed\n");
  // The program has ended: nothing more comes, and the port opens for the next one.
  EXPECT_EQ(printer_.Read(1, 500ms), Bytes{});
  const ChildResult next = Run({"--port", "COM1", "init"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(Arrived(10), B(std::string(printer::kInitialise)));
}

// fontconfig of the child sees one folder of test fonts and nothing of the machine.
class ZeltDlFontsTest : public ZeltDlFilesTest {
 protected:
  // The base set-up comes first because folder_ and env_ are used from here on. A failed ASSERT
  // here makes GoogleTest skip the test body.
  void SetUp() override {
    ZeltDlFilesTest::SetUp();
    ASSERT_TRUE(fs::exists(kDejaVu / "DejaVuSansMono-Oblique.ttf")) << "install fonts-dejavu-core";
    fonts_ = folder_ / "fonts";
    fs::create_directories(fonts_);
    fs::copy_file(kDejaVu / "DejaVuSansMono-Oblique.ttf", fonts_ / "mono-oblique.ttf");
    // The new name differs from the font's own in wording and case, so the listing shows whether
    // names come from the font and whether an upper-case extension is accepted.
    fs::copy_file(kDejaVu / "DejaVuSansMono-Bold.ttf", fonts_ / "MONOBOLD.TTF");
    // Lies beside the configured font folder, not in it, so it can be reached by path but must not
    // be listed.
    fs::copy_file(kDejaVu / "DejaVuSansMono-BoldOblique.ttf", folder_ / "not-installed.ttf");
    std::string config = ReadFile(std::string(FixturesFolder()) + "/fonts/fonts.conf.in");
    // 10 and 11 are the lengths of the two placeholders. Only the first occurrence of each is
    // replaced, and a template without one makes replace throw.
    config.replace(config.find("@FONT_DIR@"), 10, fonts_.string());
    config.replace(config.find("@CACHE_DIR@"), 11, (folder_ / "cache").string());
    std::ofstream(folder_ / "fonts.conf") << config;
    env_["FONTCONFIG_FILE"] = (folder_ / "fonts.conf").string();
  }
  fs::path fonts_;
};

TEST_F(ZeltDlFontsTest, FontsListsEntryFileAndSize) {
  const ChildResult result = Run({"fonts"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // Three lines are a heading and the two installed fonts; a fourth would mean that a font from
  // elsewhere was picked up.
  ASSERT_EQ(lines.size(), 3u) << result.out;
  // Columns are parted by two or more blanks, as an entry such as "DejaVu Sans Mono Bold
  // (TrueType)" holds single ones.
  const std::regex row(R"((.+?) {2,}(\S+) {2,}(\d+))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[1], match, row)) << lines[1];
  EXPECT_EQ(match[1], "DejaVu Sans Mono Bold (TrueType)");
  EXPECT_EQ(match[2], "MONOBOLD.TTF");
  EXPECT_EQ(match[3], std::to_string(fs::file_size(fonts_ / "MONOBOLD.TTF")));
  ASSERT_TRUE(std::regex_match(lines[2], match, row)) << lines[2];
  EXPECT_EQ(match[1], "DejaVu Sans Mono Oblique (TrueType)");
  EXPECT_EQ(match[2], "mono-oblique.ttf");
}

TEST_F(ZeltDlFontsTest, FontSendsAnInstalledEntryOrAFileIntoItsSlot) {
  const std::string installed = ReadFile(fonts_ / "mono-oblique.ttf");
  const std::string loose = ReadFile(folder_ / "not-installed.ttf");
  // An entry is sent under its listed name. A file given by path is sent under the name of the
  // font inside it, not "not-installed", and slot "a" becomes 'A'.
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"font", "DejaVu Sans Mono Oblique (TrueType)", "--slot", "TB"},
       printer::FontFrame('B', "DejaVu Sans Mono Oblique (TrueType)", installed)},
      {{"font", (folder_ / "not-installed.ttf").string(), "--slot", "a"},
       printer::FontFrame('A', "DejaVu Sans Mono Bold Oblique (TrueType)", loose)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--port", "COM1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    std::string arrived;
    const ChildResult result = RunReading(args, c.expected.size(), arrived);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(arrived == c.expected)
        << arrived.size() << " bytes arrived, " << c.expected.size() << " expected";
  }

  // The name shares its beginning with both installed fonts, so a loose match would wrongly find
  // one.
  const ChildResult unknown = Run({"--port", "COM1", "font", "DejaVu Sans (TrueType)", "--slot", "TA"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("No installed font is listed as 'DejaVu Sans (TrueType)'"), std::string::npos)
      << unknown.err;
  EXPECT_EQ(Arrived(0), Bytes{});
}

TEST_F(ZeltDlFilesTest, TheVirtualPrinterVerifiesAFirmwareDownload) {
  const std::string link = (folder_ / "com1").string();
  test::SimProcess sim({"--link", link, "--json", "--jobs", "1"});
  // The link must be ready before zelt-dl starts, since the port is pointed at it below.
  ASSERT_TRUE(sim.WaitFor(true, "zelt-printer-sim: listening on " + link)) << sim.err;

  env_["ZELT_PORT_COM1"] = link;
  // Plain Run is enough here: the simulator reads the line, so the 70000 bytes are not held up.
  const ChildResult result = Run({"--port", "COM1", "firmware", File("image.bin", Pattern(70000))});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind("70000 Bytes  CRC=", 0), 0u) << result.out;

  // The simulator reports on its own time, so wait for a complete line before searching its
  // output.
  ASSERT_TRUE(sim.WaitFor(false, "\n")) << sim.out << sim.err;
  EXPECT_NE(sim.out.find("\"kind\":\"firmware\""), std::string::npos) << sim.out;
  EXPECT_NE(sim.out.find("\"crc_ok\":true"), std::string::npos) << sim.out;
  EXPECT_NE(sim.out.find("\"trailer_ok\":true"), std::string::npos) << sim.out;
}

}  // namespace
}  // namespace zelt::test
