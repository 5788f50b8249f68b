#include <windows.h>

#include <cerrno>
#include <cstring>

#include "util/file_path.h"
#include "util/private_file.h"

namespace zelt {
namespace {

// A reparse point (a symbolic link, a junction) or a folder is refused. A file's readers
// on Windows are those its folder's access list lets in.
bool Refused(const std::string& path, std::string& why) {
  const DWORD attributes = GetFileAttributesW(FilePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;  // not there yet
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    why = "it is a symbolic link";
    return true;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = "it is not a regular file";
    return true;
  }
  return false;
}

}  // namespace

std::FILE* OpenPrivateFile(const std::string& path, bool append, std::string& why) {
  if (Refused(path, why)) return nullptr;
  std::FILE* file = OpenFile(path, append ? "ab" : "wb");
  if (file == nullptr) why = std::strerror(errno);
  return file;
}

std::FILE* OpenRegularFile(const std::string& path, std::string& why) {
  if (Refused(path, why)) return nullptr;
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) why = std::strerror(errno);
  return file;
}

}  // namespace zelt
