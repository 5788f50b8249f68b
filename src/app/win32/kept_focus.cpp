/*
 * Remembers which child held the focus when a window is deactivated and focuses it again on
 * activation, or the fallback if it cannot; minimised windows are skipped.
 */
#include "app/win32/kept_focus.h"

namespace zelt::app::win32 {

void KeptFocus::Activated(HWND window, bool active, bool minimised, HWND fallback) {
  if (!active) {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window, focus)) kept_ = focus;
    return;
  }
  if (minimised) return;
  HWND focus = kept_;
  if (focus == nullptr || !IsWindow(focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus))
    focus = fallback;
  SetFocus(focus);
}

}  // namespace zelt::app::win32
