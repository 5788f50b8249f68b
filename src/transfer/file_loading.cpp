#include "file_loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zelt {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw FileReadError("Cannot open file \"" + path + "\". " + std::strerror(error));
}

}  // namespace

std::vector<std::uint8_t> LoadWholeFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) Fail(path, errno);

  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) Fail(path, errno ? errno : EIO);
  return bytes;
}

}  // namespace zelt
