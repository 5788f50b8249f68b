/*
 * Hands out one byte trace per printer label, created on first request and shared by later ones.
 * The mutex guards the map against workers asking at once, and all traces get the same start time,
 * taken when the object is built.
 */
#include "cli/line/line_traces.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "line/line_log.h"
#include "util/file_path.h"

namespace zelt::cli {

LineTraces::LineTraces(std::string folder, std::string commandLine, Clock& clock, bool full)
    : folder_(std::move(folder)),
      commandLine_(std::move(commandLine)),
      clock_(clock),
      start_(clock.Now()),
      full_(full) {
  // The error_code form does not throw on a file system error, so the message below can name the
  // folder.
  std::error_code error;
  std::filesystem::create_directories(FilePath(folder_), error);
  if (error || !std::filesystem::is_directory(FilePath(folder_))) {
    throw std::runtime_error("Cannot use the trace folder \"" + folder_ +
                             "\": " + (error ? error.message() : std::string("not a folder")));
  }
}

std::shared_ptr<trace::ByteTrace> LineTraces::For(const std::string& label) {
  std::lock_guard lock(mutex_);
  // If creating the trace throws, this empty entry stays: the next call tries again, and Failures
  // skips it.
  auto& trace = traces_[label];
  if (!trace) {
    trace = std::make_shared<trace::ByteTrace>(PathText(FilePath(folder_) / LabelFileName(label, ".trace")),
                                               clock_, start_, full_);
    trace->Note("run: " + commandLine_);
  }
  return trace;
}

std::vector<std::string> LineTraces::Failures() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> failures;
  for (const auto& [label, trace] : traces_) {
    if (!trace) continue;
    if (auto failure = trace->Failure()) failures.push_back(*failure);
  }
  return failures;
}

}  // namespace zelt::cli
