#include "body_saver.h"

#include <cstdio>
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

void BodySaver::OpenFor(std::uint64_t number, JobKind kind) {
  if (openNumber_ == number && file_.is_open()) return;
  file_.close();
  openNumber_ = number;
  openPath_ = folder_ / FileName(number, kind);
  file_.open(openPath_, std::ios::binary | std::ios::trunc);
  if (!file_) throw std::runtime_error("cannot write " + openPath_.string());
}

void BodySaver::Write(std::uint64_t number, JobKind kind, std::span<const std::uint8_t> bytes) {
  OpenFor(number, kind);
  file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file_) throw std::runtime_error("cannot write " + openPath_.string());
}

std::filesystem::path BodySaver::Finish(const JobReport& report) {
  if (!HasBody(report.kind)) return {};
  OpenFor(report.number, report.kind);
  file_.close();
  openNumber_ = 0;
  return openPath_;
}

}  // namespace zelt::sim
