#pragma once

#include <string>

namespace zelt::app {

// Every message box the window shows goes through here, so tests can answer and
// record them instead of hunting modal dialogs.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // A plain box: caption, text, one OK button, no icon.
  virtual void Plain(const std::string& caption, const std::string& text) = 0;
  // An error box (an exception, a settings file that cannot be used): one OK button.
  virtual void Error(const std::string& caption, const std::string& text) = 0;
  // A Yes/No question with a warning icon; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};

}  // namespace zelt::app
