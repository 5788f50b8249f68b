#pragma once

#include <windows.h>

#include "app/core/message_boxes.h"

namespace zelt::app::win32 {

// The window's message boxes: MessageBoxW, modal over the main window.
class Win32MessageBoxes final : public MessageBoxes {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }

  void Plain(const std::string& caption, const std::string& text) override;
  void Error(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace zelt::app::win32
