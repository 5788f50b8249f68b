#pragma once

#include <windows.h>

#include <functional>

namespace zelt::app::win32 {

// Top-level windows whose Tab, Shift+Tab, Return and Escape are dialog keys: they move
// the focus or press buttons and never reach a control as characters.
void UseDialogKeys(HWND window);
// Once the window is gone.
void ForgetDialogKeys(HWND window);

// A key of a top-level window that runs `action` whichever of its controls has the
// focus; the key reaches no control.
void UseWindowKey(HWND window, UINT virtualKey, std::function<void()> action);

// Return on this button, while it has the focus, presses it (as Space does).
void PressOnReturn(HWND button);

// Handles the messages waiting now (a job's message pump, so the windows stay live
// during a transfer). A quit request is kept for the main loop.
void ProcessPendingMessages();

// The main loop; returns once the main window has been destroyed.
void RunMessageLoop();

}  // namespace zelt::app::win32
