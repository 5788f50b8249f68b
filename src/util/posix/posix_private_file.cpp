#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/private_file.h"

namespace zelt {
namespace {

// Refuses a file that is no regular file (a fifo, a device) once it is open.
std::FILE* Checked(int fd, const char* mode, std::string& why) {
  if (fd < 0) {
    why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = "it is not a regular file";
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    why = std::strerror(errno);
    close(fd);
  }
  return file;
}

}  // namespace

std::FILE* OpenPrivateFile(const std::string& path, bool append, std::string& why) {
  // Non-blocking: opening a fifo waits for no reader.
  const int fd = open(
      path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : O_TRUNC),
      S_IRUSR | S_IWUSR | S_IRGRP);
  std::FILE* file = Checked(fd, append ? "a" : "w", why);
  if (file != nullptr) {
    struct stat status {};
    // Older logs were made readable by all; they hold what the new ones do.
    if (fstat(fileno(file), &status) == 0 && (status.st_mode & S_IRWXO) != 0) {
      fchmod(fileno(file), status.st_mode & (S_IRWXU | S_IRWXG));
    }
    fcntl(fileno(file), F_SETFL, fcntl(fileno(file), F_GETFL) & ~O_NONBLOCK);
  }
  return file;
}

std::FILE* OpenRegularFile(const std::string& path, std::string& why) {
  return Checked(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK), "r", why);
}

}  // namespace zelt
