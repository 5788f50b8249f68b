/*
 * Measures a file's length, with -1 for a failed check.
 */
#include "fonts/font_file_size.h"
#include "util/file_path.h"

#include <filesystem>
#include <fstream>

namespace zelt {

std::int64_t FontFileSize(const std::string& path) {
  std::error_code error;
  const std::filesystem::path filePath = FilePath(path);
  if (!std::filesystem::is_regular_file(filePath, error)) return -1;
  // The open tests read permission, which asking for the size alone would not.
  std::ifstream file(filePath, std::ios::binary);
  if (!file) return -1;
  const auto size = std::filesystem::file_size(filePath, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace zelt
