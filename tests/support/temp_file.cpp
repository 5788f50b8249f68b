/*
 * Gives tests files and folders under the system's temporary directory that are removed when their
 * owner is destroyed, plus repeatable content to fill them with.
 */
#include "support/temp_file.h"

#include <atomic>
#include <fstream>
#include <random>

#include "util/file_path.h"

namespace zelt::test {

namespace {

std::filesystem::path UniqueTempPath(const std::string& suffix) {
  static std::atomic<int> counter{0};
  std::random_device random;
  // The counter keeps paths within one process apart even if the random number repeats; the random
  // number separates processes.
  return std::filesystem::temp_directory_path() /
         ("zelt-test-" + std::to_string(random()) + "-" + std::to_string(counter++) + suffix);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TempFile::TempFile(const std::vector<std::uint8_t>& bytes) : path_(UniqueTempPath(".bin")) { Write(bytes); }

TempFile::~TempFile() {
  // The error_code overload reports a failed removal without throwing, which in a destructor would
  // end the program.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void TempFile::Write(const std::vector<std::uint8_t>& bytes) const { WriteBytes(path_, bytes); }

TempFolder::TempFolder() : path_(UniqueTempPath("")) { std::filesystem::create_directories(path_); }

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  // The name is the program's text (UTF-8 on Windows), and so is the path returned.
  const std::filesystem::path file = path_ / FilePath(name);
  // Lets name contain folders, which are created on the way.
  std::filesystem::create_directories(file.parent_path());
  WriteBytes(file, bytes);
  return PathText(file);
}

std::vector<std::uint8_t> PatternBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // i * 7 alone would repeat every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte 256 is 1.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

}  // namespace zelt::test
