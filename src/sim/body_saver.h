#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "sim/job_report.h"

namespace zelt::sim {

// Where a job's body was kept, or why it could not be.
struct SavedBody {
  std::filesystem::path path;  // empty for a job without a body
  std::string error;           // empty when the whole body was kept
};

// Keeps the body of each job in a file of its own, named after the job's number and
// kind, written as the bytes arrive. A file that cannot be written fails the saving of
// that job only: the job itself is still decoded and reported.
class BodySaver {
 public:
  // Creates the folder if needed; throws std::runtime_error when it cannot.
  explicit BodySaver(std::filesystem::path folder);

  void Write(std::uint64_t number, JobKind kind, std::span<const std::uint8_t> bytes);
  // Closes the job's file (an empty one when a body was due but none came) and says
  // where it is, or why it could not be written.
  SavedBody Finish(const JobReport& report);

  static std::string FileName(std::uint64_t number, JobKind kind);

 private:
  void OpenFor(std::uint64_t number, JobKind kind);
  void NoteFailure();

  std::filesystem::path folder_;
  std::ofstream file_;
  std::uint64_t openNumber_ = 0;
  std::filesystem::path openPath_;
  std::string error_;  // of the open job's file
};

}  // namespace zelt::sim
