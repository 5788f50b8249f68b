#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelt::test {

// A file in the temporary folder that is removed when the test is done with it.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes);
  explicit TempFile(const std::string& text)
      : TempFile(std::vector<std::uint8_t>(text.begin(), text.end())) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Write(const std::vector<std::uint8_t>& bytes) const;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A folder in the temporary folder for files whose names matter; removed with
// everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `name` (folders in it are made) and returns its full path.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string Write(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

 private:
  std::filesystem::path path_;
};

// `count` bytes of a repeating pattern that is not a multiple of common chunk sizes.
std::vector<std::uint8_t> PatternBytes(std::size_t count);

}  // namespace zelt::test
