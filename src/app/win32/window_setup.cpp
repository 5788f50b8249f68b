/*
 * Covers the steps from a window class to a working window, with helpers for its font, resolution
 * and place. A class has to be registered before a window is created with its name. The window
 * then runs on DefWindowProcW until AttachWindow gives it an object and a procedure.
 */
#include "app/win32/window_setup.h"

#include <set>

#include "app/core/centring.h"

namespace zelt::app::win32 {

void RegisterWindowClassOnce(HINSTANCE instance, const wchar_t* className, ClassIcon icon) {
  static std::set<std::wstring> registered;  // the window thread's alone
  // A later call with the same name stops here, whatever icon it asks for.
  if (!registered.insert(className).second) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  if (icon != ClassIcon::None) windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (icon == ClassIcon::LargeAndSmall) windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // As a class brush, a system colour is given as its index plus one.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  RegisterClassExW(&windowClass);
}

void AttachWindow(HWND window, void* self, WNDPROC procedure) {
  // The object goes in first: the new procedure may look for it through WindowSelf at its very
  // first message.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

HFONT CreateWindowFont(int height, const std::wstring& face, bool bold, BYTE pitchAndFamily) {
  // A negative height asks for the height of the characters; a positive one would include the
  // internal leading.
  return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face.c_str());
}

int WindowDpi(HWND window) {
  // GetDpiForWindow came with Windows 10 1607; looked up so the program still starts before it.
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow != nullptr && window != nullptr) {
    if (const UINT dpi = getDpiForWindow(window); dpi != 0) return static_cast<int>(dpi);
  }
  // Reached when the function is missing, there is no window or the call returned 0.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

POINT CentredOnScreen(int width, int height) {
  const Bounds at =
      CentredIn({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, width, height);
  return {at.left, at.top};
}

}  // namespace zelt::app::win32
