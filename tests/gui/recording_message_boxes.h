#pragma once

#include <deque>
#include <string>
#include <vector>

#include "message_boxes.h"

namespace zelt::test {

// Records every box the window shows and answers questions from a script.
class RecordingMessageBoxes final : public app::MessageBoxes {
 public:
  enum class Kind { Plain, Error, Question };
  struct Box {
    Kind kind;
    std::string caption;
    std::string text;
  };

  void Plain(const std::string& caption, const std::string& text) override {
    boxes.push_back({Kind::Plain, caption, text});
  }
  void Error(const std::string& caption, const std::string& text) override {
    boxes.push_back({Kind::Error, caption, text});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    boxes.push_back({Kind::Question, caption, text});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<Box> boxes;
  std::deque<bool> answers;  // Yes = true; No once the script runs out
};

}  // namespace zelt::test
