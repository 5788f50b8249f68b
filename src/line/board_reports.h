#pragma once

#include <cstddef>

#include "line/line_board.h"
#include "line/printer_reports.h"

namespace zelt {

// What a printer's job host reports, onto that printer's row of the board.
class BoardReports final : public PrinterReports {
 public:
  BoardReports(LineBoard& board, std::size_t index) : board_(board), index_(index) {}

  void Sent(std::int64_t sent, std::int64_t total) override { board_.SetProgress(index_, sent, total); }
  void Progress(const ProgressReport& progress) override { board_.AddProgress(index_, progress); }
  void Status(const std::string& line, std::optional<std::uint16_t> crc) override {
    board_.AddStatusLine(index_, line, crc);
  }
  // Notes are no failures: the printer's error column and JSON field carry failures only.
  void Message(MessageKind kind, const std::string& text) override {
    if (text.empty()) return;
    if (kind == MessageKind::Failure) {
      board_.AddMessage(index_, text);
    } else {
      board_.AddNote(index_, text);
    }
  }
  void Step(const JobStep& step) override {
    board_.SetStep(index_, step.step, step.steps, step.job, step.title);
  }

 private:
  LineBoard& board_;
  std::size_t index_;
};

}  // namespace zelt
