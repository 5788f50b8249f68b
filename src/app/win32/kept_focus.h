// The focus a top-level window gives back when it is activated again, as a dialog does:
// the control that had it when the window was last deactivated, else a fallback.

#pragma once

#include <windows.h>

namespace zelt::app::win32 {

class KeptFocus {
 public:
  // WM_ACTIVATE of `window`; `fallback` takes the focus when the kept control is gone,
  // hidden or disabled.
  void Activated(HWND window, bool active, bool minimised, HWND fallback);
  // The next activation gives the focus to the fallback.
  void Forget() { kept_ = nullptr; }

 private:
  HWND kept_ = nullptr;
};

}  // namespace zelt::app::win32
