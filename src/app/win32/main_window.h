// The main window on Windows (Win32 API); its Qt twin is qt/main_window (TForm1).

#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/button_jobs.h"
#include "app/core/control_table.h"
#include "app/core/handler_guard.h"
#include "app/core/job_buttons.h"
#include "app/core/job_window.h"
#include "app/core/keywords.h"
#include "app/win32/kept_focus.h"
#include "app/win32/progress_window.h"
#include "app/win32/win32_job_host.h"

namespace zelt::app::win32 {

class FontDialog;

// The main window on the Win32 API: every control of the window core's table as a
// native control at its bounds, the keywords typed on Button1, the job buttons, the
// status line, the progress window and Timer1.
class MainWindow : private JobWindow {
 public:
  // The control id of the table's control at `index`.
  static constexpr int kFirstControlId = 100;

  MainWindow(HINSTANCE instance, MessageBoxes& boxes, Win32JobHost::OsPortFactory makeOsPort);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return window_; }
  HWND Control(std::string_view name) const;
  void Show();

  void SetFontDialog(FontDialog* dialog) { fontDialog_ = dialog; }
  void SetRadioPassword(const std::string& password) { radioPassword_ = password; }

  PortCode SelectedPortCode() const;
  const std::string& KeyBuffer() const { return keywords_.Text(); }

  // Closes the window, asking first while a port job runs (see JobButtons).
  void RequestClose();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK KeywordProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void CreateControls();
  void Layout(int dpi);
  HFONT FontOf(const ControlFont& font);
  int Scale(int pixels) const;
  void PlaceStatusBar();
  void SetClientHeight(int height);
  void Button1KeyPress(char key);
  void Pressed(int controlId);
  void RunJob(WindowJob job);
  LRESULT DrawLockedButton(const NMCUSTOMDRAW& draw);

  // JobWindow: the controls as the button jobs see them.
  std::string ControlText(std::string_view control) const override;
  int SelectedIndex(std::string_view combo) const override;
  std::vector<std::string> MemoLines(std::string_view memo) const override;
  void SetCaption(std::string_view control, std::string_view caption) override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetLooksLocked(std::string_view control, bool locked) override;
  std::optional<FontChoice> ChooseFont() override;
  void ClearFontChoice() override;

  HINSTANCE instance_;
  MessageBoxes& boxes_;
  HWND window_ = nullptr;
  std::vector<HWND> controls_;  // in the order of MainWindowControls()
  std::map<std::pair<int, bool>, HFONT> fonts_;
  int dpi_ = 96;
  KeywordBuffer keywords_;
  Win32JobHost host_;
  JobButtons buttons_;
  std::set<HWND> lookedLocked_;
  // The control that had the focus when the window was last deactivated (a message
  // box, a file dialog, Alt+Tab); it gets it back on activation, as in a dialog.
  KeptFocus keptFocus_;
  std::unique_ptr<ProgressWindow> progress_;
  FontDialog* fontDialog_ = nullptr;
  std::string radioPassword_;
};

}  // namespace zelt::app::win32
