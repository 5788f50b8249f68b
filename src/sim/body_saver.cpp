/*
 * Writes job bodies to disk through one stream that serves one job at a time: Write opens the file
 * on a job's first bytes, and Finish closes it and hands back path and error. An error stays with
 * its job and stops further writes until the next job's file is opened. Number 0 stands for no
 * open file, so job numbers must start above it.
 */
#include "sim/body_saver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace zelt::sim {

BodySaver::BodySaver(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error || !std::filesystem::is_directory(folder_)) {
    throw std::runtime_error("cannot use " + folder_.string() + " to save bodies" +
                             (error ? ": " + error.message() : ""));
  }
}

std::string BodySaver::FileName(std::uint64_t number, JobKind kind) {
  char name[64];
  std::snprintf(name, sizeof name, "job-%04llu-%s.bin", static_cast<unsigned long long>(number),
                KindName(kind));
  return name;
}

void BodySaver::NoteFailure() {
  // Taken first, because building the message can change errno. Only the first failure of a job is
  // kept.
  const int error = errno;
  if (error_.empty())
    error_ =
        "cannot write " + openPath_.string() + (error != 0 ? ": " + std::string(std::strerror(error)) : "");
}

void BodySaver::OpenFor(std::uint64_t number, JobKind kind) {
  if (openNumber_ == number) return;
  file_.close();
  // close() sets failbit when no file is open; clearing it keeps old state out of this job.
  file_.clear();
  error_.clear();
  openNumber_ = number;
  openPath_ = folder_ / FileName(number, kind);
  errno = 0;
  file_.open(openPath_, std::ios::binary | std::ios::trunc);
  if (!file_) NoteFailure();
}

void BodySaver::Write(std::uint64_t number, JobKind kind, std::span<const std::uint8_t> bytes) {
  OpenFor(number, kind);
  if (!error_.empty()) return;
  errno = 0;
  file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file_) NoteFailure();
}

SavedBody BodySaver::Finish(const JobReport& report) {
  if (!HasBody(report.kind)) return {};
  OpenFor(report.number, report.kind);
  if (error_.empty()) {
    errno = 0;
    // Bytes may still sit in the stream's buffer, so a full disk can show up only at this close.
    file_.close();
    if (file_.fail()) NoteFailure();
  } else {
    file_.close();
  }
  openNumber_ = 0;
  return {openPath_, error_};
}

}  // namespace zelt::sim
