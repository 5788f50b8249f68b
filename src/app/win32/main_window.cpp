// The main window on Windows (Win32 API); its Qt twin is qt/main_window (TForm1).

#include "app/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "app/core/app_title.h"
#include "app/core/dpi_scaling.h"
#include "app/core/window_jobs.h"
#include "app/win32/font_dialog.h"
#include "app/win32/message_pump.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_setup.h"

namespace zelt::app::win32 {
namespace {

constexpr wchar_t kMainWindowClass[] = L"TForm1";

struct NativeClass {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};

// The styles here are only those particular to the kind; CreateControls adds the child, clipping
// and visibility bits. A value outside the enum falls through the switch and throws.
NativeClass NativeClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::ComboBox:
      return {L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0};
    case ControlKind::Memo:
      return {L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
              WS_EX_CLIENTEDGE};
    case ControlKind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::StatusBar:
      return {STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0};
  }
  throw std::logic_error("unknown control kind");
}

// A combo box's window is as high as its open list; the field itself gets the table's height.
constexpr int kComboListHeight = 200;

// Where "MS Sans Serif" is missing the substitute face runs wider; a label then grows to
// the right (keeping its place and height) rather than cutting its caption short.
int CaptionWidth(HWND label, HFONT font) {
  const std::wstring caption = Wide(WindowText(label));
  HDC dc = GetDC(label);
  // The width depends on the font selected into the device context, so the label's font goes in
  // first and the old one comes back before the context is released.
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return size.cx;
}

}  // namespace

// The lambdas given to host_ and buttons_ read window_ and the controls only when called, which is
// why they can be handed over before either exists. If the window cannot be created the
// constructor throws.
MainWindow::MainWindow(HINSTANCE instance, MessageBoxes& boxes, Win32JobHost::OsPortFactory makeOsPort)
    : instance_(instance),
      boxes_(boxes),
      host_([this] { return SelectedPortCode(); }, boxes, std::move(makeOsPort)),
      buttons_(*this, boxes, [this] { DestroyWindow(window_); }) {
  RegisterWindowClassOnce(instance, kMainWindowClass, ClassIcon::LargeAndSmall);
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, Wide(kAppTitle).c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, kMainOuterWidth, kMainOuterHeight,
                            nullptr, nullptr, instance, nullptr);
  if (!window_) throw std::runtime_error("The main window could not be created.");
  // Until this call WindowProc finds no object for the window and leaves its messages to the
  // default procedure; from here on they reach Handle, even though the controls do not exist yet.
  AttachWindow(window_, this, &MainWindow::WindowProc);

  // 400 x 260 outer at the resolution of the window's own monitor, centred on the
  // desktop; the client area is what the frame leaves.
  dpi_ = WindowDpi(window_);
  // The window was created at the unscaled size just to learn its monitor's dpi. At 144 dpi, 400 x
  // 260 becomes 600 x 390.
  const int width = Scale(kMainOuterWidth);
  const int height = Scale(kMainOuterHeight);
  const POINT at = CentredOnScreen(width, height);
  SetWindowPos(window_, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  host_.SetStopRequest([this] { return buttons_.StopRequested(); });

  // The controls come before Layout, which indexes controls_ by the table's positions.
  CreateControls();
  Layout(dpi_);
  UseDialogKeys(window_);

  // FormCreate: the progress window, owned by this one.
  progress_ = std::make_unique<ProgressWindow>(instance, window_);
  // Needs the status bar and the progress window, so it comes after both are made.
  host_.Attach({window_, Control("StatusBar1"), progress_.get()});
}

MainWindow::~MainWindow() {
  // The progress window is owned by this one, and Windows destroys owned windows with their owner,
  // so its object goes first.
  progress_.reset();
  // Closing has usually destroyed the window already. The fonts are deleted after it, when no
  // control uses them any more.
  if (IsWindow(window_)) DestroyWindow(window_);
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

int MainWindow::Scale(int pixels) const { return ScaledToDpi(pixels, dpi_); }

// Finds a control by its table name: controls_ runs parallel to the table, so the index found in
// one serves the other. An unknown name throws, and the controls must have been created.
HWND MainWindow::Control(std::string_view name) const {
  const auto& table = MainWindowControls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return controls_[i];
  }
  throw std::out_of_range("no control " + std::string(name));
}

// Fonts are cached by scaled height and weight, so controls with the same look share one handle. A
// height of 0 in the table means the window's standard height. The cache owns the handles; callers
// must not delete them.
HFONT MainWindow::FontOf(const ControlFont& font) {
  const int height = font.height == 0 ? kWindowFontHeight : font.height;
  const auto key = std::make_pair(Scale(height), font.bold);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;
  HFONT created = CreateWindowFont(key.first, Wide(kFaceName), font.bold);
  return fonts_.emplace(key, created).first->second;
}

// Creates the controls in table order with no size; Layout places them afterwards. The order
// matters three times: for the tab order, for the ids and for the index into controls_.
void MainWindow::CreateControls() {
  const auto& table = MainWindowControls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ControlSpec& spec = table[i];
    const NativeClass native = NativeClassOf(spec.kind);
    const DWORD visible = spec.visibleAtStart ? WS_VISIBLE : 0;
    const std::wstring caption = spec.kind == ControlKind::ComboBox ? std::wstring() : Wide(spec.caption);
    // The id is the first id plus the table index, which Pressed subtracts again to find the name.
    HWND control = CreateWindowExW(native.exStyle, native.name, caption.c_str(),
                                   WS_CHILD | WS_CLIPSIBLINGS | visible | native.style, 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)),
                                   instance_, nullptr);
    if (spec.kind == ControlKind::ComboBox) {
      for (const std::string& entry : spec.entries) {
        SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
      }
      SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(spec.selected), 0);
    }
    // Simple mode makes the bar one single text field without parts.
    if (spec.kind == ControlKind::StatusBar) SendMessageW(control, SB_SIMPLE, TRUE, 0);
    if (spec.kind == ControlKind::PushButton) {
      PressOnReturn(control);
      // Only Button1 listens for typed keywords; KeywordProc gets this object through the subclass
      // data.
      if (spec.name == "Button1")
        SetWindowSubclass(control, &MainWindow::KeywordProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    controls_.push_back(control);
  }
  // The tab order is the order of creation; Label8 lies under Button1.
  SetWindowPos(Control("Label8"), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Runs at creation and again when the dpi changes. The new dpi is stored first because Scale and
// FontOf both read it.
void MainWindow::Layout(int dpi) {
  dpi_ = dpi;
  const auto& table = MainWindowControls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ControlSpec& spec = table[i];
    SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(spec.font)), TRUE);
    // The bar gets its font here, but its place depends on the client area, so PlaceStatusBar sets
    // it at the end.
    if (spec.kind == ControlKind::StatusBar) continue;
    const Bounds& b = spec.bounds;
    const bool combo = spec.kind == ControlKind::ComboBox;
    int width = Scale(b.width);
    if (spec.kind == ControlKind::Label)
      width = std::max(width, CaptionWidth(controls_[i], FontOf(spec.font)));
    MoveWindow(controls_[i], Scale(b.left), Scale(b.top), width, Scale(combo ? kComboListHeight : b.height),
               TRUE);
    // Index -1 addresses the selection field rather than the list's entries. A table height of 24
    // at 144 dpi gives 36, so the item height is 30; the 6 is taken off after scaling.
    if (combo) {
      // The selection field's item height: the field is that plus its 3-pixel borders.
      SendMessageW(controls_[i], CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scale(b.height) - 6);
    }
  }
  PlaceStatusBar();
}

void MainWindow::PlaceStatusBar() {
  // The constructor resizes the window before it creates the controls, so WM_SIZE can arrive while
  // there is no bar to place.
  if (controls_.empty()) return;
  RECT client;
  GetClientRect(window_, &client);
  // The bar is created with the styles that stop it from sizing and aligning itself, so each size
  // change must come through here.
  const int height = Scale(kStatusBarHeight);
  MoveWindow(Control("StatusBar1"), 0, client.bottom - height, client.right, height, TRUE);
}

void MainWindow::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  // Button1 takes the focus because the keywords are typed on it.
  SetFocus(Control("Button1"));
}

// Moves the bottom edge; the top-left corner stays where it is.
void MainWindow::SetClientHeight(int height) {
  RECT outer;
  RECT client;
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  // The client rectangle starts at 0, so its bottom is its height. With an outer height of 260 and
  // a client height of 221 the frame is 39; asking for 300 at 96 dpi then gives an outer height of
  // 339.
  const int frame = (outer.bottom - outer.top) - client.bottom;
  SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, Scale(height) + frame,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::Button1KeyPress(char key) {
  const auto effect = keywords_.Type(key);
  // Most keys may yield no effect; the window then stays as it is.
  if (!effect) return;
  SetClientHeight(effect->clientHeight);
  for (const VisibilityChange& change : effect->changes) {
    // SW_SHOWNA shows a control without activating it, so the focus stays where the typing goes
    // on.
    ShowWindow(Control(change.control), change.visible ? SW_SHOWNA : SW_HIDE);
  }
}

// Returns the entry's index only while the field still shows that entry's text, otherwise -1. The
// list can keep a selection although the user has typed something else over it, so the two texts
// are compared.
int MainWindow::SelectedIndex(std::string_view combo) const {
  const HWND box = Control(combo);
  const int index = static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
  if (index < 0) return -1;
  const int length = static_cast<int>(SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
  // One character more for the terminator that CB_GETLBTEXT writes; the resize below drops it
  // again. A failed length query is negative and counts as 0.
  std::wstring item(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
  item.resize(static_cast<std::size_t>(std::max(length, 0)));
  // Text typed over the field selects no entry.
  return WindowText(box) == Narrow(item) ? index : -1;
}

// The qualifier is needed: inside the class the plain name would find this method and hide the
// free function that does the work.
PortCode MainWindow::SelectedPortCode() const { return app::SelectedPortCode(*this); }

std::string MainWindow::ControlText(std::string_view control) const { return WindowText(Control(control)); }

void MainWindow::SetCaption(std::string_view control, std::string_view caption) {
  SetWindowTextW(Control(control), Wide(caption).c_str());
}

void MainWindow::SetEnabled(std::string_view control, bool enabled) {
  EnableWindow(Control(control), enabled);
}

// Drawn greyed (DrawLockedButton) but left enabled: a disabled window loses the focus,
// and the keywords are typed on Button1 while a job runs.
void MainWindow::SetLooksLocked(std::string_view control, bool locked) {
  // Only the look is recorded here. Handle consults the set when the button asks how to draw
  // itself.
  const HWND button = Control(control);
  if (locked) {
    lookedLocked_.insert(button);
  } else {
    lookedLocked_.erase(button);
  }
  InvalidateRect(button, nullptr, TRUE);
  // Paints at once instead of when the message queue next gets to it.
  UpdateWindow(button);
}

// A disabled push button as the classic look draws it: raised face, grey caption, and
// the focus rectangle when it has the focus.
LRESULT MainWindow::DrawLockedButton(const NMCUSTOMDRAW& draw) {
  // Everything is drawn at the stage before painting; the other stages are left to the control.
  if (draw.dwDrawStage != CDDS_PREPAINT) return CDRF_DODEFAULT;
  RECT face = draw.rc;
  DrawFrameControl(draw.hdc, &face, DFC_BUTTON, DFCS_BUTTONPUSH);
  const std::wstring caption = Wide(WindowText(draw.hdr.hwndFrom));
  // The button's own font is selected for the caption and the previous one put back, as the device
  // context belongs to the control.
  HGDIOBJ oldFont =
      SelectObject(draw.hdc, reinterpret_cast<HFONT>(SendMessageW(draw.hdr.hwndFrom, WM_GETFONT, 0, 0)));
  SetBkMode(draw.hdc, TRANSPARENT);
  SetTextColor(draw.hdc, GetSysColor(COLOR_GRAYTEXT));
  RECT text = draw.rc;
  DrawTextW(draw.hdc, caption.c_str(), static_cast<int>(caption.size()), &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX);
  SelectObject(draw.hdc, oldFont);
  if (GetFocus() == draw.hdr.hwndFrom) {
    RECT focus = draw.rc;
    InflateRect(&focus, -Scale(4), -Scale(4));
    DrawFocusRect(draw.hdc, &focus);
  }
  // Keeps the button from drawing its normal look over this one.
  return CDRF_SKIPDEFAULT;
}

void MainWindow::RequestClose() {
  // The window goes now only if buttons_ agrees. Otherwise it stays, and the callback given to
  // buttons_ in the constructor is the other way to destroy it.
  if (buttons_.RequestClose() == CloseRequest::CloseNow) DestroyWindow(window_);
}

std::optional<FontChoice> MainWindow::ChooseFont() {
  // Without a font dialog set there is no choice to wait for, and the result is empty.
  if (fontDialog_ == nullptr) return std::nullopt;
  return fontDialog_->WaitForChoice();
}

void MainWindow::ClearFontChoice() {
  if (fontDialog_ != nullptr) fontDialog_->ClearChoice();
}

std::vector<std::string> MainWindow::MemoLines(std::string_view name) const {
  // The lines as the box shows them, wrapped pieces included; a last empty line is not counted.
  const HWND memo = Control(name);
  std::vector<std::string> lines;
  // An edit control reports at least one line even when it is empty; the check at the end then
  // makes the result an empty list.
  const int count = static_cast<int>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const int start = static_cast<int>(SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
    // EM_LINELENGTH takes the index of a character in the line, not the line's number, hence the
    // step through EM_LINEINDEX.
    const int length = static_cast<int>(SendMessageW(memo, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
    // EM_GETLINE reads the buffer's capacity from its first word, so even an empty line needs room
    // for one character.
    std::wstring line(static_cast<std::size_t>(std::max(length, 1)), L'\0');
    *reinterpret_cast<WORD*>(line.data()) = static_cast<WORD>(line.size());
    const int copied = static_cast<int>(
        SendMessageW(memo, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data())));
    // EM_GETLINE adds no terminator, so the count it returns decides where the line ends.
    line.resize(static_cast<std::size_t>(std::min(copied, length)));
    lines.push_back(Narrow(line));
  }
  // Only one empty line is dropped: "a" followed by two line breaks gives "a" and one empty line.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Turns a control id back into its table name for buttons_, which is also given the way to run a
// job. Ids outside the table are ignored.
void MainWindow::Pressed(int controlId) {
  const auto& table = MainWindowControls();
  const int index = controlId - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(table.size())) return;
  buttons_.Press(table[static_cast<std::size_t>(index)].name, [this](WindowJob job) { RunJob(job); });
}

void MainWindow::RunJob(WindowJob job) { RunWindowJob(job, *this, host_, radioPassword_); }

LRESULT CALLBACK MainWindow::KeywordProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR data) {
  // Characters only: the dialog keys never arrive here as characters.
  if (message == WM_CHAR) {
    const wchar_t typed = static_cast<wchar_t>(wParam);
    // A character beyond ASCII is passed on as '?' rather than cut down to a byte that could match
    // a keyword's letter.
    reinterpret_cast<MainWindow*>(data)->Button1KeyPress(typed < 0x80 ? static_cast<char>(typed) : '?');
  }
  // The button still gets every message, so typing keywords does not take away its normal
  // behaviour.
  return DefSubclassProc(button, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowSelf<MainWindow>(window);
  // Messages sent during creation come before AttachWindow has tied the object to the window.
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Menu commands also carry 0, the value of BN_CLICKED, in the high word; a non-null lParam
      // shows that a control sent the message.
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) Pressed(LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == Win32JobHost::kTimer1Id) RunGuarded(boxes_, [this] { host_.Timer1Timer(); });
      return 0;
    case WM_SIZE: PlaceStatusBar(); return 0;
    case WM_ACTIVATE:
      // The high word tells whether the window is minimised.
      keptFocus_.Activated(window_, LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0, Control("Button1"));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only buttons marked by SetLooksLocked are drawn here; other notifications take the default
      // path.
      if (header->code == NM_CUSTOMDRAW && lookedLocked_.count(header->hwndFrom))
        return DrawLockedButton(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
      return DefWindowProcW(window_, message, wParam, lParam);
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // The text background and the brush share one colour, so a label blends into the window. The
      // brush belongs to the system and must not be deleted.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      // The cached fonts were made for the old dpi. Layout then gives each control a font from the
      // emptied cache, so the two steps belong together.
      for (auto& [key, font] : fonts_) DeleteObject(font);
      fonts_.clear();
      Layout(HIWORD(wParam));
      // Windows suggests a rectangle fitting the new dpi. It is applied after Layout, and a
      // resulting WM_SIZE puts the status bar at the new bottom edge.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE: RequestClose(); return 0;
    case WM_DESTROY:
      KillTimer(window_, Win32JobHost::kTimer1Id);
      // Ends the program's message loop, so destroying this window closes the program.
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

}  // namespace zelt::app::win32
