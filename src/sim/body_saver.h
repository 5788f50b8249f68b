#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "job_report.h"

namespace zelt::sim {

// Keeps the body of each job in a file of its own, named after the job's number and
// kind, written as the bytes arrive.
class BodySaver {
 public:
  // Creates the folder if needed; throws std::runtime_error when it cannot.
  explicit BodySaver(std::filesystem::path folder);

  void Write(std::uint64_t number, JobKind kind, std::span<const std::uint8_t> bytes);
  // Closes the job's file (an empty one when a body was due but none came) and returns
  // its path, or an empty path for a job without a body.
  std::filesystem::path Finish(const JobReport& report);

  static std::string FileName(std::uint64_t number, JobKind kind);

 private:
  void OpenFor(std::uint64_t number, JobKind kind);

  std::filesystem::path folder_;
  std::ofstream file_;
  std::uint64_t openNumber_ = 0;
  std::filesystem::path openPath_;
};

}  // namespace zelt::sim
