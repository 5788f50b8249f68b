/*
 * Opens a temporary edit box as a child of the list view, exactly over one cell, and reports what
 * became of the text. Begin places and subclasses the box, EditProc turns keys and loss of focus
 * into End, and End removes the box before it calls the callback. The member edit_ marks an edit
 * in progress: it is cleared before any step that moves the focus or destroys the box, so one edit
 * is reported at most once.
 */
#include "app/win32/list_cell_editor.h"

#include <commctrl.h>

#include <vector>

#include "app/win32/wide_text.h"

namespace zelt::app::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 7;

std::wstring CellText(HWND list, int row, int column) {
  // Room for 4095 characters and the terminator; a longer cell text is cut there.
  std::vector<wchar_t> text(4096, L'\0');
  ListView_GetItemText(list, row, column, text.data(), static_cast<int>(text.size()));
  return text.data();
}

}  // namespace

ListCellEditor::~ListCellEditor() {
  if (edit_ == nullptr) return;
  const HWND edit = edit_;
  edit_ = nullptr;  // a window going away tells nobody
  if (IsWindow(edit)) DestroyWindow(edit);
}

void ListCellEditor::Begin(int row, int column, HFONT font) {
  // An open box is ended first, keeping its text, while row_ and column_ still name its own cell.
  if (edit_ != nullptr) End(true);
  // Scrolled into view before the rectangle is read, as scrolling moves the cell.
  ListView_EnsureVisible(list_, row, FALSE);
  RECT cell{};
  if (!ListView_GetSubItemRect(list_, row, column, LVIR_LABEL, &cell)) return;
  row_ = row;
  column_ = column;
  // A little taller than the row, as the list's own label box is.
  const int grow = GetSystemMetrics(SM_CYBORDER) * 2;
  // With a one-pixel border, grow is 2: a 17-pixel cell gets a 21-pixel box starting 2 pixels
  // higher.
  edit_ = CreateWindowExW(0, L"EDIT", CellText(list_, row, column).c_str(),
                          WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left, cell.top - grow,
                          cell.right - cell.left, cell.bottom - cell.top + 2 * grow, list_, nullptr,
                          reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(list_, GWLP_HINSTANCE)), nullptr);
  if (edit_ == nullptr) return;
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetWindowSubclass(edit_, &ListCellEditor::EditProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(edit_, EM_SETSEL, 0, -1);
  SetFocus(edit_);
}

void ListCellEditor::End(bool keep) {
  if (edit_ == nullptr) return;
  const HWND edit = edit_;
  edit_ = nullptr;  // before the focus moves: losing it ends nothing twice
  std::optional<std::string> text;
  if (keep) text = WindowText(edit);
  if (GetFocus() == edit) SetFocus(list_);
  DestroyWindow(edit);
  // Told last, when the box is gone and edit_ is null, so Editing() is already false inside the
  // callback.
  done_(row_, column_, text);
}

LRESULT CALLBACK ListCellEditor::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
  auto* editor = reinterpret_cast<ListCellEditor*>(self);
  switch (message) {
    case WM_GETDLGCODE:
      // Return, Escape and Tab come to the box, not to the window's dialog keys.
      return DefSubclassProc(edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_TAB || wParam == VK_ESCAPE) {
        editor->End(wParam != VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L'\r' || wParam == L'\t' || wParam == 0x1B) return 0;  // no beep
      break;
    case WM_KILLFOCUS:
      // False when End or the destructor is already removing the box, since both clear edit_
      // first.
      if (editor->edit_ == edit) editor->End(true);
      return 0;
    case WM_NCDESTROY: RemoveWindowSubclass(edit, &ListCellEditor::EditProc, kSubclassId); break;
    default: break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace zelt::app::win32
