/*
 * Checks the helpers behind a bench's setup: texts for ports, tiles and the dashboard, the
 * printers file, the fields open for each job, the check at Start and the layout of the tiles.
 * Most of them take plain values and return a result to compare. The printers file is written
 * inside a temporary folder, and the check at Start gets a fake port listing, so its result does
 * not depend on the machine's ports. Many texts are compared whole, so a change of wording must be
 * made here too.
 */
#include "app/core/bench_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_file.h"

namespace zelt::app {
namespace {

// A Windows device path with its prefix counts as the entry's own device whatever its case:
// \\.\com3 is COM3 and is not repeated, while \\.\COM13 is another port and is shown.
TEST(BenchSetup, PortChoicesNameTheDeviceUnlessItIsTheEntrysOwn) {
  const auto text = [](const char* entry, const char* device) {
    ListedPortEntry listed;
    listed.entry = entry;
    listed.device = device;
    return PortChoiceText(listed);
  };
  EXPECT_EQ(text("COM1", "/dev/ttyS0"), "COM1 \u2014 /dev/ttyS0");
  EXPECT_EQ(text("COM2", "tcp://127.0.0.1:9100"), "COM2 \u2014 tcp://127.0.0.1:9100");
  EXPECT_EQ(text("USB", ""), "USB");
  EXPECT_EQ(text("LPT1", "LPT1"), "LPT1");
  EXPECT_EQ(text("COM3", "\\\\.\\com3"), "COM3");
  EXPECT_EQ(text("COM3", "\\\\.\\COM13"), "COM3 \u2014 \\\\.\\COM13");
}

TEST(BenchSetup, NewLabelsAreTheEntryMadeUniqueWithANumber) {
  // COM1 and COM1-2 are both taken as labels, so the next free one is COM1-3. Numbers begin at 2,
  // as USB shows, and an entry whose name is free keeps it unchanged.
  const std::vector<PrinterSpec> printers = {
      {"COM1", "COM1", "", ""}, {"COM1-2", "COM1", "/dev/a", ""}, {"USB", "USB", "", ""}};
  EXPECT_EQ(NewPrinterLabel("COM1", printers), "COM1-3");
  EXPECT_EQ(NewPrinterLabel("USB", printers), "USB-2");
  EXPECT_EQ(NewPrinterLabel("COM2", printers), "COM2");
  EXPECT_EQ(NewPrinterLabel("LPT1", {}), "LPT1");
}

// What a window saves reads back as the same printers, labels and devices with blanks too.
TEST(BenchSetup, SavedPrintersReadBackAsTheSamePrinters) {
  const test::TempFolder folder;
  // Besides blanks, these hold characters that a line of words could lose: a '#', quotes,
  // backslashes and letters outside ASCII.
  const std::vector<PrinterSpec> printers = {
      {"bench-1", "COM1", "", ""},
      {"net", "COM2", "tcp://127.0.0.1:9100", ""},
      {"Ωμέγα", "USB", "", ""},
      {"left end #2", "COM3", "/dev/serial/by-id/usb-Label Printer", ""},
      {"say \"hi\"", "COM4", "C:\\dev\\x", ""}};
  const std::string path = (folder.path() / "bench.txt").string();
  ASSERT_EQ(SavePrintersFile(path, printers), "");
  const std::vector<PrinterSpec> read = ReadPrintersFile(path);
  // Stops here on a different count, since the loop below uses one index for both lists.
  ASSERT_EQ(read.size(), printers.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].label, printers[i].label);
    EXPECT_EQ(read[i].entry, printers[i].entry);
    EXPECT_EQ(read[i].device, printers[i].device);
  }
}

// A device typed into the table: trimmed, and a network address that cannot be one refused.
TEST(BenchSetup, ATypedDeviceIsTrimmedAndANetworkAddressChecked) {
  struct Case {
    const char* typed;
    const char* device;
    bool refused;
  };
  // A refused address still comes back trimmed, so the message can quote it. Port 99999 is above
  // the highest TCP port, 65535, and the scheme is recognised in capitals too.
  const Case cases[] = {
      {"  /dev/ttyUSB1 ", "/dev/ttyUSB1", false},
      {"", "", false},
      {"   ", "", false},
      {"\\\\.\\COM12", "\\\\.\\COM12", false},
      {"tcp://10.0.0.5:9100", "tcp://10.0.0.5:9100", false},
      {"tcp://10.0.0.5:99999", "tcp://10.0.0.5:99999", true},
      {"TCP://", "TCP://", true},
  };
  for (const Case& c : cases) {
    const DeviceEdit edit = CheckDeviceEdit(c.typed);
    EXPECT_EQ(edit.device, c.device) << c.typed;
    EXPECT_EQ(!edit.problem.empty(), c.refused) << c.typed << ": " << edit.problem;
    if (c.refused) EXPECT_NE(edit.problem.find(c.device), std::string::npos) << edit.problem;
  }
}

TEST(BenchSetup, AFileThatCannotBeWrittenSaysWhyWithTheSystemsReason) {
  const test::TempFolder folder;
  // The folder "missing" is never made, so the write must fail; saving does not create it.
  const std::string path = (folder.path() / "missing" / "bench.txt").string();
  const std::string reason = SavePrintersFile(path, {{"a", "COM1", "", ""}});
  EXPECT_NE(reason.find("Cannot write \"" + path + "\": "), std::string::npos) << reason;
  // The fixed text around the path takes 17 characters, 14 before it and 3 after, so a size above
  // the path's plus 18 means at least two characters of reason follow.
  EXPECT_GT(reason.size(), path.size() + 18) << "no reason after the path: " << reason;
}

TEST(BenchSetup, OnlyTheFieldsTheJobReadsAreOpen) {
  struct Case {
    WindowJob job;
    bool file, font, slot, chunk;
  };
  // A font is a separate matter from a file: FontTable opens the file and slot but not the font,
  // and TrueTypeFont opens all three. Of these jobs only Firmware opens the chunk size.
  const Case cases[] = {
      {WindowJob::Firmware, true, false, false, true},
      {WindowJob::DlFirmware, true, false, false, false},
      {WindowJob::TrueTypeFont, true, true, true, false},
      {WindowJob::FontTable, true, false, true, false},
      {WindowJob::RawFile, true, false, false, false},
      {WindowJob::InitializePrinter, false, false, false, false},
      {WindowJob::ChangeMode, false, false, false, false},
  };
  for (const Case& c : cases) {
    const BenchJobFields fields = BenchJobFieldsOf(c.job);
    EXPECT_EQ(fields.file, c.file) << BenchJobName(c.job);
    EXPECT_EQ(fields.font, c.font) << BenchJobName(c.job);
    EXPECT_EQ(fields.slot, c.slot) << BenchJobName(c.job);
    EXPECT_EQ(fields.chunk, c.chunk) << BenchJobName(c.job);
  }
}

// A station whose device can never appear (the listing calls it unusable: a folder)
// would wait for it for ever: refused at Start; a bench tries it and fails that printer.
TEST(BenchSetup, AStationOnADeviceThatCannotAppearIsRefusedAtStart) {
  BenchChoice choice;
  choice.printers = {{"a", "COM1", "/srv/bench", ""}};
  choice.job = WindowJob::InitializePrinter;
  BenchSystem system;
  system.listPorts = [](const Settings& settings) {
    ListedPortEntry entry;
    entry.entry = "COM1";
    // The settings passed in below are empty, so the check has to put the choice's own devices
    // into them before it lists the ports; without that, at() throws and the test fails.
    entry.device = settings.runDevices.at("COM1");
    entry.unusable = "a folder";
    return PortListing{{entry}, {}, {}};
  };
  EXPECT_EQ(CheckBenchStart(choice, Settings{}, system), "");
  choice.station = true;
  const std::string refused = CheckBenchStart(choice, Settings{}, system);
  EXPECT_NE(refused.find("/srv/bench, is a folder"), std::string::npos) << refused;
  // With no printers there is no COM1 device for the fake listing to look up, so the plain check
  // of the choice has to answer first.
  choice.printers.clear();
  EXPECT_EQ(CheckBenchStart(choice, Settings{}, system), "Add at least one printer");
}

// The detail is left out when it only repeats the word, a step takes the place of the detail, and
// an error is added to the selected tile's text. The same tile is changed as the test goes on, so
// each expectation builds on the fields set before it.
TEST(BenchSetup, TileTextsSayWhatTheWordDoesNot) {
  BenchTile tile;
  tile.label = "bench-3";
  tile.port = "COM3";
  tile.word = "failed";
  tile.detail = "failed";
  EXPECT_EQ(TileStateText(tile), "");
  EXPECT_EQ(SelectedTileText(tile), "bench-3 (COM3): failed");
  tile.error = "Open port failed";
  EXPECT_EQ(SelectedTileText(tile), "bench-3 (COM3): failed \u2014 Open port failed");
  // The error set above stays in place, yet the state text shows only the detail.
  tile.word = "sending";
  tile.detail = "opening";
  EXPECT_EQ(TileStateText(tile), "opening");
  tile.step = "step 2/3 font B";
  EXPECT_EQ(TileStateText(tile), "step 2/3 font B");
}

// Above the tiles: where the dashboard serves, and a token made for the run with the
// address that carries it; a token the operator gave is never shown back.
TEST(BenchSetup, ServingTextShowsOnlyATokenMadeForTheRun) {
  struct Case {
    BenchServing serving;
    std::string text;
  };
  // Several addresses are joined with commas, and the one that carries the token is built from the
  // first. Without an address the text is empty.
  const std::vector<Case> cases = {
      {{{"http://127.0.0.1:8080/"}, "", false}, "Dashboard: http://127.0.0.1:8080/"},
      {{{"http://127.0.0.1:8080/"}, "given-token-1", false},
       "Dashboard: http://127.0.0.1:8080/ (asks for the token given)"},
      {{{"http://10.0.0.5:8080/", "http://[fe80::1]:8080/"}, "made-token-2", true},
       "Dashboard: http://10.0.0.5:8080/, http://[fe80::1]:8080/\n"
       "Token: made-token-2 (open http://10.0.0.5:8080/?token=made-token-2)"},
      {{{}, "", false}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BenchServingText(c.serving), c.text);
}

TEST(BenchSetup, TheRunsEndSaysWhatItCouldNotRecord) {
  // With nothing to report the text is just the note; otherwise each problem follows on a line of
  // its own, in the order given.
  EXPECT_EQ(RunEndedText(false, {}), RunEndedNote(false));
  EXPECT_EQ(RunEndedText(true, {"Cannot append to \"a.log\"", "Cannot append to \"b.log\""}),
            RunEndedNote(true) + "\nCannot append to \"a.log\"\nCannot append to \"b.log\"");
}

// Two tiles of 180 with a gap of 4 need 180 + 4 + 180 = 364, so 363 still gives one column. A
// width of 0 gives one as well, never none.
TEST(BenchSetup, TilesSideBySide) {
  EXPECT_EQ(TileColumns(180, 180, 4), 1);
  EXPECT_EQ(TileColumns(363, 180, 4), 1);
  EXPECT_EQ(TileColumns(364, 180, 4), 2);
  EXPECT_EQ(TileColumns(0, 180, 4), 1);
}

// Rows that scroll: 48 tiles of 190 x 80 where five fit side by side and seven rows one
// above the other; a tile the focus moves to is brought into view with the least move.
TEST(BenchSetup, TileRowsScrollWholeRowsAndBringATileIntoView) {
  // Five columns take 5 * 190 + 4 * 4 = 966 of 980, and seven rows take 7 * 80 + 6 * 4 = 584 of
  // 590. 48 tiles in fives fill nine rows and part of a tenth.
  const TileRows rows = TileRowsIn(980, 590, 48, 190, 80, 4);
  EXPECT_EQ(rows.columns, 5);
  EXPECT_EQ(rows.rows, 10);
  EXPECT_EQ(rows.shown, 7);
  struct Case {
    const char* name;
    int result;
    int expected;
  };
  // The last first row is 10 - 7 = 3, which caps the request for 9. Tile 40 is in row 8, so the
  // least move that shows it starts at 8 - 7 + 1 = 2. Tile 24 is in row 4, inside rows 1 to 7.
  const Case cases[] = {
      {"above the first row", rows.FirstRow(-2), 0},
      {"below the last: the last rows fill the view", rows.FirstRow(9), 3},
      {"in range", rows.FirstRow(2), 2},
      {"tile 40 (row 8) from the top: its row the last shown", rows.FirstRowShowing(40, 0), 2},
      {"tile 0 from below: its row on top", rows.FirstRowShowing(0, 3), 0},
      {"a tile in view: nothing moves", rows.FirstRowShowing(24, 1), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;

  // 32 tiles fit: nothing scrolls. No tile, or no room for even one row: still one row shown.
  const TileRows all = TileRowsIn(980, 590, 32, 190, 80, 4);
  // 32 tiles in fives need seven rows, just what fits, so a request for row 3 comes back as 0.
  EXPECT_EQ(all.rows, 7);
  EXPECT_EQ(all.FirstRow(3), 0);
  EXPECT_EQ(TileRowsIn(980, 590, 0, 190, 80, 4).FirstRowShowing(0, 0), 0);
  // A height of 20 is less than one tile's 80, and the count shown is still 1.
  EXPECT_EQ(TileRowsIn(980, 20, 6, 190, 80, 4).shown, 1);
}

}  // namespace
}  // namespace zelt::app
