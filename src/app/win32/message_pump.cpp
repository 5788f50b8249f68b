/*
 * Takes messages from the thread's queue and offers each one to the window keys, then to the
 * dialog keys of registered top-level windows, and last to ordinary translation and dispatch. The
 * blocking main loop and the non-blocking pump share this route, so keys act alike in both. The
 * registrations and the quit flag are unlocked file-wide state, so use them from the thread that
 * runs the windows.
 */
#include "app/win32/message_pump.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace zelt::app::win32 {
namespace {

std::vector<HWND>& DialogKeyWindows() {
  static std::vector<HWND> windows;
  return windows;
}

struct WindowKey {
  HWND window;
  UINT virtualKey;
  std::function<void()> action;
};

std::vector<WindowKey>& WindowKeys() {
  static std::vector<WindowKey> keys;
  return keys;
}

// PeekMessageW takes WM_QUIT off the queue for good, so this flag carries it to RunMessageLoop,
// which would otherwise go on waiting in GetMessageW.
bool quitRequested = false;

// Runs the window key's action; true when the message was one.
bool RanWindowKey(const MSG& message, HWND root) {
  if (message.message != WM_KEYDOWN || root == nullptr) return false;
  for (const WindowKey& key : WindowKeys()) {
    if (key.window != root || key.virtualKey != message.wParam) continue;
    const std::function<void()> action = key.action;  // the action may change the list
    action();
    return true;
  }
  return false;
}

void Dispatch(MSG& message) {
  const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (RanWindowKey(message, root)) return;
  const auto& windows = DialogKeyWindows();
  // When IsDialogMessageW returns true it has already translated and dispatched the message;
  // passing it on would handle it twice.
  if (root && std::find(windows.begin(), windows.end(), root) != windows.end() &&
      IsDialogMessageW(root, &message)) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// The dialog keys press the focused button on Return when it says it is a default button.
LRESULT CALLBACK DefaultOnFocusProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    return (DefSubclassProc(button, message, wParam, lParam) & ~DLGC_UNDEFPUSHBUTTON) | DLGC_DEFPUSHBUTTON;
  }
  return DefSubclassProc(button, message, wParam, lParam);
}

}  // namespace

void PressOnReturn(HWND button) { SetWindowSubclass(button, &DefaultOnFocusProc, 2, 0); }

void UseDialogKeys(HWND window) { DialogKeyWindows().push_back(window); }

// Clears both registrations, because Windows can reuse a handle and a stale entry would then act
// on an unrelated window.
void ForgetDialogKeys(HWND window) {
  auto& windows = DialogKeyWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
  auto& keys = WindowKeys();
  keys.erase(std::remove_if(keys.begin(), keys.end(),
                            [window](const WindowKey& key) { return key.window == window; }),
             keys.end());
}

void UseWindowKey(HWND window, UINT virtualKey, std::function<void()> action) {
  WindowKeys().push_back({window, virtualKey, std::move(action)});
}

void ProcessPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quitRequested = true;
      // Messages behind the quit stay queued.
      break;
    }
    Dispatch(message);
  }
}

void RunMessageLoop() {
  MSG message;
  while (!quitRequested && GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

}  // namespace zelt::app::win32
