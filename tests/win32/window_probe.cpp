// Reads the running window back the way a person sees it, from outside its process,
// for the Wine checks of zelt-download-tool.exe:
//   zelt_window_probe COMMAND [ARG] [COMMAND [ARG]...], the commands in turn:
//   layout          every control of the table: class, caption, bounds, visibility and
//                   list entries; the outer size and place
//   expect-state S  waits until "client_height=.. Button2=.. Button8=.. Button9=..
//                   focus=.." contains S
//   press NAME      presses a button of the main window
//   select NAME N   selects entry N of a list of the main window
//   open-file PATH  answers the open dialog with PATH
//   message-box     prints the next message box "caption|text" and closes it
//   wait-status S   waits until the status line contains S
//   fonts           prints the size and controls of "Select Font" and its rows
//   choose-font ROW selects ROW in "Select Font", prints the preview, presses OK
//   font-dialog     waits for "Select Font"; prints its owner's class and which row
//                   and control are current, touches nothing
//   double-click ROW double-clicks ROW of "Select Font"'s list
//   await-hidden    waits until "Select Font" is hidden
//   await-box       waits for the next message box and prints "caption|text", leaving it
//   switch-away W   activates a window of its own, then W (main or font) again: what
//                   Alt+Tab away and back does (without a window manager there is none)
//   countdown       the progress window of a DL-mode download: place, bar colour, how
//                   long it shows
//   line-state S    waits up to 60 s until the production line's state line
//                   "totals='..' message='..' tiles=[label: word; ..] focus=.." contains S
//   line-layout     the production line's outer size and each tile's bounds
//   line-serving    waits up to 60 s until the production line shows where its
//                   dashboard serves; prints that text
//   line-choice     the production line's setup as its fields show it: "printers=[LABEL
//                   ENTRY; ..] job='..' file='..' retries=.. delay=.. log='..' dashboard=0|1
//                   address='..' token_length=.."
//   line-match R    waits up to 180 s until that state line matches the regular
//                   expression R (ECMAScript); prints the last one
//   line-tiles      clicks each tile in turn, as an operator picks one, and prints what
//                   the window then shows of it in full: "label (port): state — error"
// Exits non-zero on a mismatch or a window that does not come within 30 seconds.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/core/control_table.h"
#include "app/core/font_dialog_table.h"
#include "app/win32/line_window_ids.h"

namespace {

using zelt::app::Bounds;
using zelt::app::ControlKind;
using zelt::app::ControlSpec;

constexpr int kFirstControlId = 100;
constexpr int kWaitMs = 30000;  // a loaded machine starts Wine programs slowly

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                      nullptr);
  return text;
}

std::wstring WideOf(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Text(HWND window) {
  wchar_t buffer[1024] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                      nullptr);
  return Narrow(buffer);
}

std::string ClassOf(HWND window) {
  wchar_t buffer[256] = {};
  GetClassNameW(window, buffer, 256);
  return Narrow(buffer);
}

template <typename Find>
HWND WaitFor(Find find) {
  for (int waited = 0; waited < kWaitMs; waited += 50) {
    if (HWND found = find()) return found;
    Sleep(50);
  }
  return nullptr;
}

// The main window once it shows (its controls are made before it is shown).
HWND MainWindow() {
  return WaitFor([] {
    HWND main = FindWindowW(L"TForm1", L"ZELT Download Tool ");
    return main && IsWindowVisible(main) ? main : nullptr;
  });
}

HWND FontDialog() {
  return WaitFor([] {
    HWND dialog = FindWindowW(L"TForm2", L"Select Font");
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
  });
}

// The next standard dialog (#32770) of the program: a message box or the open dialog.
HWND StandardDialog(const wchar_t* caption = nullptr) {
  return WaitFor([caption] {
    HWND dialog = FindWindowW(L"#32770", caption);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
  });
}

Bounds ClientBounds(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

std::string Describe(const Bounds& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.width) + "x" +
         std::to_string(b.height);
}

const char* ExpectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return "Button";
    case ControlKind::ComboBox: return "ComboBox";
    case ControlKind::Memo: return "Edit";
    case ControlKind::Label: return "Static";
    case ControlKind::StatusBar: return "msctls_statusbar32";
  }
  return "";
}

// Common controls answer text requests only with memory of their own process.
class RemoteMemory {
 public:
  explicit RemoteMemory(HWND control) {
    DWORD pid = 0;
    GetWindowThreadProcessId(control, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    memory_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, kSize, MEM_COMMIT, PAGE_READWRITE));
  }
  ~RemoteMemory() {
    VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
    CloseHandle(process_);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  char* At(std::size_t offset) const { return memory_ + offset; }
  void Write(std::size_t offset, const void* data, std::size_t size) {
    WriteProcessMemory(process_, memory_ + offset, data, size, nullptr);
  }
  void Read(std::size_t offset, void* data, std::size_t size) {
    ReadProcessMemory(process_, memory_ + offset, data, size, nullptr);
  }
  std::string ReadText(std::size_t offset) {
    wchar_t text[1024] = {};
    ReadProcessMemory(process_, memory_ + offset, text, sizeof text - sizeof(wchar_t), nullptr);
    return Narrow(text);
  }

 private:
  static constexpr std::size_t kSize = 8192;
  HANDLE process_ = nullptr;
  char* memory_ = nullptr;
};

class RemoteListView {
 public:
  explicit RemoteListView(HWND list) : list_(list), remote_(list) {}
  int Rows() const { return static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }
  std::string Cell(int row, int column) {
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = 1024;
    item.pszText = reinterpret_cast<wchar_t*>(remote_.At(sizeof(LVITEMW)));
    remote_.Write(0, &item, sizeof item);
    SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote_.At(0)));
    return remote_.ReadText(sizeof(LVITEMW));
  }
  int CurrentRow() const {
    return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  }
  // The row's rectangle in the list's client area.
  RECT RowRect(int row) {
    RECT rect{LVIR_LABEL, 0, 0, 0};
    remote_.Write(0, &rect, sizeof rect);
    SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote_.At(0)));
    remote_.Read(0, &rect, sizeof rect);
    return rect;
  }
  void Select(int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    remote_.Write(0, &item, sizeof item);
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote_.At(0)));
  }

 private:
  HWND list_;
  RemoteMemory remote_;
};

// The status bar's one line (its simple text).
std::string StatusLine(HWND bar) {
  RemoteMemory remote(bar);
  SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote.At(0)));
  return remote.ReadText(0);
}

HWND MainControl(HWND main, const std::string& name) {
  const auto& table = zelt::app::MainWindowControls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return GetDlgItem(main, kFirstControlId + static_cast<int>(i));
  }
  return nullptr;
}

int failures = 0;
void Check(bool ok, const std::string& what, const std::string& detail = "") {
  if (!ok) ++failures;
  std::printf("%s %s%s%s\n", ok ? "ok" : "MISMATCH", what.c_str(), detail.empty() ? "" : ": ",
              detail.c_str());
}

int Layout() {
  const HWND main = MainWindow();
  if (!main) return std::printf("no main window\n"), 1;
  RECT outer;
  GetWindowRect(main, &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  Check(width == zelt::app::kMainOuterWidth && height == zelt::app::kMainOuterHeight, "outer size 400x260",
        std::to_string(width) + "x" + std::to_string(height));
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  Check(std::abs(outer.left - (screenWidth - width) / 2) <= 1 &&
            std::abs(outer.top - (screenHeight - height) / 2) <= 1,
        "centred on the desktop", std::to_string(outer.left) + "," + std::to_string(outer.top));
  Check(Text(main) == "ZELT Download Tool ", "caption with its trailing blank", "'" + Text(main) + "'");
  const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
  Check((style & WS_THICKFRAME) && (style & WS_MINIMIZEBOX) && (style & WS_MAXIMIZEBOX) &&
            !(style & (WS_HSCROLL | WS_VSCROLL)),
        "resizable, minimise and maximise, no scroll bars");

  RECT client;
  GetClientRect(main, &client);
  const auto& table = zelt::app::MainWindowControls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ControlSpec& spec = table[i];
    const HWND control = GetDlgItem(main, kFirstControlId + static_cast<int>(i));
    if (!control) {
      Check(false, spec.name, "missing");
      continue;
    }
    Check(ClassOf(control) == ExpectedClass(spec.kind), spec.name + " class", ClassOf(control));
    const std::string caption = spec.kind == ControlKind::StatusBar ? StatusLine(control) : Text(control);
    Check(caption == spec.caption, spec.name + " caption", "'" + caption + "'");
    Bounds expected = spec.bounds;
    if (spec.kind == ControlKind::StatusBar)
      expected = {0, client.bottom - spec.bounds.height, client.right, spec.bounds.height};
    Bounds actual = ClientBounds(control);
    // A label may grow to the right to fit its caption in a wider substitute face.
    if (spec.kind == ControlKind::Label && actual.width >= expected.width) actual.width = expected.width;
    Check(actual == expected, spec.name + " bounds " + Describe(expected), Describe(actual));
    Check((IsWindowVisible(control) != FALSE) == spec.visibleAtStart, spec.name + " visibility");
    if (spec.kind == ControlKind::ComboBox) {
      const auto count = SendMessageW(control, CB_GETCOUNT, 0, 0);
      const auto selected = SendMessageW(control, CB_GETCURSEL, 0, 0);
      Check(count == static_cast<LRESULT>(spec.entries.size()) && selected == spec.selected,
            spec.name + " entries", std::to_string(count) + " entries, selected " + std::to_string(selected));
    }
  }
  return failures == 0 ? 0 : 1;
}

// "client_height=240 Button2=0 Button8=0 Button9=1 focus=Button1"
std::string StateLine(HWND main) {
  RECT client;
  GetClientRect(main, &client);
  std::string line = "client_height=" + std::to_string(client.bottom);
  const auto& table = zelt::app::MainWindowControls();
  for (const char* name : {"Button2", "Button8", "Button9"}) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].name != name) continue;
      line += std::string(" ") + name + "=" +
              (IsWindowVisible(GetDlgItem(main, kFirstControlId + static_cast<int>(i))) ? "1" : "0");
    }
  }
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
  const int focus = info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) - kFirstControlId : -1;
  line += " focus=";
  line += focus >= 0 && focus < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(focus)].name
                                                               : "-";
  return line;
}

// Waits up to 10 s for the state line to contain `expected`; prints the last one.
int ExpectState(const std::string& expected) {
  const HWND main = MainWindow();
  if (!main) return 1;
  std::string line;
  for (int waited = 0; waited < 10000; waited += 100) {
    line = StateLine(main);
    if (line.find(expected) != std::string::npos) break;
    Sleep(100);
  }
  std::printf("%s\n", line.c_str());
  return line.find(expected) != std::string::npos ? 0 : 1;
}

int Press(const std::string& name) {
  const HWND main = MainWindow();
  if (!main) return 1;
  const auto& table = zelt::app::MainWindowControls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) {
      PostMessageW(GetDlgItem(main, kFirstControlId + static_cast<int>(i)), BM_CLICK, 0, 0);
      return 0;
    }
  }
  return std::printf("no control %s\n", name.c_str()), 1;
}

// Waits up to 30 s for the status line to contain `expected`; prints the last one.
int WaitStatus(const std::string& expected) {
  const HWND main = MainWindow();
  if (!main) return 1;
  std::string line;
  for (int waited = 0; waited < kWaitMs; waited += 100) {
    line = StatusLine(MainControl(main, "StatusBar1"));
    if (line.find(expected) != std::string::npos) break;
    Sleep(100);
  }
  std::printf("status '%s'\n", line.c_str());
  return line.find(expected) != std::string::npos ? 0 : 1;
}

int Select(const std::string& name, int index) {
  const HWND main = MainWindow();
  const HWND box = main ? MainControl(main, name) : nullptr;
  if (!box) return std::printf("no control %s\n", name.c_str()), 1;
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return 0;
}

// The file name field of the open dialog, whichever layout Wine gives it.
int OpenFile(const std::string& path) {
  const HWND dialog = StandardDialog();
  if (!dialog) return std::printf("no open dialog\n"), 1;
  std::printf("dialog '%s'\n", Text(dialog).c_str());
  const std::wstring wide = WideOf(path);
  bool set = false;
  for (int id : {1148 /* cmb13 */, 1152 /* edt1 */}) {
    if (HWND field = GetDlgItem(dialog, id)) {
      SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
      set = true;
    }
  }
  if (!set) return std::printf("no file name field\n"), 1;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return 0;
}

int NextMessageBox() {
  const HWND box = StandardDialog();
  if (!box) return std::printf("no message box\n"), 1;
  std::string text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Static" && !Text(child).empty()) text = Text(child);
  }
  std::printf("%s|%s\n", Text(box).c_str(), text.c_str());
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}

HWND DialogControl(HWND dialog, const std::string& name) {
  // OK and Cancel carry the dialog roles; the others are numbered from 200.
  if (name == "Button1") return GetDlgItem(dialog, IDOK);
  if (name == "Button2") return GetDlgItem(dialog, IDCANCEL);
  int id = 200;
  for (const auto& spec : zelt::app::FontDialogControls()) {
    if (spec.name == name) return GetDlgItem(dialog, id);
    ++id;
  }
  return nullptr;
}

int Fonts() {
  const HWND dialog = FontDialog();
  if (!dialog) return std::printf("no font dialog\n"), 1;
  RECT outer;
  GetWindowRect(dialog, &outer);
  std::printf("outer %ldx%ld\n", outer.right - outer.left, outer.bottom - outer.top);
  for (const auto& spec : zelt::app::FontDialogControls()) {
    Bounds b = ClientBounds(DialogControl(dialog, spec.name));
    if (!spec.parent.empty()) {
      const Bounds parent = ClientBounds(DialogControl(dialog, spec.parent));
      b.left -= parent.left;
      b.top -= parent.top;
    }
    std::printf("%s %s '%s'\n", spec.name.c_str(), Describe(b).c_str(),
                Text(DialogControl(dialog, spec.name)).c_str());
  }
  // The fill sets the first column's width: until then the rows are not there yet.
  const HWND grid = DialogControl(dialog, "StringGrid1");
  const int filledWidth = zelt::app::FontGridColumns().front().widthAfterFill;
  WaitFor([grid, filledWidth] {
    return SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0) == filledWidth ? grid : nullptr;
  });
  RemoteListView list(grid);
  for (int row = 0; row < list.Rows(); ++row) {
    std::printf("row\t%s\t%s\t%s\n", list.Cell(row, 0).c_str(), list.Cell(row, 1).c_str(),
                list.Cell(row, 2).c_str());
  }
  return 0;
}

int ChooseFont(int row) {
  const HWND dialog = FontDialog();
  if (!dialog) return std::printf("no font dialog\n"), 1;
  RemoteListView list(DialogControl(dialog, "StringGrid1"));
  list.Select(row);
  Sleep(200);
  std::printf("preview '%s'\n", Text(DialogControl(dialog, "Label1")).c_str());
  PostMessageW(DialogControl(dialog, "Button1"), BM_CLICK, 0, 0);
  return 0;
}

std::string FocusedDialogControl(HWND dialog) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  for (const auto& spec : zelt::app::FontDialogControls()) {
    if (info.hwndFocus != nullptr && DialogControl(dialog, spec.name) == info.hwndFocus) return spec.name;
  }
  return "-";
}

int FontDialogState() {
  const HWND dialog = FontDialog();
  if (!dialog) return std::printf("no font dialog\n"), 1;
  const HWND grid = DialogControl(dialog, "StringGrid1");
  const int filledWidth = zelt::app::FontGridColumns().front().widthAfterFill;
  WaitFor([grid, filledWidth] {
    return SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0) == filledWidth ? grid : nullptr;
  });
  const HWND owner = GetWindow(dialog, GW_OWNER);
  RemoteListView list(grid);
  std::printf("owner %s\ncurrent row %d\nfocus %s\ntaskbar %s\n", owner ? ClassOf(owner).c_str() : "-",
              list.CurrentRow(), FocusedDialogControl(dialog).c_str(),
              (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) ? "own button" : "none");
  return 0;
}

int DoubleClick(int row) {
  const HWND dialog = FontDialog();
  if (!dialog) return std::printf("no font dialog\n"), 1;
  const HWND grid = DialogControl(dialog, "StringGrid1");
  RemoteListView list(grid);
  const RECT rect = list.RowRect(row);
  const LPARAM at = MAKELPARAM(rect.left + 4, (rect.top + rect.bottom) / 2);
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
    PostMessageW(grid, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
  }
  std::printf("double-clicked row %d at %ld,%ld\n", row, rect.left + 4, (rect.top + rect.bottom) / 2);
  return 0;
}

int AwaitHidden() {
  const HWND dialog = FindWindowW(L"TForm2", L"Select Font");
  for (int waited = 0; dialog && waited < 10000; waited += 50) {
    if (!IsWindowVisible(dialog)) return std::printf("Select Font hidden\n"), 0;
    Sleep(50);
  }
  return std::printf("Select Font still shown\n"), 1;
}

int AwaitBox() {
  const HWND box = StandardDialog();
  if (!box) return std::printf("no message box\n"), 1;
  std::string text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Static" && !Text(child).empty()) text = Text(child);
  }
  std::printf("%s|%s\n", Text(box).c_str(), text.c_str());
  return 0;
}

int SwitchAway(const std::string& to) {
  const HWND main = to == "font" ? FontDialog() : MainWindow();
  if (!main) return 1;
  const HWND other = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                     100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(other);
  const HWND away = WaitFor([other] { return GetForegroundWindow() == other ? other : nullptr; });
  std::printf("away %s\n", away ? "yes" : "no");
  Sleep(300);
  SetForegroundWindow(main);
  const HWND back = WaitFor([main] { return GetForegroundWindow() == main ? main : nullptr; });
  std::printf("back %s\n", back ? "yes" : "no");
  DestroyWindow(other);
  return away && back ? 0 : 1;
}

HWND LineWindow() {
  return WaitFor([] {
    HWND line = FindWindowW(zelt::app::win32::kLineWindowClass, L"Production line");
    return line && IsWindowVisible(line) ? line : nullptr;
  });
}

// The tiles, wherever they sit below the window (in the pane that scrolls them).
std::vector<HWND> Tiles(HWND line) {
  std::vector<HWND> tiles;
  EnumChildWindows(
      line,
      [](HWND child, LPARAM found) {
        if (ClassOf(child) == Narrow(zelt::app::win32::kBenchTileClass)) {
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tiles));
  return tiles;
}

// "totals='4 printers: 4 done' message='Run ended; ...' tiles=[bench-1: done; ...] focus=Stop"
std::string LineStateLine(HWND line) {
  using namespace zelt::app::win32;
  std::string state = "totals='" + Text(GetDlgItem(line, kTotalsId)) + "' message='" +
                      Text(GetDlgItem(line, kMessageId)) + "' tiles=[";
  const std::vector<HWND> tiles = Tiles(line);
  for (std::size_t i = 0; i < tiles.size(); ++i) state += (i > 0 ? "; " : "") + Text(tiles[i]);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(line, nullptr), &info);
  std::string focus = "-";
  if (info.hwndFocus != nullptr) {
    focus = ClassOf(info.hwndFocus) == "Edit" || ClassOf(info.hwndFocus) == "ComboBox"
                ? ClassOf(info.hwndFocus) + "#" + std::to_string(GetDlgCtrlID(info.hwndFocus))
                : Text(info.hwndFocus);
    if (focus.empty()) focus = ClassOf(info.hwndFocus) + "#" + std::to_string(GetDlgCtrlID(info.hwndFocus));
  }
  return state + "] selected='" + Text(GetDlgItem(line, kSelectedId)) + "' focus=" + focus;
}

int LineState(const std::string& expected) {
  const HWND line = LineWindow();
  if (!line) return std::printf("no production line window\n"), 1;
  std::string state;
  for (int waited = 0; waited < 2 * kWaitMs; waited += 100) {
    state = LineStateLine(line);
    if (state.find(expected) != std::string::npos) break;
    Sleep(100);
  }
  std::printf("%s\n", state.c_str());
  return state.find(expected) != std::string::npos ? 0 : 1;
}

// A station's rounds take longer than one state line should wait for.
int LineMatch(const std::string& pattern) {
  const HWND line = LineWindow();
  if (!line) return std::printf("no production line window\n"), 1;
  const std::regex expected(pattern);
  std::string state;
  bool matched = false;
  for (int waited = 0; !matched && waited < 6 * kWaitMs; waited += 100) {
    state = LineStateLine(line);
    matched = std::regex_search(state, expected);
    if (!matched) Sleep(100);
  }
  std::printf("%s\n", state.c_str());
  return matched ? 0 : 1;
}

int LineTiles() {
  const HWND line = LineWindow();
  if (!line) return std::printf("no production line window\n"), 1;
  const HWND selected = GetDlgItem(line, zelt::app::win32::kSelectedId);
  for (HWND tile : Tiles(line)) {
    const std::string caption = Text(tile);
    const std::string named = caption.substr(0, caption.find(": ")) + " (";
    PostMessageW(tile, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(tile, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    if (!WaitFor([&] { return Text(selected).rfind(named, 0) == 0 ? selected : nullptr; })) {
      return std::printf("the tile %s is not shown in full\n", caption.c_str()), 1;
    }
    std::printf("%s\n", Text(selected).c_str());
  }
  return 0;
}

// The window's outer size and where each tile lies in its client area.
int LineLayout() {
  const HWND line = LineWindow();
  if (!line) return std::printf("no production line window\n"), 1;
  RECT outer, client;
  GetWindowRect(line, &outer);
  GetClientRect(line, &client);
  std::printf("outer %ldx%ld client %ldx%ld\n", outer.right - outer.left, outer.bottom - outer.top,
              client.right, client.bottom);
  for (HWND tile : Tiles(line)) {
    RECT rect;
    GetWindowRect(tile, &rect);
    MapWindowPoints(nullptr, line, reinterpret_cast<POINT*>(&rect), 2);
    std::printf("tile %s\n",
                Describe({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}).c_str());
  }
  return 0;
}

// The text where the run's dashboard serves, once it shows.
int LineServing() {
  using namespace zelt::app::win32;
  const HWND line = LineWindow();
  if (!line) return std::printf("no production line window\n"), 1;
  const HWND serving = GetDlgItem(line, kServingId);
  std::string text;
  for (int waited = 0; waited < 2 * kWaitMs; waited += 100) {
    text = IsWindowVisible(serving) ? Text(serving) : "";
    if (!text.empty()) break;
    Sleep(100);
  }
  for (char& c : text) c = c == '\r' || c == '\n' ? ' ' : c;
  std::printf("%s\n", text.c_str());
  return text.empty() ? 1 : 0;
}

int LineChoice() {
  using namespace zelt::app::win32;
  const HWND line = LineWindow();
  if (!line) return std::printf("no production line window\n"), 1;
  const auto field = [line](int id) { return "'" + Text(GetDlgItem(line, id)) + "'"; };
  std::string text = "printers=[";
  RemoteListView printers(GetDlgItem(line, kPrinterListId));
  for (int row = 0; row < printers.Rows(); ++row) {
    text += (row > 0 ? "; " : "") + printers.Cell(row, 0) + " " + printers.Cell(row, 1);
  }
  const bool serve = SendMessageW(GetDlgItem(line, kDashboardId), BM_GETCHECK, 0, 0) == BST_CHECKED;
  text += "] job=" + field(kJobChoiceId) + " file=" + field(kFileEditId) +
          " retries=" + Text(GetDlgItem(line, kRetriesId)) +
          " delay=" + Text(GetDlgItem(line, kRetryDelayId)) + " log=" + field(kLogDirId) +
          " dashboard=" + (serve ? "1" : "0") + " address=" + field(kDashboardAddressId) +
          " token_length=" + std::to_string(GetWindowTextLengthW(GetDlgItem(line, kDashboardTokenId)));
  std::printf("%s\n", text.c_str());
  return 0;
}

}  // namespace

// The countdown after a DL-mode download: the progress window's place, the colour of its
// bar 1.5 s in, and how long it stays after it first shows.
int Countdown() {
  const HWND progress = WaitFor([] {
    HWND window = FindWindowW(L"TfrmProgress", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
  });
  if (!progress) return std::printf("no progress window\n"), 1;
  const DWORD shown = GetTickCount();
  RECT outer;
  GetWindowRect(progress, &outer);
  std::printf("progress %ldx%ld at %ld,%ld screen %dx%d\n", outer.right - outer.left,
              outer.bottom - outer.top, outer.left, outer.top, GetSystemMetrics(SM_CXSCREEN),
              GetSystemMetrics(SM_CYSCREEN));
  Sleep(1500);
  HDC screen = GetDC(nullptr);
  const COLORREF bar = GetPixel(screen, outer.left + 10, outer.top + (outer.bottom - outer.top) / 2);
  ReleaseDC(nullptr, screen);
  std::printf("bar %d,%d,%d\n", GetRValue(bar), GetGValue(bar), GetBValue(bar));
  while (IsWindowVisible(progress) && GetTickCount() - shown < 15000) Sleep(20);
  std::printf("hidden after %lu ms\n", static_cast<unsigned long>(GetTickCount() - shown));
  return IsWindowVisible(progress) ? 1 : 0;
}

// Runs the commands one after the other (each Wine start costs seconds); stops at the
// first that fails.
int main() {
  // The arguments from the UTF-16 command line: paths outside the ANSI code page too.
  int argc = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> argv;
  for (int i = 0; i < argc; ++i) argv.push_back(Narrow(wide[i]));
  LocalFree(static_cast<HLOCAL>(wide));
  for (std::size_t i = 1; i < argv.size();) {
    const std::string command = argv[i++];
    auto argument = [&]() -> std::string { return i < argv.size() ? argv[i++] : ""; };
    int result = 2;
    if (command == "layout") result = Layout();
    else if (command == "expect-state") result = ExpectState(argument());
    else if (command == "press") result = Press(argument());
    else if (command == "select") {
      const std::string name = argument();
      result = Select(name, std::atoi(argument().c_str()));
    } else if (command == "open-file") result = OpenFile(argument());
    else if (command == "message-box") result = NextMessageBox();
    else if (command == "wait-status") result = WaitStatus(argument());
    else if (command == "fonts") result = Fonts();
    else if (command == "choose-font") result = ChooseFont(std::atoi(argument().c_str()));
    else if (command == "countdown") result = Countdown();
    else if (command == "font-dialog") result = FontDialogState();
    else if (command == "double-click") result = DoubleClick(std::atoi(argument().c_str()));
    else if (command == "await-hidden") result = AwaitHidden();
    else if (command == "await-box") result = AwaitBox();
    else if (command == "switch-away") result = SwitchAway(argument());
    else if (command == "line-state") result = LineState(argument());
    else if (command == "line-layout") result = LineLayout();
    else if (command == "line-serving") result = LineServing();
    else if (command == "line-choice") result = LineChoice();
    else if (command == "line-match") result = LineMatch(argument());
    else if (command == "line-tiles") result = LineTiles();
    else std::fprintf(stderr, "unknown command %s\n", command.c_str());
    if (result != 0) return result;
  }
  return 0;
}
