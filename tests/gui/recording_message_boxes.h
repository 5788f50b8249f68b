#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/core/message_boxes.h"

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
    Record({Kind::Plain, caption, text});
  }
  void Error(const std::string& caption, const std::string& text) override {
    Record({Kind::Error, caption, text});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    Record({Kind::Question, caption, text});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<Box> boxes;
  std::deque<bool> answers;  // Yes = true; No once the script runs out
  // Runs while a box is up, as if the operator looked at the screen before answering.
  std::function<void(const Box&)> whileShown;

 private:
  void Record(const Box& box) {
    boxes.push_back(box);
    if (whileShown) whileShown(box);
  }
};

}  // namespace zelt::test
