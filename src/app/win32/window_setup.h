#pragma once

#include <windows.h>

#include <string>

namespace zelt::app::win32 {

// Which of the program's icons a window class shows.
enum class ClassIcon { None, Large, LargeAndSmall };

// Registers a window class of this program, once per run: the button face behind it,
// the arrow cursor, DefWindowProcW until AttachWindow gives each window its own.
void RegisterWindowClassOnce(HINSTANCE instance, const wchar_t* className, ClassIcon icon);

// Hands the messages of a created window to `procedure`, which finds `self` again
// with WindowSelf (nullptr for the messages that come before).
void AttachWindow(HWND window, void* self, WNDPROC procedure);

template <typename Window>
Window* WindowSelf(HWND window) {
  return reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A font `height` pixels high in `face` (a face that is missing gets the system's
// nearest); the windows' controls are in a variable-pitch sans-serif.
HFONT CreateWindowFont(int height, const std::wstring& face, bool bold = false,
                       BYTE pitchAndFamily = VARIABLE_PITCH | FF_SWISS);

// The resolution of the monitor the window is on (per-monitor aware); the system's
// where Windows cannot tell per window.
int WindowDpi(HWND window);

// The left and top that centre a window of this outer size on the primary screen.
POINT CentredOnScreen(int width, int height);

}  // namespace zelt::app::win32
