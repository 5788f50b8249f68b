// The "Select Font" dialog on Windows (Win32 API); its Qt twin is qt/font_dialog (TForm2).

#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/dpi_scaling.h"
#include "app/win32/kept_focus.h"
#include "fonts/font_catalog.h"
#include "transfer/font_choice.h"

namespace zelt::app::win32 {

// "Select Font" on the Win32 API: the installed TrueType fonts in a report-style list
// view, a preview of the selected entry in its own face, OK and Cancel. Modeless and
// owned by the main window (no taskbar button, always above it); closing only hides it.
// Row 0 is current once filled; Return is OK, Escape Cancel, a double-click on a row
// chooses it. Sizes are at 96 dpi, scaled to the monitor. The choice stays in the
// dialog until the font download has used it up.
class FontDialog {
 public:
  using MessageBox = std::function<void(const std::string& text)>;

  FontDialog(HINSTANCE instance, HWND owner, FontCatalog& catalog, MessageBox showMessage);
  ~FontDialog();
  FontDialog(const FontDialog&) = delete;
  FontDialog& operator=(const FontDialog&) = delete;

  HWND Handle() const { return window_; }

  // Empties the choice, centres the dialog and lists the fonts; "Can't open font" when
  // the list cannot be read (the rows stay as they were).
  void FillFontList();

  // Shows the dialog, fills it and runs the message pump while the choice is
  // incomplete and the dialog is the active window. The complete choice, or nothing.
  std::optional<FontChoice> WaitForChoice();
  void ClearChoice();

  const std::string& SelectedFontName() const { return name_; }
  const std::string& SelectedFontFile() const { return file_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  HWND Control(const std::string& name) const;
  void PlaceControls(bool active);
  // Fonts, window size and control bounds at the monitor's resolution.
  void UseDpi(int dpi);
  void CreateFonts();
  void DeleteFonts();
  void MakeRowCurrent(int row);
  void CentreOnDesktop();
  void Preview(int row);
  int CurrentRow() const;
  std::string Cell(int row, int column) const;
  void SetCell(int row, int column, const std::string& text);
  void Ok();
  void Cancel();

  HINSTANCE instance_;
  FontCatalog& catalog_;
  MessageBox showMessage_;
  HWND window_ = nullptr;
  std::map<std::string, HWND> controls_;
  HFONT dialogFont_ = nullptr;
  HFONT buttonFont_ = nullptr;
  HFONT previewFont_ = nullptr;
  std::vector<std::string> paths_;  // the file of each listed row
  std::map<std::string, bool> loadedFiles_;
  std::string name_;
  std::string file_;
  std::string path_;
  int dpi_ = kDesignDpi;
  bool active_ = false;  // the controls are at their bounds from the first activation on
  KeptFocus keptFocus_;
  bool centred_ = false;
  bool filling_ = false;
};

}  // namespace zelt::app::win32
