#include "fonts/font_file_size.h"

#include <filesystem>
#include <fstream>

namespace zelt {

std::int64_t FontFileSize(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return -1;
  std::ifstream file(path, std::ios::binary);
  if (!file) return -1;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace zelt
