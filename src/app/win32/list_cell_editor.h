// An edit box over one cell of a report list view, for the columns the list's own label
// editing (its first column only) does not reach.

#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace zelt::app::win32 {

// Return, Tab or leaving the box keeps the text, Escape drops it; either way the box goes
// and `done` is told, with nullopt when the edit was dropped.
class ListCellEditor {
 public:
  using Done = std::function<void(int row, int column, const std::optional<std::string>& text)>;

  ListCellEditor(HWND list, Done done) : list_(list), done_(std::move(done)) {}
  ~ListCellEditor();
  ListCellEditor(const ListCellEditor&) = delete;
  ListCellEditor& operator=(const ListCellEditor&) = delete;

  // Opens the box over the cell, with its text selected, and gives it the focus.
  void Begin(int row, int column, HFONT font);
  bool Editing() const { return edit_ != nullptr; }

 private:
  static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR self);
  void End(bool keep);

  HWND list_;
  Done done_;
  HWND edit_ = nullptr;
  int row_ = -1;
  int column_ = -1;
};

}  // namespace zelt::app::win32
