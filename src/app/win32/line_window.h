// The production line's window on Windows (Win32 API); its Qt twin is qt/line_window.

#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/bench_run.h"
#include "app/core/bench_settings.h"
#include "app/core/bench_view.h"
#include "app/win32/bench_tile_control.h"
#include "app/win32/bench_tile_pane.h"
#include "app/win32/kept_focus.h"
#include "app/win32/list_cell_editor.h"
#include "line/printer_spec.h"
#include "port/settings.h"

namespace zelt::app::win32 {

// The production line: printers picked from the port list (or a printers file) with a
// label each, one of the main window's jobs or a recipe (with its retries), a bench
// (once) or a station (until stopped), a log folder, the dashboard, Start and Stop, and
// one tile per printer. Everything it shows comes from the
// window core (BenchView, bench_setup); the tiles are redrawn from the board's rows five
// times a second on the window's own timer, so the printers' workers never wait for it.
// Sizes are at 96 dpi, scaled to the window's monitor.
class LineWindow {
 public:
  using Systems = std::function<BenchSystem(const Settings&)>;

  // `closed` runs once the window is gone (the program ends when it was its only one).
  // `keptSettingsPath`: the settings file the window keeps its choice in (at Start and on
  // closing); empty: kept nowhere. `settings` carries the choice it last kept.
  LineWindow(HINSTANCE instance, Settings settings, Systems systems, std::function<void()> closed,
             std::string keptSettingsPath = {});
  ~LineWindow();  // stops a run and waits until every port is closed
  LineWindow(const LineWindow&) = delete;
  LineWindow& operator=(const LineWindow&) = delete;

  HWND Handle() const { return window_; }
  // Shows the window (again) and gives it the focus.
  void Show();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  HWND Add(const wchar_t* className, const std::string& text, DWORD style, int id = 0, DWORD exStyle = 0);
  void CreateControls();
  void UseDpi(int dpi);
  void Layout();
  int Scale(int pixels) const;

  void Command(int id, int code);
  LRESULT Notify(const NMHDR& header);
  void AddChosenPort();
  void AddPrinter(const PrinterSpec& spec);
  void RemovePrinter();
  // The printer's device in a box over its cell (Shift+F2, a double click): checked when
  // the box closes, refused with the reason when it cannot be a device.
  void EditDevice(int row);
  void DeviceEdited(int row, const std::optional<std::string>& typed);
  // What Start would say of the printers as they are now, after a label or device changed.
  void ShowPrintersProblem();
  void OpenPrintersFile();
  void SavePrintersFile();
  void ChooseFile();
  void ChooseLogDir();
  void JobChanged();
  // The main window's job chosen, or the one chosen last while "Recipe" is.
  WindowJob ChosenJob() const;
  // The job chooser's last entry: the steps of a recipe file instead of one job.
  bool RecipeChosen() const;
  BenchChoice Choice() const;
  void DashboardChanged();
  void ShowServing();
  // The kept choice into the controls; the values it could not read are shown.
  void ShowChoice(const KeptBenchChoice& kept);
  // Writes the choice into the settings file; why it could not, or empty.
  std::string KeepChoice() const;
  void Start();
  void Stop();
  void Tick();
  void ShowTiles();
  void PlaceTiles();
  void ShowSelected(int tile);
  void SetSetupEnabled(bool enabled);
  void ShowMessage(const std::string& text, bool problem);
  void Close();

  HINSTANCE instance_;
  const Settings settings_;
  const Systems systems_;
  std::function<void()> closed_;
  const std::string keptSettingsPath_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HFONT bigFont_ = nullptr;

  HWND printerBox_ = nullptr;
  HWND printerList_ = nullptr;
  HWND portChoice_ = nullptr;
  HWND addButton_ = nullptr;
  HWND removeButton_ = nullptr;
  HWND openButton_ = nullptr;
  HWND saveButton_ = nullptr;
  HWND jobBox_ = nullptr;
  HWND jobLabel_ = nullptr;
  HWND jobChoice_ = nullptr;
  HWND fileLabel_ = nullptr;
  HWND fileEdit_ = nullptr;
  HWND browseButton_ = nullptr;
  HWND slotLabel_ = nullptr;
  HWND slotChoice_ = nullptr;
  HWND chunkLabel_ = nullptr;
  HWND chunkChoice_ = nullptr;
  HWND retriesLabel_ = nullptr;
  HWND retriesEdit_ = nullptr;
  HWND retriesSpin_ = nullptr;
  HWND retryDelayLabel_ = nullptr;
  HWND retryDelayEdit_ = nullptr;
  HWND retryDelayUnit_ = nullptr;
  HWND logDirLabel_ = nullptr;
  HWND logDirEdit_ = nullptr;
  HWND logDirButton_ = nullptr;
  HWND recordBox_ = nullptr;
  HWND dashboardCheck_ = nullptr;
  HWND dashboardAddressLabel_ = nullptr;
  HWND dashboardAddressEdit_ = nullptr;
  HWND dashboardTokenLabel_ = nullptr;
  HWND dashboardTokenEdit_ = nullptr;  // never kept
  HWND servingLabel_ = nullptr;        // where the dashboard serves, and a token made for it
  HWND benchChoice_ = nullptr;
  HWND stationChoice_ = nullptr;
  HWND startButton_ = nullptr;
  HWND stopButton_ = nullptr;
  HWND messageLabel_ = nullptr;
  HWND totalsLabel_ = nullptr;
  HWND elapsedLabel_ = nullptr;
  HWND selectedLabel_ = nullptr;

  std::vector<std::string> portEntries_;       // the entry of each line of portChoice_
  WindowJob windowJob_ = WindowJob::Firmware;  // the main window's job chosen last
  // The job's file while the field shows the recipe, or the recipe while it shows the file.
  std::string otherFile_;
  bool recipeShown_ = false;
  std::vector<PrinterSpec> printers_;  // as the list shows them
  bool problemShown_ = false;          // the message is drawn in red
  std::unique_ptr<BenchRun> run_;
  BenchView view_{false};
  std::unique_ptr<ListCellEditor> deviceEditor_;
  std::unique_ptr<BenchTilePane> tilePane_;  // the tiles' parent, scrolled when they do not fit
  std::vector<std::unique_ptr<BenchTileControl>> tiles_;
  int selected_ = -1;  // the tile whose error is shown in full
  bool ticking_ = false;
  int tilesTop_;  // at 96 dpi: lower while the dashboard's address shows above the tiles
  KeptFocus keptFocus_;
};

}  // namespace zelt::app::win32
