#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/progress_report.h"

namespace zelt {

// A message of a printer's job: a failure (or how a job ended) stays in the printer's
// error; a note only tells what goes on ("ok" before a raw file).
enum class MessageKind { Failure, Note };

// A recipe's step a printer's jobs belong to from now on: `step` of `steps`, its job
// ("font") and title ("3/6 font B"). Step 0: the recipe went through.
struct JobStep {
  int step = 0;
  int steps = 0;
  std::string job;
  std::string title;
};

// What one printer's job host tells of its jobs, as values, on the printer's worker
// thread: a line's board, a window's tile, a test's recorder.
class PrinterReports {
 public:
  virtual ~PrinterReports() = default;
  // After every chunk of a download: the figures so far (for a board's row; no event).
  virtual void Sent(std::int64_t sent, std::int64_t total) = 0;
  // A reading of the download: at its start, at most five a second, and its last
  // (`final`) however it ended.
  virtual void Progress(const ProgressReport& progress) = 0;
  // A download went out whole: its status line, and the CRC-16 a firmware job sent.
  virtual void Status(const std::string& line, std::optional<std::uint16_t> crc) = 0;
  virtual void Message(MessageKind kind, const std::string& text) = 0;
  virtual void Step(const JobStep& step) = 0;
};

}  // namespace zelt
