// The "Select Font" dialog on Windows (Win32 API); its Qt twin is qt/font_dialog (TForm2).

#include "app/win32/font_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "app/core/font_dialog_table.h"
#include "app/win32/message_pump.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_setup.h"
#include "util/file_path.h"

namespace zelt::app::win32 {
namespace {

constexpr wchar_t kFontDialogClass[] = L"TForm2";
// Ids count up from here in table order, well clear of IDOK (1) and IDCANCEL (2).
constexpr int kFirstControlId = 200;
// The window system activates a newly shown window a little later; until then the
// window that was active before does not count as "another window".
constexpr DWORD kActivationGraceMs = 1000;

}  // namespace

// Builds the window and its controls from the tables in the core, without showing it. The fonts
// come before the controls, which are given one as they are created, and the resolution before the
// fonts, which are scaled by it. The controls start without a size; UseDpi places them at the end,
// once all of them are in controls_.
FontDialog::FontDialog(HINSTANCE instance, HWND owner, FontCatalog& catalog, MessageBox showMessage)
    : instance_(instance), catalog_(catalog), showMessage_(std::move(showMessage)) {
  RegisterWindowClassOnce(instance, kFontDialogClass, ClassIcon::Large);
  // No WS_CLIPCHILDREN: the group box paints only its frame and caption, and the dialog
  // paints the face beneath it.
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFontDialogClass, Wide(kSelectFontCaption).c_str(),
                            WS_OVERLAPPEDWINDOW, kSelectFontDesignLeft, kSelectFontDesignTop,
                            kSelectFontOuterWidth, kSelectFontOuterHeight, owner, nullptr, instance, nullptr);
  if (!window_) throw std::runtime_error("The font dialog could not be created.");
  AttachWindow(window_, this, &FontDialog::WindowProc);
  dpi_ = WindowDpi(window_);
  CreateFonts();

  int id = kFirstControlId;
  for (const DialogControlSpec& spec : FontDialogControls()) {
    const wchar_t* nativeClass = L"BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    HFONT font = dialogFont_;
    switch (spec.kind) {
      case DialogControlKind::Grid:
        nativeClass = WC_LISTVIEWW;
        style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
        exStyle = WS_EX_CLIENTEDGE;
        break;
      case DialogControlKind::GroupBox: style |= BS_GROUPBOX; break;
      case DialogControlKind::Label:
        nativeClass = L"STATIC";
        style |= SS_LEFT | SS_NOPREFIX;
        // The label is the preview, so it has a font of its own that Preview can replace without
        // touching the other controls.
        font = previewFont_;
        break;
      case DialogControlKind::PushButton:
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        font = buttonFont_;
        break;
    }
    // OK and Cancel have the dialog roles, so the dialog keys find them.
    int controlId = id++;
    if (spec.name == "Button1") controlId = IDOK;
    if (spec.name == "Button2") controlId = IDCANCEL;
    HWND control =
        CreateWindowExW(exStyle, nativeClass, Wide(spec.caption).c_str(), style, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance, nullptr);
    if (spec.kind == DialogControlKind::PushButton) PressOnReturn(control);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    controls_[spec.name] = control;
  }
  // The preview lies on its group box, not under it.
  SetWindowPos(Control("GroupBox1"), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  const HWND grid = Control("StringGrid1");
  ListView_SetExtendedListViewStyle(grid, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  int column = 0;
  for (const GridColumn& spec : FontGridColumns()) {
    std::wstring header = Wide(spec.header);
    LVCOLUMNW lvColumn{};
    lvColumn.mask = LVCF_TEXT | LVCF_WIDTH;
    // A starting width only; FillFontList sets each column's own width once there are entries.
    lvColumn.cx = ScaledToDpi(kGridDefaultColumnWidth, dpi_);
    lvColumn.pszText = header.data();
    SendMessageW(grid, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column++), reinterpret_cast<LPARAM>(&lvColumn));
  }
  // Writing column 0 past the end inserts a row, so this gives the empty grid its blank rows.
  for (int row = 0; row < kGridDesignRows; ++row) SetCell(row, 0, "");
  // The resolution is the same and the fonts exist, so this call only hands out the fonts, sizes
  // the window and places the controls.
  UseDpi(dpi_);
  UseDialogKeys(window_);
}

FontDialog::~FontDialog() {
  // The window goes before the fonts, so no control is left using a deleted one. It may already be
  // gone if its owner was destroyed.
  if (IsWindow(window_)) DestroyWindow(window_);
  DeleteFonts();
}

void FontDialog::CreateFonts() {
  const std::wstring face = Wide(kFaceName);
  dialogFont_ = CreateWindowFont(ScaledToDpi(kSelectFontFontHeight, dpi_), face);
  buttonFont_ = CreateWindowFont(ScaledToDpi(FontDialogControl("Button1").fontHeight, dpi_), face);
  previewFont_ = CreateWindowFont(ScaledToDpi(FontDialogControl("Label1").fontHeight, dpi_), face);
}

void FontDialog::DeleteFonts() {
  for (HFONT font : {dialogFont_, buttonFont_, previewFont_}) {
    if (font != nullptr) DeleteObject(font);
  }
  // A null dialogFont_ tells UseDpi to create the fonts again, and a second DeleteFonts finds
  // nothing to delete.
  dialogFont_ = buttonFont_ = previewFont_ = nullptr;
}

// Brings fonts, window size and control positions to one resolution. The fonts are rebuilt only
// when the resolution changes or none exist; the rest is done on each call.
void FontDialog::UseDpi(int dpi) {
  if (dpi != dpi_ || dialogFont_ == nullptr) {
    dpi_ = dpi;
    DeleteFonts();
    CreateFonts();
  }
  for (const DialogControlSpec& spec : FontDialogControls()) {
    HFONT font = dialogFont_;
    if (spec.kind == DialogControlKind::Label) font = previewFont_;
    if (spec.kind == DialogControlKind::PushButton) font = buttonFont_;
    SendMessageW(Control(spec.name), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  SetWindowPos(window_, nullptr, 0, 0, ScaledToDpi(kSelectFontOuterWidth, dpi_),
               ScaledToDpi(kSelectFontOuterHeight, dpi_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceControls(active_);
}

// Throws std::out_of_range for a name that is not in the control table.
HWND FontDialog::Control(const std::string& name) const { return controls_.at(name); }

// The table holds two sets of bounds for each control, as designed and as they are once the dialog
// has been active; `active` picks the set.
void FontDialog::PlaceControls(bool active) {
  for (const DialogControlSpec& spec : FontDialogControls()) {
    Bounds b = active ? spec.active : spec.designed;
    if (!spec.parent.empty()) {  // the preview: its bounds are within its group box
      const DialogControlSpec& parent = FontDialogControl(spec.parent);
      const Bounds& p = active ? parent.active : parent.designed;
      // All controls are children of the dialog itself, so bounds given relative to a group box
      // need its offset added: a group at 10 with a label at 8 puts the label at 18. This is done
      // before scaling, so both parts are scaled together.
      b.left += p.left;
      b.top += p.top;
    }
    b = ScaledToDpi(b, dpi_);
    MoveWindow(Control(spec.name), b.left, b.top, b.width, b.height, TRUE);
  }
}

void FontDialog::CentreOnDesktop() {
  RECT outer;
  GetWindowRect(window_, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const POINT at = CentredOnScreen(width, height);
  SetWindowPos(window_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The row with the focus, or -1 when there is none; Cell, Preview and Ok each cope with -1.
int FontDialog::CurrentRow() const {
  return static_cast<int>(
      SendMessageW(Control("StringGrid1"), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

std::string FontDialog::Cell(int row, int column) const {
  if (row < 0) return {};
  // Room for 1023 characters and the terminator; a longer text is cut. The message returns the
  // length copied, to which the string is then shrunk.
  std::wstring text(1024, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  const auto length = SendMessageW(Control("StringGrid1"), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                   reinterpret_cast<LPARAM>(&item));
  text.resize(static_cast<std::size_t>(length));
  return Narrow(text);
}

void FontDialog::SetCell(int row, int column, const std::string& text) {
  const HWND grid = Control("StringGrid1");
  std::wstring wide = Wide(text);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = wide.data();
  // Only column 0 can add a row. The other columns are texts of an existing row, so a new row has
  // to be written from column 0 on.
  if (column == 0 && row >= static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0))) {
    SendMessageW(grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  } else {
    SendMessageW(grid, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
}

// Loads the catalog into the grid and makes its first row current. When the catalog cannot be
// read, a message is shown and the rows stay as they were.
void FontDialog::FillFontList() {
  // A choice left from the last time would make WaitForChoice return at once.
  ClearChoice();
  // From now on the dialog is centred again whenever it is shown.
  centred_ = true;
  CentreOnDesktop();

  const auto entries = catalog_.List();
  if (!entries) {
    showMessage_(kCantOpenFont);
    return;
  }
  // Keeps the row changes below from starting a preview each; the one for row 0 is asked for at
  // the end.
  filling_ = true;
  const HWND grid = Control("StringGrid1");
  const int rows = static_cast<int>(entries->size());
  // Rows are overwritten from the top; the list keeps at least one row.
  const int keep = std::max(rows, 1);
  while (static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0)) > keep) {
    // The rows below move up after each deletion, so the index stays the same: going from 8 rows
    // to 5 deletes row 5 three times.
    SendMessageW(grid, LVM_DELETEITEM, static_cast<WPARAM>(keep), 0);
  }
  if (SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == 0) SetCell(0, 0, "");
  // Runs parallel to the grid, so a row number finds both the cells and the path.
  paths_.resize(static_cast<std::size_t>(keep));
  for (int r = 0; r < rows; ++r) {
    const FontEntry& entry = (*entries)[static_cast<std::size_t>(r)];
    SetCell(r, 0, entry.name);
    SetCell(r, 1, entry.fileName);
    SetCell(r, 2, SizeText(entry.size));
    paths_[static_cast<std::size_t>(r)] = entry.path;
  }
  int column = 0;
  for (const GridColumn& spec : FontGridColumns()) {
    SendMessageW(grid, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column++),
                 ScaledToDpi(spec.widthAfterFill, dpi_));
  }
  // Still under filling_, so the notification this causes is ignored and Preview runs once, not
  // twice.
  MakeRowCurrent(0);  // as the grid shows it: OK without a click chooses row 0
  filling_ = false;
  Preview(0);
}

// Sets the focus mark as well as the selection, because CurrentRow looks for the focus mark.
void FontDialog::MakeRowCurrent(int row) {
  LVITEMW state{};
  state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  state.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(Control("StringGrid1"), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&state));
}

// The preview shows the entry's face name written in that face; the file is loaded
// for this program only, so a font that is listed but not installed still shows.
void FontDialog::Preview(int row) {
  const FontPreview preview = PreviewOf(Cell(row, 0));
  const HWND label = Control("Label1");
  SetWindowTextW(label, Wide(preview.caption).c_str());
  if (preview.face.empty()) return;  // the face stays as it was
  if (row >= 0 && static_cast<std::size_t>(row) < paths_.size() &&
      !paths_[static_cast<std::size_t>(row)].empty()) {
    const std::string& path = paths_[static_cast<std::size_t>(row)];
    if (!loadedFiles_.count(path)) {
      // The outcome is remembered even when it is a failure, so each file is tried only once
      // however often its row is visited.
      loadedFiles_[path] = AddFontResourceExW(FilePath(path).c_str(), FR_PRIVATE, nullptr) > 0;
    }
  }
  HFONT face =
      CreateWindowFont(ScaledToDpi(FontDialogControl("Label1").fontHeight, dpi_), Wide(preview.face));
  // The label gets the new font before the old one is deleted, so it is not left drawing with a
  // dead handle.
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(face), TRUE);
  DeleteObject(previewFont_);
  previewFont_ = face;
}

void FontDialog::ClearChoice() {
  name_.clear();
  file_.clear();
  path_.clear();
}

// Stores the current row and hides the dialog; WaitForChoice notices both on its next turn. A
// blank row leaves name_ and file_ empty, which counts there as no choice.
void FontDialog::Ok() {
  const int row = CurrentRow();
  name_ = Cell(row, 0);
  file_ = Cell(row, 1);
  path_ =
      row >= 0 && static_cast<std::size_t>(row) < paths_.size() ? paths_[static_cast<std::size_t>(row)] : "";
  ShowWindow(window_, SW_HIDE);
}

void FontDialog::Cancel() {
  ClearChoice();
  ShowWindow(window_, SW_HIDE);
}

// Shows the dialog and runs the message loop until there is a choice, the dialog is hidden, or
// another window of this program becomes active. Returns nothing unless the chosen row has both a
// name and a file name; the path may be empty.
std::optional<FontChoice> FontDialog::WaitForChoice() {
  keptFocus_.Forget();  // the list has the focus at first
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
  // Comes after the window is shown, and clears the old choice before the loops below test for
  // one.
  FillFontList();

  auto complete = [this] { return !name_.empty() && !file_.empty(); };
  auto visible = [this] { return IsWindowVisible(window_) != FALSE; };
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms.
  while (visible() && GetActiveWindow() != window_ && GetTickCount() - start < kActivationGraceMs) {
    ProcessPendingMessages();
    Sleep(1);
  }
  // Another window of this program becoming active ends the wait; the dialog stays.
  while (!complete() && visible() && (GetActiveWindow() == window_ || GetActiveWindow() == nullptr)) {
    // GetActiveWindow is null while another program is in front, and the wait goes on; only a
    // different window of this thread ends it.
    ProcessPendingMessages();
    Sleep(1);
  }
  if (!complete()) {
    // Drops a half-filled choice, such as a name without a file name.
    ClearChoice();
    return std::nullopt;
  }
  return FontChoice{name_, path_};
}

LRESULT CALLBACK FontDialog::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowSelf<FontDialog>(window);
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT FontDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam) {
        if (centred_) CentreOnDesktop();
        // With no current row the preview falls back to row 0.
        Preview(std::max(CurrentRow(), 0));
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        // Stays set after the dialog loses activation, so a later UseDpi keeps the active layout.
        active_ = true;
        PlaceControls(true);
      }
      // Back to where the operator left the focus (OK, after Tab), the list at first.
      keptFocus_.Activated(window_, LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0,
                           Control("StringGrid1"));
      // The default handling would put the focus on the dialog window itself and undo what
      // keptFocus_ has just done.
      return 0;
    // The dialog key handling asks this to learn which button Return presses.
    case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      UseDpi(HIWORD(wParam));
      // UseDpi has already set a size from the table; the rectangle Windows suggests comes last,
      // so it decides the final place and size.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom == Control("StringGrid1") && header->code == LVN_ITEMCHANGED && !filling_) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Only a row that gains the focus is previewed; the row losing it and plain selection
        // changes send the same notification.
        if ((change->uNewState & LVIS_FOCUSED) && !(change->uOldState & LVIS_FOCUSED)) Preview(change->iItem);
      }
      if (header->hwndFrom == Control("StringGrid1") && header->code == NM_DBLCLK) {
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // A double click beside the rows reports -1 and chooses nothing.
        if (item->iItem >= 0) {
          // Has to come before Ok, which takes the focused row and not the clicked one.
          MakeRowCurrent(item->iItem);
          Ok();
        }
      }
      return 0;
    }
    case WM_COMMAND:
      // A click, Space or Return on the button, or the dialog keys (Return anywhere is
      // OK, Escape is Cancel).
      if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) Ok();
        if (LOWORD(wParam) == IDCANCEL) Cancel();
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // Gives labels and the group box the dialog's own face colour. A system colour brush belongs
      // to Windows and is not deleted.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // The default handling would destroy the window, which has to last for the next
      // WaitForChoice. Hiding it ends a running wait with no choice.
      ShowWindow(window_, SW_HIDE);  // a secondary window: closing only hides it
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace zelt::app::win32
