// The progress window and its gauge on Windows (Win32 API); its Qt twin is qt/progress_window (TfrmProgress).

#pragma once

#include <windows.h>

#include <cstdint>

#include "transfer/gauge_range.h"

namespace zelt::app::win32 {

// The borderless progress strip (670 x 75 at 96 dpi, scaled to its owner's monitor,
// centred on the screen whenever shown) with
// its gauge: a bar on white filled from the left, the percentage centred on it in
// inverted colours. The gauge repaints only when the whole percentage changes.
class ProgressWindow {
 public:
  // Owned by `owner` (destroyed with it); starts hidden with the range 0..100.
  ProgressWindow(HINSTANCE instance, HWND owner);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  HWND Handle() const { return window_; }
  void Show();
  void Hide();
  bool Visible() const;

  GaugeRange& Range() { return range_; }
  void SetMaxValue(std::int64_t value);
  void SetProgress(std::int64_t value);
  void SetForeColor(COLORREF color);
  // How often the gauge asked to be repainted, for the checks.
  int RepaintRequests() const { return repaints_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Takes the resolution of the owner's monitor: the size and the font follow it.
  void UseDpi(int dpi);
  void Paint(HDC dc);
  template <typename Change>
  void Store(Change change);

  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 0;
  GaugeRange range_;
  COLORREF foreColor_ = RGB(0, 0, 255);
  int repaints_ = 0;
};

}  // namespace zelt::app::win32
