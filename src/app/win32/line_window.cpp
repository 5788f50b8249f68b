// The production line's window on Windows (Win32 API); its Qt twin is qt/line_window.

#include "app/win32/line_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "app/core/bench_setup.h"
#include "app/core/control_table.h"
#include "app/core/dpi_scaling.h"
#include "app/win32/folder_dialog.h"
#include "app/win32/line_window_ids.h"
#include "app/win32/message_pump.h"
#include "app/win32/wide_text.h"
#include "app/win32/win32_job_host.h"
#include "app/win32/window_setup.h"
#include "port/port_listing.h"
#include "recipe/recipe_steps.h"
#include "util/decimal_seconds.h"

namespace zelt::app::win32 {
namespace {

constexpr wchar_t kFace[] = L"Tahoma";
constexpr UINT_PTR kTickTimer = 1;
// Start divides a second by this for the timer period: 1000 / 5 gives a Tick every 200 ms.
constexpr int kTicksPerSecond = 5;

// At 96 dpi: the client area (fits a 1366 x 768 screen), the setup column on the left,
// the tiles right of it, the fonts.
constexpr int kClientWidth = 1280;
constexpr int kClientHeight = 660;
constexpr int kMargin = 8;
constexpr int kSetupWidth = 270;
// 8 + 270 + 12 = 290: the tiles, the totals and the selected tile's text all share this left edge.
constexpr int kTilesLeft = kMargin + kSetupWidth + 12;
constexpr int kTilesTop = 40;
constexpr int kTileWidth = 190;
constexpr int kTileSpacing = 4;
constexpr int kServingLineHeight = 16;  // the address; a token made for the run below it
constexpr int kSelectedHeight = 48;
constexpr int kFontHeight = 13;
constexpr int kBigFontHeight = 17;
// The height given to a combo box covers its opened list as well, so Layout passes this rather
// than the height of the closed field.
constexpr int kChooserListHeight = 200;

// The values are the list view's subitem numbers and also the indices into the texts in
// AddPrinter, so their order must match the headings in CreateControls.
enum Column { kLabelColumn, kEntryColumn, kDeviceColumn };

// Strips blanks and tabs at both ends only. For "  a b " the first kept character is at 2 and the
// last at 4, so 4 - 2 + 1 = 3 characters remain; a text of nothing but blanks becomes empty.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void AddComboEntry(HWND combo, const std::string& text) {
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

// Gives -1 (CB_ERR) when no entry is selected, so callers test the range or clamp the result
// before they index with it.
int ComboIndex(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

int LineHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  // The metrics are those of the font selected into the device context. The former font goes back
  // in before the context is released, so that the caller's font is not left selected there.
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight + metrics.tmExternalLeading;
}

// The text with the line breaks an edit control shows (CR LF).
std::string EditLines(const std::string& text) {
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// "5", "0.5": seconds as the settings file and the command line write them.
std::string SecondsText(double seconds) {
  // The stream's default format drops trailing zeros, so 5.0 becomes "5", where std::to_string
  // would give "5.000000".
  std::ostringstream text;
  text << seconds;
  return text.str();
}

// The number in the field, or -1 when there is none (the start check then refuses it).
int NumberIn(HWND edit) {
  const std::string text = Trimmed(WindowText(edit));
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field has to be used up: "12" gives 12, while "12x" stops before the x and gives -1.
  // An empty field is a conversion error and gives -1 too.
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// A file dialog's path, or nothing when it was cancelled.
std::optional<std::string> AskForFile(HWND owner, const std::string& filter, const std::string& title,
                                      const std::string& start, bool save) {
  const std::wstring filterText = OpenDialogFilter(filter);
  const std::wstring caption = Wide(title);
  // The dialog reads its starting name from this buffer and writes the chosen path into it. At
  // most 32767 characters of the start are copied, so the last place stays a terminating null.
  std::wstring file(32768, L'\0');
  const std::wstring initial = Wide(start);
  std::copy(initial.begin(), initial.begin() + std::min(initial.size(), file.size() - 1), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filterText.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = caption.c_str();
  // Saving asks before it overwrites an existing file; opening accepts only a file that exists.
  dialog.Flags =
      OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!chosen) return std::nullopt;
  // Cuts the buffer at the terminating null; otherwise the string would still be 32768 characters
  // long and the conversion would take in the nulls after the path.
  file.resize(wcslen(file.c_str()));
  return Narrow(file);
}

}  // namespace

// The order of the steps matters: the window, its controls, the tile pane and the device editor
// exist before UseDpi lays them out, and the kept choice is shown last because it fills those
// controls.
LineWindow::LineWindow(HINSTANCE instance, Settings settings, Systems systems, std::function<void()> closed,
                       std::string keptSettingsPath)
    : instance_(instance),
      settings_(std::move(settings)),
      systems_(std::move(systems)),
      closed_(std::move(closed)),
      keptSettingsPath_(std::move(keptSettingsPath)),
      tilesTop_(kTilesTop) {
  RegisterWindowClassOnce(instance, kLineWindowClass, ClassIcon::LargeAndSmall);
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kLineWindowClass, L"Production line", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr, nullptr,
                            instance, nullptr);
  if (!window_) throw std::runtime_error("The production line's window could not be created.");
  // Ties this object to the window handle, which is how WindowProc finds its way back to the
  // members.
  AttachWindow(window_, this, &LineWindow::WindowProc);
  CreateControls();
  // After every control, so that Tab reaches the tiles last.
  tilePane_ = std::make_unique<BenchTilePane>(instance_, window_);
  // The editor reports back through this callback, so a typed device ends in DeviceEdited, where
  // it is checked before it is stored.
  deviceEditor_ = std::make_unique<ListCellEditor>(
      printerList_,
      [this](int row, int, const std::optional<std::string>& typed) { DeviceEdited(row, typed); });
  // Sets dpi_, on which every Scale call below depends, and ends in Layout, which uses the tile
  // pane; it cannot move above the creation of either the controls or the pane.
  UseDpi(WindowDpi(window_));

  // The client area at the monitor's resolution, the frame around it, centred (its
  // corner kept on the screen).
  RECT outer{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  // Grows the wanted client area by the caption and borders. The left and top edges become
  // negative, so the size has to be taken as right minus left and bottom minus top.
  AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  POINT at = CentredOnScreen(width, height);
  at.x = std::max<LONG>(at.x, 0);
  at.y = std::max<LONG>(at.y, 0);
  // The window was created without WS_VISIBLE, so it is sized and placed while hidden; it appears
  // only with Show.
  SetWindowPos(window_, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  UseDialogKeys(window_);
  ShowChoice(ReadKeptBenchChoice(settings_));
}

// Works both after Close, when the handle is no longer a window and only the run, the tiles and
// the fonts are left to release, and when the object goes while its window still exists.
LineWindow::~LineWindow() {
  // Gone without being closed (the program ends with the main window): kept all the same.
  if (IsWindow(window_)) KeepChoice();
  run_.reset();  // stops the run and waits for every port to close
  tiles_.clear();
  // Sends WM_DESTROY at once, and its handler still uses members such as the tiles and closed_; so
  // the window goes here in the body, before the members are destroyed. KeepChoice came earlier
  // because it reads the controls.
  if (IsWindow(window_)) DestroyWindow(window_);
  // The fonts go last because the controls of a live window still refer to them.
  for (HFONT font : {font_, boldFont_, bigFont_}) DeleteObject(font);
}

int LineWindow::Scale(int pixels) const { return ScaledToDpi(pixels, dpi_); }

// Serves the first showing as well as bringing the window back: a minimised one is restored, and
// the list takes the focus only when no control of this window has it.
void LineWindow::Show() {
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
  if (!IsChild(window_, GetFocus())) SetFocus(printerList_);
}

// Creates a child with no position or size; Layout gives it its bounds later. For a child window
// the menu argument carries the control's id, which comes back in WM_COMMAND and WM_NOTIFY.
HWND LineWindow::Add(const wchar_t* className, const std::string& text, DWORD style, int id, DWORD exStyle) {
  HWND control =
      CreateWindowExW(exStyle, className, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                      window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  // The low four bits of a button's style hold its kind, and BS_PUSHBUTTON is 0 there. The mask
  // leaves out flags such as WS_TABSTOP, so that check boxes, radio buttons and group boxes are
  // told apart from push buttons.
  if (std::wstring_view(className) == L"BUTTON" && (style & 0x0F) == BS_PUSHBUTTON) PressOnReturn(control);
  return control;
}

// Created in the tab order: the printers, the job, Start and Stop; the tiles come last.
void LineWindow::CreateControls() {
  constexpr DWORD kTab = WS_TABSTOP;
  constexpr DWORD kList = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  printerBox_ = Add(L"BUTTON", "Prin&ters", BS_GROUPBOX);
  printerList_ =
      Add(WC_LISTVIEWW, "",
          kTab | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOSORTHEADER,
          kPrinterListId, WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(printerList_, LVS_EX_FULLROWSELECT);
  const char* const headings[] = {"Label", "Port", "Device"};
  for (int column = 0; column < 3; ++column) {
    // A local copy, because pszText is a pointer to writable text and cannot take the result of
    // c_str().
    std::wstring heading = Wide(headings[column]);
    LVCOLUMNW spec{};
    spec.mask = LVCF_TEXT | LVCF_WIDTH;
    spec.pszText = heading.data();
    // A provisional width; UseDpi sets the real ones once the resolution is known.
    spec.cx = 60;
    SendMessageW(printerList_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&spec));
  }
  portChoice_ = Add(L"COMBOBOX", "", kList, kPortChoiceId);
  for (const ListedPortEntry& entry : ListPorts(settings_).entries) {
    AddComboEntry(portChoice_, PortChoiceText(entry));
    // portEntries_ runs parallel to the combo box: entry i of one belongs to entry i of the other,
    // which AddChosenPort relies on. It holds because the box has no sorting style and nothing is
    // added to it later.
    portEntries_.push_back(entry.entry);
  }
  SendMessageW(portChoice_, CB_SETCURSEL, 0, 0);
  addButton_ = Add(L"BUTTON", "&Add", kTab | BS_PUSHBUTTON, kAddId);
  removeButton_ = Add(L"BUTTON", "&Remove", kTab | BS_PUSHBUTTON, kRemoveId);
  openButton_ = Add(L"BUTTON", "&Open...", kTab | BS_PUSHBUTTON, kOpenId);
  saveButton_ = Add(L"BUTTON", "Sa&ve...", kTab | BS_PUSHBUTTON, kSaveId);

  jobBox_ = Add(L"BUTTON", "Job", BS_GROUPBOX);
  jobLabel_ = Add(L"STATIC", "&Job:", SS_LEFT);
  jobChoice_ = Add(L"COMBOBOX", "", kList, kJobChoiceId);
  // Filled in the order of BenchJobs(), so a selected index is also an index into that list, and
  // the recipe's index equals the number of jobs. An entry put in between would break ChosenJob,
  // RecipeChosen and ShowChoice.
  for (const WindowJob job : BenchJobs()) AddComboEntry(jobChoice_, BenchJobName(job));
  AddComboEntry(jobChoice_, "Recipe");  // the last entry: a recipe's steps on every printer
  SendMessageW(jobChoice_, CB_SETCURSEL, 0, 0);
  fileLabel_ = Add(L"STATIC", "&File:", SS_LEFT);
  fileEdit_ = Add(L"EDIT", "", kTab | ES_AUTOHSCROLL, kFileEditId, WS_EX_CLIENTEDGE);
  browseButton_ = Add(L"BUTTON", "Bro&wse...", kTab | BS_PUSHBUTTON, kBrowseId);
  slotLabel_ = Add(L"STATIC", "S&lot:", SS_LEFT);
  slotChoice_ = Add(L"COMBOBOX", "", kList, kSlotChoiceId);
  for (const std::string& slot : MainWindowControl("cbDownloadTTFont").entries)
    AddComboEntry(slotChoice_, slot);
  SendMessageW(slotChoice_, CB_SETCURSEL, 0, 0);
  chunkLabel_ = Add(L"STATIC", "C&hunk size:", SS_LEFT);
  chunkChoice_ = Add(L"COMBOBOX", "", kList, kChunkChoiceId);
  const ControlSpec& sizes = MainWindowControl("Combo_size");
  for (const std::string& size : sizes.entries) AddComboEntry(chunkChoice_, size);
  SendMessageW(chunkChoice_, CB_SETCURSEL, static_cast<WPARAM>(sizes.selected), 0);
  // A recipe's steps that sent nothing are tried again, as `zelt-dl run --retries` does.
  retriesLabel_ = Add(L"STATIC", "Retr&ies:", SS_LEFT);
  retriesEdit_ = Add(L"EDIT", "0", kTab | ES_NUMBER, kRetriesId, WS_EX_CLIENTEDGE);
  retriesSpin_ = Add(UPDOWN_CLASSW, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS);
  // With UDS_SETBUDDYINT the arrows write their number into this field, and the range below bounds
  // what they can reach. A typed number is not bound by it, so Choice reads the field itself.
  SendMessageW(retriesSpin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(retriesEdit_), 0);
  SendMessageW(retriesSpin_, UDM_SETRANGE32, 0, recipe::kMaxRetries);
  retryDelayLabel_ = Add(L"STATIC", "dela&y:", SS_LEFT);
  retryDelayEdit_ = Add(L"EDIT", SecondsText(recipe::RecipeRetries{}.delaySeconds), kTab | ES_AUTOHSCROLL,
                        kRetryDelayId, WS_EX_CLIENTEDGE);
  retryDelayUnit_ = Add(L"STATIC", "s", SS_LEFT);
  // WS_GROUP opens the group in which the automatic radio buttons clear each other. The second
  // button has neither WS_GROUP nor a tab stop of its own: it belongs to this group and is reached
  // with the arrow keys.
  benchChoice_ = Add(L"BUTTON", "&Bench: each printer once", kTab | WS_GROUP | BS_AUTORADIOBUTTON, kBenchId);
  stationChoice_ = Add(L"BUTTON", "Statio&n: printer after printer", BS_AUTORADIOBUTTON, kStationId);
  SendMessageW(benchChoice_, BM_SETCHECK, BST_CHECKED, 0);

  // The logs and the dashboard: what the run records and serves besides the tiles.
  recordBox_ = Add(L"BUTTON", "Logs and dashboard", WS_GROUP | BS_GROUPBOX);  // ends the radio group
  logDirLabel_ = Add(L"STATIC", "Lo&g folder:", SS_LEFT);
  logDirEdit_ = Add(L"EDIT", "", kTab | ES_AUTOHSCROLL, kLogDirId, WS_EX_CLIENTEDGE);
  // "Browse" is the file's: every letter of it has an Alt key of its own here.
  logDirButton_ = Add(L"BUTTON", "&Choose...", kTab | BS_PUSHBUTTON, kLogDirChooseId);
  // A log per printer and summary.log, as --log-dir keeps them.
  SendMessageW(logDirEdit_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"none"));
  dashboardCheck_ = Add(L"BUTTON", "Also serve the &dashboard", kTab | BS_AUTOCHECKBOX, kDashboardId);
  dashboardAddressLabel_ = Add(L"STATIC", "Addr&ess:", SS_LEFT);
  // [HOST:]PORT as --dashboard takes it; off loopback a token is always asked for.
  dashboardAddressEdit_ = Add(L"EDIT", BenchDashboardChoice{}.address, kTab | ES_AUTOHSCROLL,
                              kDashboardAddressId, WS_EX_CLIENTEDGE);
  dashboardTokenLabel_ = Add(L"STATIC", "To&ken:", SS_LEFT);
  dashboardTokenEdit_ =
      Add(L"EDIT", "", kTab | ES_AUTOHSCROLL | ES_PASSWORD, kDashboardTokenId, WS_EX_CLIENTEDGE);
  SendMessageW(dashboardTokenEdit_, EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(L"optional; made off loopback"));

  startButton_ = Add(L"BUTTON", "&Start", kTab | WS_GROUP | BS_PUSHBUTTON, kStartId);
  stopButton_ = Add(L"BUTTON", "Sto&p", kTab | BS_PUSHBUTTON, kStopId);
  // The state between runs; SetSetupEnabled then keeps this button the opposite of the setup
  // controls.
  EnableWindow(stopButton_, FALSE);
  messageLabel_ = Add(L"STATIC", "", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kMessageId);

  totalsLabel_ = Add(L"STATIC", "", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kTotalsId);
  elapsedLabel_ = Add(L"STATIC", "", SS_RIGHT | SS_NOPREFIX, kElapsedId);
  selectedLabel_ = Add(L"STATIC", "", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kSelectedId);
  // Read-only text rather than a label: the operator copies the address and the token.
  servingLabel_ = Add(L"EDIT", "", ES_MULTILINE | ES_READONLY, kServingId);
  // Stays hidden until ShowServing finds that the run serves a dashboard.
  ShowWindow(servingLabel_, SW_HIDE);
}

// Makes the fonts anew for the resolution, hands them to every control and lays the window out
// again. It runs once from the constructor and again on each WM_DPICHANGED.
void LineWindow::UseDpi(int dpi) {
  dpi_ = dpi;
  for (HFONT font : {font_, boldFont_, bigFont_}) DeleteObject(font);
  font_ = CreateWindowFont(Scale(kFontHeight), kFace);
  boldFont_ = CreateWindowFont(Scale(kFontHeight), kFace, true);
  bigFont_ = CreateWindowFont(Scale(kBigFontHeight), kFace, true);
  // Walks the direct children only. That includes the tile pane but not the tiles, which are the
  // pane's children and get their fonts through SetFonts below. No redraw is asked for here, since
  // Layout invalidates the whole window at the end.
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  // After the loop, which gave these two labels the ordinary font like all the others.
  SendMessageW(totalsLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(bigFont_), FALSE);
  SendMessageW(elapsedLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(bigFont_), FALSE);
  for (auto& tile : tiles_) tile->SetFonts(font_, boldFont_);
  // Together 90 + 56 + 84 = 230 of the list's 254, which leaves 24 for its border and a vertical
  // scroll bar.
  const int columnWidths[] = {90, 56, 84};
  for (int column = 0; column < 3; ++column) {
    SendMessageW(printerList_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), Scale(columnWidths[column]));
  }
  Layout();
}

// Places everything from the current dpi_, client size and tilesTop_, so it has to run again
// whenever one of them changes. The setup column has fixed places; only the part to the right of
// it follows the window's size.
void LineWindow::Layout() {
  struct Place {
    HWND control;
    int left, top, width, height;
  };
  const int x = kMargin;
  // With the margin of 8, the labels start at 16 and the fields at 90. A field of kSetupWidth - 90
  // = 180 ends at 270, 8 short of the group box's right edge at 278.
  const int inner = x + 8;
  const int field = x + 82;
  const Place places[] = {
      {printerBox_, x, 4, kSetupWidth, 214},
      {printerList_, inner, 22, kSetupWidth - 16, 120},
      {portChoice_, inner, 149, 186, kChooserListHeight},
      {addButton_, inner + 192, 148, kSetupWidth - 16 - 192, 25},
      {removeButton_, inner, 180, 80, 25},
      {openButton_, inner + 87, 180, 80, 25},
      {saveButton_, inner + 174, 180, kSetupWidth - 16 - 174, 25},
      {jobBox_, x, 226, kSetupWidth, 184},
      {jobLabel_, inner, 248, 70, 16},
      {jobChoice_, field, 245, kSetupWidth - 90, kChooserListHeight},
      {fileLabel_, inner, 278, 70, 16},
      {fileEdit_, field, 274, kSetupWidth - 90 - 72, 23},
      {browseButton_, x + kSetupWidth - 8 - 68, 273, 68, 25},
      // The slot and the chunk size share a row: no job takes both.
      {slotLabel_, inner, 306, 34, 16},
      {slotChoice_, inner + 36, 302, 56, kChooserListHeight},
      {chunkLabel_, inner + 98, 306, 76, 16},
      {chunkChoice_, inner + 176, 302, kSetupWidth - 16 - 176, kChooserListHeight},
      {retriesLabel_, inner, 335, 70, 16},
      {retriesEdit_, field, 331, 56, 23},
      {retryDelayLabel_, field + 66, 335, 40, 16},
      {retryDelayEdit_, field + 106, 331, 50, 23},
      {retryDelayUnit_, field + 160, 335, 16, 16},
      {benchChoice_, inner, 358, kSetupWidth - 24, 20},
      {stationChoice_, inner, 380, kSetupWidth - 24, 20},
      {recordBox_, x, 418, kSetupWidth, 130},
      {logDirLabel_, inner, 440, 70, 16},
      {logDirEdit_, field, 436, kSetupWidth - 90 - 72, 23},
      {logDirButton_, x + kSetupWidth - 8 - 68, 435, 68, 25},
      {dashboardCheck_, inner, 464, kSetupWidth - 24, 20},
      {dashboardAddressLabel_, inner, 491, 70, 16},
      {dashboardAddressEdit_, field, 487, kSetupWidth - 90, 23},
      {dashboardTokenLabel_, inner, 517, 70, 16},
      {dashboardTokenEdit_, field, 513, kSetupWidth - 90, 23},
      {startButton_, x, 556, 130, 30},
      {stopButton_, x + kSetupWidth - 130, 556, 130, 30},
      {messageLabel_, x, 594, kSetupWidth, 62},
  };
  for (const Place& place : places) {
    // The table is in 96 dpi units, and scaling happens here alone; a value scaled in the table as
    // well would be scaled twice.
    MoveWindow(place.control, Scale(place.left), Scale(place.top), Scale(place.width), Scale(place.height),
               TRUE);
  }
  // The arrows stay on the right of their field, however the field was moved.
  SendMessageW(retriesSpin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(retriesEdit_), 0);
  // The bench takes the rest: totals on top, the tiles, the selected tile's error below.
  RECT client;
  GetClientRect(window_, &client);
  const int left = Scale(kTilesLeft);
  const int right = client.right - Scale(kMargin);
  // At 96 dpi and a client width of 1280, left is 290 and right is 1272, so the totals are 892
  // wide and end at 1182, 4 before the elapsed time at 1186. In a narrow window the width stops at
  // 0 instead of turning negative.
  MoveWindow(totalsLabel_, left, Scale(10), std::max(0, right - left - Scale(90)), Scale(24), TRUE);
  MoveWindow(elapsedLabel_, right - Scale(86), Scale(10), Scale(86), Scale(24), TRUE);
  // Fills exactly the gap between the fixed top and where the tiles start, so its height is 0
  // while nothing is served.
  MoveWindow(servingLabel_, left, Scale(kTilesTop), std::max(0, right - left), Scale(tilesTop_ - kTilesTop),
             TRUE);
  // With a client height of 660 it runs from 612 to 652, leaving the margin of 8 below it.
  MoveWindow(selectedLabel_, left, client.bottom - Scale(kSelectedHeight), std::max(0, right - left),
             Scale(kSelectedHeight - kMargin), TRUE);
  PlaceTiles();
  InvalidateRect(window_, nullptr, TRUE);
}

void LineWindow::PlaceTiles() {
  // Between the totals and the selected tile's text; the pane scrolls what does not fit.
  // It reaches the window's edge: a scroll bar takes the margin first, not a column.
  RECT client;
  GetClientRect(window_, &client);
  const int left = Scale(kTilesLeft);
  const int top = Scale(tilesTop_);
  const int right = static_cast<int>(client.right);
  // For a client height of 660 at 96 dpi this is 660 - 48 - 4 = 608, so the pane is 568 high when
  // its top is at 40.
  const int bottom = static_cast<int>(client.bottom) - Scale(kSelectedHeight) - Scale(kTileSpacing);
  MoveWindow(tilePane_->Handle(), left, top, std::max(0, right - left), std::max(0, bottom - top), TRUE);
  std::vector<HWND> tiles;
  // The handles go over in the order of tiles_, so a tile's place in the pane follows its index.
  for (const auto& tile : tiles_) tiles.push_back(tile->Handle());
  // The tile's height comes from the measured line of the current font and is therefore in device
  // pixels already; only the width and the spacing need scaling.
  tilePane_->Place(tiles, Scale(kTileWidth), BenchTileHeight(LineHeight(window_, font_)),
                   Scale(kTileSpacing));
}

void LineWindow::AddChosenPort() {
  const int index = ComboIndex(portChoice_);
  // An index of -1 means that nothing is selected, as happens when no ports were listed.
  if (index < 0 || index >= static_cast<int>(portEntries_.size())) return;
  const std::string& entry = portEntries_[static_cast<std::size_t>(index)];
  // The label is made with the present printers at hand; the device starts empty and can be filled
  // in with EditDevice.
  AddPrinter({NewPrinterLabel(entry, printers_), entry, "", ""});
}

// Appends to printers_ and to the list view together. Row i of the list is printers_[i]
// throughout, and each method that takes a row counts on it, so neither may change without the
// other.
void LineWindow::AddPrinter(const PrinterSpec& spec) {
  const int row = static_cast<int>(printers_.size());
  printers_.push_back(spec);
  // Replaces the origin that came with the spec by the row as the operator counts it: with two
  // printers already listed, row is 2 and the origin "row 3".
  printers_.back().origin = "row " + std::to_string(row + 1);
  const std::string texts[] = {spec.label, spec.entry, spec.device};
  std::wstring label = Wide(texts[kLabelColumn]);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = label.data();
  SendMessageW(printerList_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // The other columns are texts of an item that must exist already, so they are set after the
  // insertion, which carries the label only.
  for (int column : {kEntryColumn, kDeviceColumn}) {
    std::wstring text = Wide(texts[column]);
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = text.data();
    SendMessageW(printerList_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
  }
  // The list allows a single selection, so selecting the new row takes it from the former one.
  ListView_SetItemState(printerList_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(printerList_, row, FALSE);
}

void LineWindow::RemovePrinter() {
  const int row = ListView_GetNextItem(printerList_, -1, LVNI_SELECTED);
  // Nothing selected gives -1. The row is also held against printers_ before it is used to erase.
  if (row < 0 || row >= static_cast<int>(printers_.size())) return;
  printers_.erase(printers_.begin() + row);
  ListView_DeleteItem(printerList_, row);
  // The row that moved up is selected, or the new last one: removing row 2 of three gives min(2,
  // 1) = 1. Removing the only printer gives -1, and nothing is selected.
  const int next = std::min(row, static_cast<int>(printers_.size()) - 1);
  if (next >= 0)
    ListView_SetItemState(printerList_, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Only opens the editor over the cell; what was typed arrives later in DeviceEdited.
void LineWindow::EditDevice(int row) {
  if (row < 0 || row >= static_cast<int>(printers_.size())) return;
  deviceEditor_->Begin(row, kDeviceColumn, font_);
}

void LineWindow::DeviceEdited(int row, const std::optional<std::string>& typed) {
  // Without a typed text nothing changes. The row is tested again because it comes back from the
  // editor and is about to index printers_.
  if (!typed || row < 0 || row >= static_cast<int>(printers_.size())) return;
  const DeviceEdit edit = CheckDeviceEdit(*typed);
  if (!edit.problem.empty()) {
    ShowMessage(edit.problem, true);  // the device stays as it was
    return;
  }
  // Stores the device as CheckDeviceEdit returns it, not as typed, and shows the same text, so
  // that the list and printers_ agree.
  printers_[static_cast<std::size_t>(row)].device = edit.device;
  std::wstring text = Wide(edit.device);
  ListView_SetItemText(printerList_, row, kDeviceColumn, text.data());
  ShowPrintersProblem();
}

void LineWindow::ShowPrintersProblem() {
  const std::string problem = PrintersProblem(printers_, settings_);
  // An empty text clears the message line, so an edit that settles the last problem also removes
  // its message.
  ShowMessage(problem, !problem.empty());
}

void LineWindow::OpenPrintersFile() {
  const auto path =
      AskForFile(window_, "Printers files|*.txt|All files|*.*", "Open printers file", "", false);
  if (!path) return;
  try {
    // The printers are added to those already listed, which stay. The file is read before the
    // first AddPrinter, so when reading throws, the list is left as it was.
    for (const PrinterSpec& spec : ReadPrintersFile(*path)) AddPrinter(spec);
    ShowMessage("", false);
  } catch (const PrinterListError& error) {
    ShowMessage(error.what(), true);
  }
}

void LineWindow::SavePrintersFile() {
  const auto path = AskForFile(window_, "Printers files|*.txt|All files|*.*", "Save printers file", "", true);
  if (!path) return;
  // The app:: is needed: without it the name finds this method, which takes no arguments, rather
  // than the function that writes the file.
  ShowMessage(app::SavePrintersFile(*path, printers_), true);
}

void LineWindow::ChooseFile() {
  // The recipe is asked about first because ChosenJob still returns a main-window job while the
  // recipe entry is selected.
  const std::string filter = RecipeChosen()                       ? "Recipes|*.toml|All files|*.*"
                             : BenchJobFieldsOf(ChosenJob()).font ? "TrueType fonts|*.ttf|All files|*.*"
                                                                  : "All files|*.*";
  const auto path = AskForFile(window_, filter, "Choose the file to send", WindowText(fileEdit_), false);
  if (path) SetWindowTextW(fileEdit_, Wide(*path).c_str());
}

void LineWindow::ChooseLogDir() {
  const FolderChoice folder =
      AskForFolder(window_, "Choose the log folder", Trimmed(WindowText(logDirEdit_)));
  // The chosen path and the problem are looked at separately, so a cancelled choice leaves the
  // field alone and a problem is shown whether or not a folder was chosen.
  if (folder.chosen) SetWindowTextW(logDirEdit_, Wide(folder.path).c_str());
  if (!folder.problem.empty()) ShowMessage(folder.problem, true);
}

// On the recipe entry, or with nothing selected, this falls back to windowJob_, the job chosen
// last. That is how the job survives in the kept choice while a recipe is shown.
WindowJob LineWindow::ChosenJob() const {
  const int index = ComboIndex(jobChoice_);
  const auto& jobs = BenchJobs();
  return index >= 0 && index < static_cast<int>(jobs.size()) ? jobs[static_cast<std::size_t>(index)]
                                                             : windowJob_;
}

bool LineWindow::RecipeChosen() const {
  // The recipe follows the jobs: with five jobs at 0 to 4 its index would be 5.
  return ComboIndex(jobChoice_) == static_cast<int>(BenchJobs().size());
}

void LineWindow::JobChanged() {
  const bool recipe = RecipeChosen();
  // Swaps only when the kind really changes, so further calls, such as the one from
  // SetSetupEnabled, leave the texts alone. With "a.ttf" in the field and "r.toml" waiting,
  // choosing the recipe shows "r.toml" and keeps "a.ttf" in otherFile_.
  if (recipe != recipeShown_) {
    // The field holds the recipe or the job's file; the other waits for its turn.
    const std::string shown = WindowText(fileEdit_);
    SetWindowTextW(fileEdit_, Wide(otherFile_).c_str());
    otherFile_ = shown;
    recipeShown_ = recipe;
  }
  // Remembered for ChosenJob to fall back on once the recipe is selected.
  if (!recipe) windowJob_ = ChosenJob();
  BenchJobFields fields = recipe ? BenchJobFields{} : BenchJobFieldsOf(ChosenJob());
  // A recipe needs the file field too, though it is none of the jobs that BenchJobFieldsOf
  // describes.
  fields.file = fields.file || recipe;
  EnableWindow(fileEdit_, fields.file);
  EnableWindow(browseButton_, fields.file);
  SendMessageW(fileEdit_, EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(recipe        ? L"recipe (.toml)"
                                        : fields.font ? L"font name or .ttf file"
                                                      : L""));
  EnableWindow(slotChoice_, fields.slot);
  EnableWindow(chunkChoice_, fields.chunk);
  for (HWND control : {retriesEdit_, retriesSpin_, retryDelayEdit_}) EnableWindow(control, recipe);
}

// Reads the whole setup from the controls, so the window must still exist when Start or KeepChoice
// calls it. Nothing is judged here: numbers that cannot be read become values for CheckBenchStart
// to refuse.
BenchChoice LineWindow::Choice() const {
  BenchChoice choice;
  choice.printers = printers_;
  choice.job = ChosenJob();
  choice.runsRecipe = RecipeChosen();
  const std::string shown = Trimmed(WindowText(fileEdit_));
  const std::string other = Trimmed(otherFile_);
  // Both texts are handed over, each under its own name whichever is in the field, so that keeping
  // the choice loses neither.
  choice.recipe = choice.runsRecipe ? shown : other;
  choice.file = choice.runsRecipe ? other : shown;
  // No selection (-1) counts as slot 0.
  choice.slot = std::max(0, ComboIndex(slotChoice_));
  choice.chunkSize = std::atoi(WindowText(chunkChoice_).c_str());
  choice.station = Checked(stationChoice_);
  choice.retries.retries = NumberIn(retriesEdit_);
  // A delay that is no number is refused at Start, as one out of bounds is.
  choice.retries.delaySeconds =
      ParseDecimalSeconds(Trimmed(WindowText(retryDelayEdit_)), recipe::kMaxRetryDelaySeconds)
          .value_or(std::nan(""));
  choice.logDir = Trimmed(WindowText(logDirEdit_));
  choice.dashboard.serve = Checked(dashboardCheck_);
  choice.dashboard.address = Trimmed(WindowText(dashboardAddressEdit_));
  // Taken exactly as typed: blanks at its ends stay part of the token, unlike those around the
  // address.
  choice.dashboard.token = WindowText(dashboardTokenEdit_);
  return choice;
}

// The counterpart of Choice, for filling the window once at its creation: the printers are
// appended, so a second call would list them twice. The token field is not touched.
void LineWindow::ShowChoice(const KeptBenchChoice& kept) {
  const BenchChoice& choice = kept.choice;
  for (const PrinterSpec& printer : choice.printers) AddPrinter(printer);
  const auto& jobs = BenchJobs();
  const auto job = std::find(jobs.begin(), jobs.end(), choice.job);
  // A kept job that the list does not have becomes the first one. The index below agrees: with
  // five jobs, one not found is at distance 5, and 5 % 5 = 0, while one found at 3 stays 3.
  windowJob_ = job != jobs.end() ? choice.job : jobs.front();
  // The recipe is the entry after the main window's jobs.
  const auto index =
      choice.runsRecipe
          ? jobs.size()
          : static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, job - jobs.begin()) % jobs.size());
  SendMessageW(jobChoice_, CB_SETCURSEL, index, 0);
  // Set before the texts go in; otherwise JobChanged at the end would see a change of kind and
  // swap the two just placed.
  recipeShown_ = RecipeChosen();
  SetWindowTextW(fileEdit_, Wide(recipeShown_ ? choice.recipe : choice.file).c_str());
  otherFile_ = recipeShown_ ? choice.file : choice.recipe;
  SendMessageW(slotChoice_, CB_SETCURSEL, static_cast<WPARAM>(choice.slot), 0);
  const std::wstring chunk = std::to_wstring(choice.chunkSize);
  const LRESULT chunkIndex = SendMessageW(chunkChoice_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(chunk.c_str()));
  // A size that is not among the entries leaves the default selection from CreateControls in
  // place.
  if (chunkIndex != CB_ERR) SendMessageW(chunkChoice_, CB_SETCURSEL, static_cast<WPARAM>(chunkIndex), 0);
  // Setting a check by message does not clear the other button of the group as a click does, so
  // both are set.
  SendMessageW(benchChoice_, BM_SETCHECK, choice.station ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageW(stationChoice_, BM_SETCHECK, choice.station ? BST_CHECKED : BST_UNCHECKED, 0);
  SetWindowTextW(retriesEdit_, std::to_wstring(choice.retries.retries).c_str());
  SetWindowTextW(retryDelayEdit_, Wide(SecondsText(choice.retries.delaySeconds)).c_str());
  SetWindowTextW(logDirEdit_, Wide(choice.logDir).c_str());
  SendMessageW(dashboardCheck_, BM_SETCHECK, choice.dashboard.serve ? BST_CHECKED : BST_UNCHECKED, 0);
  SetWindowTextW(dashboardAddressEdit_, Wide(choice.dashboard.address).c_str());
  std::string problems;
  for (const std::string& problem : kept.problems) problems += (problems.empty() ? "" : "\n") + problem;
  ShowMessage(problems, true);
  // Selecting an entry or setting a check by message sends no notification of the kind Command
  // handles, so the fields that depend on them are enabled or disabled by calling both methods
  // here.
  JobChanged();
  DashboardChanged();
}

std::string LineWindow::KeepChoice() const {
  // Without a settings path nothing is written, and the empty result reads as no problem in Start.
  if (keptSettingsPath_.empty()) return {};
  return KeepBenchChoice(keptSettingsPath_, Choice());
}

void LineWindow::DashboardChanged() {
  // The check box itself is disabled during a run, which shuts the address and token even while it
  // is ticked. SetSetupEnabled must therefore switch the box before it calls this.
  const bool serve = Checked(dashboardCheck_) && IsWindowEnabled(dashboardCheck_);
  EnableWindow(dashboardAddressEdit_, serve);
  EnableWindow(dashboardTokenEdit_, serve);
}

// Needs a run in run_, so Start calls it only after storing the new one.
void LineWindow::ShowServing() {
  const std::optional<BenchServing> serving = run_->Serving();
  const std::string text = serving ? BenchServingText(*serving) : std::string();
  SetWindowTextW(servingLabel_, Wide(EditLines(text)).c_str());
  // SW_SHOWNA shows the field without activating it, so the focus does not move.
  ShowWindow(servingLabel_, serving ? SW_SHOWNA : SW_HIDE);
  // The tiles move down by the lines shown, no further: 32 still fit below one line.
  const auto lines = serving ? 1 + std::count(text.begin(), text.end(), '\n') : 0;
  // A text of two lines gives 40 + 2 * 16 + 4 = 76; with nothing served the tiles go back to 40.
  const int top = kTilesTop + static_cast<int>(lines) * kServingLineHeight + (lines > 0 ? 4 : 0);
  // Laying out moves every control, so it is done only when the number of lines has changed.
  if (top != tilesTop_) {
    tilesTop_ = top;
    Layout();
  }
}

void LineWindow::Start() {
  // run_ stays set after a run has ended, so it alone does not tell; ticking_ is what marks a run
  // still in progress.
  if (run_ && ticking_) return;
  const BenchChoice choice = Choice();
  BenchSystem system = systems_(settings_);
  if (const std::string problem = CheckBenchStart(choice, settings_, system); !problem.empty()) {
    ShowMessage(problem, true);
    return;
  }
  const std::string notKept = KeepChoice();
  // The former run is destroyed before the new one is made, and that waits for its ports to close,
  // so both can use the same ports.
  run_.reset();
  // Held locally until its Start succeeds. A refused run is destroyed on return, the setup stays
  // enabled and run_ is empty.
  auto run = std::make_unique<BenchRun>(choice, std::move(system));
  // What the run readies first (a recipe, the log folder, the dashboard) may refuse it
  // before any port opens.
  if (const std::string problem = run->Start(); !problem.empty()) {
    ShowMessage(problem, true);
    return;
  }
  ShowMessage(notKept, true);  // the run goes on without it
  SetWindowTextW(selectedLabel_, L"");
  // A new view and no selection, so that nothing from the former run shows among the new tiles.
  view_ = BenchView(choice.station);
  selected_ = -1;
  run_ = std::move(run);
  ShowServing();
  SetSetupEnabled(false);
  // After SetSetupEnabled, because Stop is enabled only there, and the Start button, which may
  // have had the focus, has just been disabled.
  SetFocus(stopButton_);
  // Fills the tiles and totals right away instead of 200 ms later at the first timer message.
  Tick();
  ticking_ = true;
  SetTimer(window_, kTickTimer, 1000 / kTicksPerSecond, nullptr);
}

// Only asks the run to stop and does not wait. The timer goes on, so the tiles keep changing until
// Tick sees the end and gives the setup back; the button is disabled meanwhile.
void LineWindow::Stop() {
  if (!run_) return;
  run_->Stop();
  EnableWindow(stopButton_, FALSE);
  ShowMessage(StoppingNote(), false);
}

void LineWindow::Tick() {
  if (!run_) return;
  // Brings view_ up to date from the run. Even when this reports the end, the tiles are shown once
  // more first, so that they display the final state.
  const bool ended = run_->UpdateView(view_);
  ShowTiles();
  if (!ended) return;
  KillTimer(window_, kTickTimer);
  ticking_ = false;
  // Where the focus was on a control about to be enabled again, Start takes it.
  const HWND focus = GetFocus();
  // The ids from kFirstTileId on belong to the tiles, as in Command. This is read before
  // SetSetupEnabled disables Stop, which may hold the focus; an operator looking at a tile keeps
  // it.
  const bool onTile = focus != nullptr && GetDlgCtrlID(focus) >= kFirstTileId;
  SetSetupEnabled(true);
  // Replaces the address but keeps the field and tilesTop_, so the tiles do not jump when the run
  // ends.
  if (run_->Serving()) SetWindowTextW(servingLabel_, Wide(DashboardStoppedNote()).c_str());
  const std::vector<std::string> lost = run_->RecordProblems();
  ShowMessage(RunEndedText(run_->Station(), lost), !lost.empty());
  if (!onTile) SetFocus(startButton_);
}

void LineWindow::ShowTiles() {
  const std::vector<BenchTile>& tiles = view_.Tiles();
  // Taken before the loops make the counts equal; tiles are placed again only when their number
  // has changed, not on every tick.
  const bool placed = tiles.size() == tiles_.size();
  while (tiles_.size() > tiles.size()) {
    // The selection goes when its tile does: with tile 4 selected and four tiles left, 4 >= 4
    // resets it to -1.
    if (selected_ >= static_cast<int>(tiles.size())) selected_ = -1;
    tiles_.pop_back();
  }
  while (tiles_.size() < tiles.size()) {
    auto tile = std::make_unique<BenchTileControl>(instance_, tilePane_->Handle(),
                                                   kFirstTileId + static_cast<int>(tiles_.size()));
    tile->SetFonts(font_, boldFont_);
    tiles_.push_back(std::move(tile));
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) tiles_[i]->SetTile(tiles[i]);
  if (!placed) PlaceTiles();
  const BenchTotals& totals = view_.Totals();
  // Written only when the text differs; setting it five times a second regardless would repaint
  // the label each time and could flicker.
  if (WindowText(totalsLabel_) != totals.text) SetWindowTextW(totalsLabel_, Wide(totals.text).c_str());
  if (WindowText(elapsedLabel_) != totals.elapsed)
    SetWindowTextW(elapsedLabel_, Wide(totals.elapsed).c_str());
  // The selected tile's text can change with any tick, so it is refreshed here; with -1 the label
  // stays as it is.
  ShowSelected(selected_);
}

void LineWindow::ShowSelected(int tile) {
  // Remembered even when out of range; the test below then leaves the shown text alone.
  selected_ = tile;
  if (tile < 0 || tile >= static_cast<int>(tiles_.size())) return;
  const std::string text = SelectedTileText(tiles_[static_cast<std::size_t>(tile)]->Tile());
  if (WindowText(selectedLabel_) != text) SetWindowTextW(selectedLabel_, Wide(text).c_str());
}

// Switches the window between setting up and running. Controls that depend on other choices are
// left to DashboardChanged and JobChanged, so enabling does not open a field that the chosen job
// has no use for.
void LineWindow::SetSetupEnabled(bool enabled) {
  for (HWND control :
       {printerList_, portChoice_, addButton_, removeButton_, openButton_, saveButton_, jobChoice_,
        logDirEdit_, logDirButton_, benchChoice_, stationChoice_, startButton_, dashboardCheck_}) {
    EnableWindow(control, enabled);
  }
  // After the loop, since it looks at whether the dashboard check box is enabled.
  DashboardChanged();
  if (enabled) {
    JobChanged();
  } else {
    for (HWND control :
         {fileEdit_, browseButton_, slotChoice_, chunkChoice_, retriesEdit_, retriesSpin_, retryDelayEdit_}) {
      EnableWindow(control, FALSE);
    }
  }
  EnableWindow(stopButton_, !enabled);
}

void LineWindow::ShowMessage(const std::string& text, bool problem) {
  problemShown_ = problem;
  SetWindowTextW(messageLabel_, Wide(text).c_str());
  // The colour is chosen while the label is painted, in WM_CTLCOLORSTATIC, from problemShown_; the
  // repaint makes a changed flag visible.
  InvalidateRect(messageLabel_, nullptr, TRUE);
}

void LineWindow::Close() {
  // A window that goes has nowhere left to say the settings could not be written.
  KeepChoice();
  // Closing ends the run as Stop does; the window goes once every port is closed.
  KillTimer(window_, kTickTimer);
  if (run_) {
    run_->Stop();
    // Stop only asks; the window must not go before this returns. With no run in progress or ended
    // there is nothing to wait for.
    run_->Wait();
  }
  DestroyWindow(window_);
}

void LineWindow::Command(int id, int code) {
  // Tested first: the tiles have an open-ended range of ids, so every other control's id has to
  // stay below kFirstTileId.
  if (id >= kFirstTileId) {
    if (code == BenchTileControl::kSelected) ShowSelected(id - kFirstTileId);
    return;
  }
  if (id == kJobChoiceId && code == CBN_SELCHANGE) {
    JobChanged();
    return;
  }
  if (id == kDashboardId && code == BN_CLICKED) {
    DashboardChanged();
    return;
  }
  // Drops the other notifications of edits and combo boxes, whose codes are not 0. BN_CLICKED is
  // 0, which is also the code Return's IDOK carries.
  if (code != BN_CLICKED) return;
  switch (id) {
    case kAddId: AddChosenPort(); break;
    case kRemoveId: RemovePrinter(); break;
    case kOpenId: OpenPrintersFile(); break;
    case kSaveId: SavePrintersFile(); break;
    case kBrowseId: ChooseFile(); break;
    case kLogDirChooseId: ChooseLogDir(); break;
    case kStartId: Start(); break;
    case IDOK:
      // Return in the file field starts, as a default button would; elsewhere (the list,
      // a tile) it does nothing.
      if (GetFocus() == fileEdit_) Start();
      break;
    case kStopId: Stop(); break;
    default: break;
  }
}

LRESULT LineWindow::Notify(const NMHDR& header) {
  // Other senders, such as the arrows of the retries field, get 0, the neutral answer.
  if (header.idFrom != kPrinterListId) return 0;
  switch (header.code) {
    case LVN_KEYDOWN: {
      // F2 edits the label in place, Shift+F2 the device; Delete removes the printer.
      const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
      // The focused row is the one F2 edits, while RemovePrinter goes by the selected row.
      const int row = ListView_GetNextItem(printerList_, -1, LVNI_FOCUSED);
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (key.wVKey == VK_F2 && row >= 0) {
        if (shift) EditDevice(row);
        else ListView_EditLabel(printerList_, row);
      }
      if (key.wVKey == VK_DELETE) RemovePrinter();
      return 0;
    }
    case NM_DBLCLK: {
      // A double click on a device edits it (a click on a selected label edits the label).
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction;
      // A plain hit test would report the row only; the subitem test also gives the column under
      // the pointer. It returns -1 outside the rows.
      if (ListView_SubItemHitTest(printerList_, &hit) >= 0 && hit.iSubItem == kDeviceColumn)
        EditDevice(hit.iItem);
      return 0;
    }
    case LVN_ENDLABELEDITW: {
      const auto& edit = reinterpret_cast<const NMLVDISPINFOW&>(header);
      if (edit.item.pszText == nullptr) return FALSE;  // cancelled
      const std::string label = Trimmed(Narrow(edit.item.pszText));
      const int row = edit.item.iItem;
      // A label of blanks only is refused, and the old one stays in both the list and printers_.
      if (label.empty() || row < 0 || row >= static_cast<int>(printers_.size())) return FALSE;
      printers_[static_cast<std::size_t>(row)].label = label;
      std::wstring text = Wide(label);
      ListView_SetItemText(printerList_, row, kLabelColumn, text.data());
      // A new label can create a conflict or settle one, so the whole list is checked again.
      ShowPrintersProblem();
      return FALSE;  // the text is set above, trimmed
    }
    default: return 0;
  }
}

LRESULT CALLBACK LineWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowSelf<LineWindow>(window);
  // Messages for a window without an attached object get the default handling, since there are no
  // members to work with.
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT LineWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
      if (wParam == kTickTimer) Tick();
      return 0;
    case WM_SIZE:
      // A minimised window has no client area to lay out for, and restoring it sends WM_SIZE
      // again.
      if (wParam != SIZE_MINIMIZED) Layout();
      return 0;
    // Read-only and disabled edit fields ask for their colours with this message too, not just
    // labels, so the address of the dashboard also gets the dialog's background.
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const bool problem = problemShown_ && reinterpret_cast<HWND>(lParam) == messageLabel_;
      SetTextColor(dc, problem ? RGB(0xB0, 0x00, 0x20) : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // A system brush, owned by Windows: it is created and deleted by nobody here, unlike one
      // from CreateSolidBrush.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      // Takes the rectangle Windows proposes for the new monitor. The resize may lay out at the
      // old dpi_ through WM_SIZE; UseDpi follows and lays out again with the new fonts and sizes.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      UseDpi(HIWORD(wParam));
      return 0;
    }
    case WM_ACTIVATE:
      // The high word tells whether the window is minimised. During a run the printer list is
      // disabled and could not take the focus, so Stop is the fallback then.
      keptFocus_.Activated(window_, LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0,
                           IsWindowEnabled(printerList_) ? printerList_ : stopButton_);
      return 0;
    case WM_MOUSEWHEEL: {
      // Where the wheel goes to the window under the focus, it still scrolls the tiles it
      // is over.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT pane;
      GetWindowRect(tilePane_->Handle(), &pane);
      // Both the pointer and the pane's rectangle are in screen coordinates, so they compare
      // without conversion. The signed macros matter on a monitor left of or above the main one,
      // where coordinates are negative.
      if (PtInRect(&pane, at)) return SendMessageW(tilePane_->Handle(), message, wParam, lParam);
      return DefWindowProcW(window_, message, wParam, lParam);
    }
    case WM_NEXTDLGCTL: {
      // The dialog keys send this for a label's Alt+letter: the focus to the label, then on
      // to the control after it (what a dialog's own procedure does).
      const HWND target = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam)
                                              : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
      // With a low word other than 0, wParam is the control itself; otherwise it gives the
      // direction, where nonzero means the previous tab stop.
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_CLOSE: Close(); return 0;
    case WM_DESTROY:
      // Close has stopped the timer already, but the destructor's DestroyWindow arrives here
      // without it.
      KillTimer(window_, kTickTimer);
      tiles_.clear();  // the children go now, before their handles can be reused
      ForgetDialogKeys(window_);
      // Called last, once the tiles and the dialog keys are released. It runs for every way the
      // window can go, by Close as well as by the destructor.
      if (closed_) closed_();
      return 0;
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

}  // namespace zelt::app::win32
