/*
 * Holds the window-independent rules and wording for setting up and showing a line run, so they
 * need no user interface toolkit. Before a run, its functions turn ports and printers into text,
 * save the printers file, check typed devices and decide whether the choice can start. During and
 * after a run, they word the notes, the dashboard's address and the tile texts, and work out how
 * tiles fill a scrolling area. Nothing is kept between calls; layout results are passed back in
 * through TileRows.
 */
#include "app/core/bench_setup.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

#include "line/station.h"
#include "net/tcp_device.h"
#include "util/ascii_case.h"
#include "util/file_path.h"
#include "util/quoted_text.h"

namespace zelt::app {

std::string PortChoiceText(const ListedPortEntry& entry) {
  // Windows names the serial and parallel ports' devices after their entries.
  const std::string device = UpperCase(entry.device);
  // Both sides are upper-cased, so an entry "COM1" with the device "com1" or "\\.\com1" counts as
  // its own name and is shown once.
  const bool ownName = device == UpperCase(entry.entry) || device == "\\\\.\\" + UpperCase(entry.entry);
  if (entry.device.empty() || ownName) return entry.entry;
  return entry.entry + " \u2014 " + entry.device;
}

std::string NewPrinterLabel(const std::string& entry, const std::vector<PrinterSpec>& printers) {
  std::set<std::string> labels;
  for (const PrinterSpec& printer : printers) labels.insert(printer.label);
  std::string label = entry;
  // Numbering starts at 2 and takes the first gap: with COM1 and COM1-2 in use the result is
  // COM1-3. Labels are compared exactly, case included.
  for (int n = 2; labels.count(label) > 0; ++n) label = entry + "-" + std::to_string(n);
  return label;
}

std::string PrintersFileLine(const PrinterSpec& printer) {
  std::string line = WordText(printer.label) + ' ' + printer.entry;
  if (!printer.device.empty()) line += ' ' + WordText(printer.device);
  return line;
}

std::string PrintersFileText(const std::vector<PrinterSpec>& printers) {
  std::string text;
  for (const PrinterSpec& printer : printers) text += PrintersFileLine(printer) + '\n';
  return text;
}

std::string SavePrintersFile(const std::string& path, const std::vector<PrinterSpec>& printers) {
  // Cleared first so that an error left by an earlier call is not reported as the reason for this
  // one.
  errno = 0;
  std::ofstream out(FilePath(path), std::ios::binary);
  if (out) out << PrintersFileText(printers);
  // Closing flushes the buffer, so a write that fails only then, such as on a full disk, still
  // marks the stream as failed before success is returned.
  if (out) out.close();
  if (out) return {};
  // Copied at once, because building the message below may change errno.
  const int error = errno;
  std::string reason = "Cannot write \"" + path + "\"";
  if (error != 0) reason += ": " + std::generic_category().message(error);
  return reason;
}

DeviceEdit CheckDeviceEdit(const std::string& typed) {
  const auto first = typed.find_first_not_of(" \t");
  // Text of only blanks becomes an empty device. Otherwise a non-blank character exists, so the
  // search for the last one cannot fail.
  const std::string device = first == std::string::npos
                                 ? std::string()
                                 : typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
  // Only network devices are parsed; any other text is accepted as typed, since whether it opens
  // is not known here. A refused device is still returned beside its problem.
  if (IsTcpDevice(device)) {
    if (const TcpAddressParse parsed = ParseTcpDevice(device); !parsed.address) {
      return {device, "Device " + parsed.problem};
    }
  }
  return {device, {}};
}

BenchJobFields BenchJobFieldsOf(WindowJob job) {
  return {.file = BenchJobTakesFile(job) || BenchJobTakesFont(job),
          .font = BenchJobTakesFont(job),
          .slot = BenchJobTakesSlot(job),
          .chunk = job == WindowJob::Firmware};
}

std::string CheckBenchStart(const BenchChoice& choice, const Settings& settings, const BenchSystem& system) {
  // The cheaper check goes first, so ports are listed only for a station whose choice is otherwise
  // valid.
  if (std::string problem = CheckBenchChoice(choice, settings); !problem.empty()) return problem;
  // A station would wait for ever for a device that can never appear.
  if (choice.station) return UnusableStationDevice(choice.printers, settings, system.listPorts);
  return {};
}

std::string StoppingNote() { return "Stopping: every printer's job ends and its port closes"; }

std::string RunEndedNote(bool station) {
  return station ? "Station stopped; every port is closed" : "Run ended; every port is closed";
}

std::string RunEndedText(bool station, const std::vector<std::string>& recordProblems) {
  std::string text = RunEndedNote(station);
  for (const std::string& problem : recordProblems) text += "\n" + problem;
  return text;
}

std::string BenchServingText(const BenchServing& serving) {
  if (serving.urls.empty()) return {};
  const std::string& url = serving.urls.front();
  std::string text = "Dashboard: " + url;
  for (std::size_t i = 1; i < serving.urls.size(); ++i) text += ", " + serving.urls[i];
  // A token made for the run is printed, as the operator has no other way to learn it. One that
  // was supplied is only mentioned, which keeps it off the screen.
  if (serving.tokenMade) {
    text += "\nToken: " + serving.token + " (open " + url + "?token=" + serving.token + ")";
  } else if (!serving.token.empty()) {
    text += " (asks for the token given)";
  }
  return text;
}

std::string DashboardStoppedNote() { return "The dashboard stopped with the run"; }

std::string TileStateText(const BenchTile& tile) {
  if (!tile.step.empty()) return tile.step;
  // A detail equal to the state's word would show the same text twice, so it gives an empty line.
  if (tile.detail != tile.word) return tile.detail;
  return {};
}

std::string SelectedTileText(const BenchTile& tile) {
  return tile.label + " (" + tile.port + "): " + tile.detail +
         (tile.error.empty() ? std::string() : " \u2014 " + tile.error);
}

TileRgb TileBackgroundRgb(TileColour colour) {
  switch (colour) {
    case TileColour::Waiting: return {0xE0, 0xE0, 0xE0};
    case TileColour::Sending: return {0xBB, 0xDE, 0xFB};
    case TileColour::Done: return {0xA5, 0xD6, 0xA7};
    case TileColour::Failed: return {0xEF, 0x9A, 0x9A};
    case TileColour::Gone: return {0xFF, 0xE0, 0x82};
  }
  // Reached only by a value outside the enumeration. With no default case above, compilers can
  // warn when a new colour is left out.
  return {0xFF, 0xFF, 0xFF};
}

int TileColumns(int width, int tileWidth, int spacing) {
  if (tileWidth + spacing <= 0) return 1;
  // The last tile needs no spacing after it, so one spacing is added to the width before dividing:
  // width 320 with tiles of 100 and spacing 10 gives 330 / 110 = 3.
  return std::max(1, (width + spacing) / (tileWidth + spacing));
}

TileRows TileRowsIn(int width, int height, int count, int tileWidth, int tileHeight, int spacing) {
  TileRows layout;
  layout.columns = TileColumns(width, tileWidth, spacing);
  // Rounds up so that a partly filled row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
  layout.rows = (std::max(0, count) + layout.columns - 1) / layout.columns;
  if (tileHeight + spacing > 0) layout.shown = std::max(1, (height + spacing) / (tileHeight + spacing));
  return layout;
}

// With 5 rows and 3 shown the highest top row is 2, so asking for 4 gives 2. When every row fits,
// the top row is 0.
int TileRows::FirstRow(int wanted) const { return std::clamp(wanted, 0, std::max(0, rows - shown)); }

// With 3 columns, 2 rows shown and row 0 on top, index 7 lies in row 2, just below the view, so
// the top moves to 2 - 2 + 1 = 1. A tile already in view leaves the top where it was, apart from
// the clamp.
int TileRows::FirstRowShowing(int index, int first) const {
  const int row = index / columns;
  if (row < first) return FirstRow(row);
  if (row >= first + shown) return FirstRow(row - shown + 1);
  return FirstRow(first);
}

}  // namespace zelt::app
