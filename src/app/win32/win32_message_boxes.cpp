/*
 * Shows each box through MessageBoxW, which returns only once the person has closed it, so the
 * caller waits; while no owner is set the box belongs to no window.
 */
#include "app/win32/win32_message_boxes.h"

#include "app/win32/wide_text.h"

namespace zelt::app::win32 {

void Win32MessageBoxes::Plain(const std::string& caption, const std::string& text) {
  MessageBoxW(owner_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK);
}

void Win32MessageBoxes::Error(const std::string& caption, const std::string& text) {
  MessageBoxW(owner_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

// A box that cannot be shown returns 0, which counts as No.
bool Win32MessageBoxes::AskYesNo(const std::string& caption, const std::string& text) {
  return MessageBoxW(owner_, Wide(text).c_str(), Wide(caption).c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace zelt::app::win32
