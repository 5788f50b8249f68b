#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/bench_run.h"
#include "app/core/bench_view.h"
#include "line/printer_spec.h"
#include "port/port_listing.h"
#include "port/settings.h"

namespace zelt::app {

// What the production line's windows share beyond the tiles: the texts of their
// choosers, the rules for a new printer's label, the printers file they save, which of
// the job's fields apply, the start check and the notes under Start and Stop.

// "COM1 — tcp://10.0.0.5:9100": the entry with the device it opens now, as the settings
// file and the environment set it; the entry alone when it has none or its own name
// ("COM1", "\\.\COM1").
std::string PortChoiceText(const ListedPortEntry& entry);

// The entry's name as a new printer's label, made unique among `printers` with a number
// ("COM1", "COM1-2", ...).
std::string NewPrinterLabel(const std::string& entry, const std::vector<PrinterSpec>& printers);

// The printer as a line of a printers file, "LABEL ENTRY [DEVICE]", a label or device with
// a space (or a '#') in quotes; and the printers as a printers file, a line each.
std::string PrintersFileLine(const PrinterSpec& printer);
std::string PrintersFileText(const std::vector<PrinterSpec>& printers);
// Writes them to `path`; the reason with the system's text when it cannot, else empty.
std::string SavePrintersFile(const std::string& path, const std::vector<PrinterSpec>& printers);

// A device typed into the printers' table, trimmed (empty: the entry's own device), or
// why a printer cannot take it: a network address that does not parse.
struct DeviceEdit {
  std::string device;
  std::string problem;
};
DeviceEdit CheckDeviceEdit(const std::string& typed);

// Which of the job's fields the chosen job reads; the others are disabled.
struct BenchJobFields {
  bool file = false;   // the file, or the font (a name or a .ttf file)
  bool font = false;   // the file field takes a font
  bool slot = false;   // the font or table slot
  bool chunk = false;  // the firmware's chunk size
};
BenchJobFields BenchJobFieldsOf(WindowJob job);

// Why this choice cannot start (CheckBenchChoice, and a station's device that can never
// appear), or empty when it can.
std::string CheckBenchStart(const BenchChoice& choice, const Settings& settings, const BenchSystem& system);

// The notes under Start and Stop.
std::string StoppingNote();
std::string RunEndedNote(bool station);
// The note at the run's end with what the run could not record, a line each.
std::string RunEndedText(bool station, const std::vector<std::string>& recordProblems);

// Where the run's dashboard serves, shown above the tiles: "Dashboard: URL, URL", and a
// token made for the run with the address that carries it (the operator hands it on).
std::string BenchServingText(const BenchServing& serving);
std::string DashboardStoppedNote();

// The tile's second line beside its port: the step, or the state where it says more
// than the word ("opening", "stopped"); empty when there is neither.
std::string TileStateText(const BenchTile& tile);
// The selected tile in full: "bench-3 (COM3): failed — Open port failed".
std::string SelectedTileText(const BenchTile& tile);

// A tile's background, the same in both windows.
struct TileRgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
TileRgb TileBackgroundRgb(TileColour colour);

// How many tiles of `tileWidth` fit side by side in `width` with `spacing` between them
// (at least one).
int TileColumns(int width, int tileWidth, int spacing);

// Tiles in rows that scroll a whole row at a time, where a window has fewer rows' room
// than tiles: how many side by side, how many rows, how many rows show whole (at least one).
struct TileRows {
  int columns = 1;
  int rows = 0;
  int shown = 1;

  // The row on top when `wanted` is asked for, kept so that no room is left below the last.
  int FirstRow(int wanted) const;
  // The row on top, moved the least from `first`, that shows the tile at `index` whole.
  int FirstRowShowing(int index, int first) const;
};
TileRows TileRowsIn(int width, int height, int count, int tileWidth, int tileHeight, int spacing);

}  // namespace zelt::app
