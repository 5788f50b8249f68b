/*
 * Turns a device path into an identity and holds that identity as a bound abstract socket name, so
 * a second holder fails at bind. The socket never listens: the open descriptor is the whole claim.
 * Take releases an earlier claim first, so one object holds at most one device.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "port/port_claim.h"

namespace zelt {

std::string DeviceClaimIdentity(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return {};
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    // On Linux a tty with major 4 and minor 64 gives "c1088", whichever path leads to it.
    return (S_ISCHR(info.st_mode) ? "c" : "b") + std::to_string(info.st_rdev);
  }
  return "f" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

PortClaim::Result PortClaim::Take(const std::string& identity) {
  Release();
  identity_ = identity;
  if (identity.empty()) return Result::Unavailable;

  // A leading zero byte puts the name in the abstract namespace.
  const std::string name = std::string(1, '\0') + ClaimName(identity);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.size() > sizeof address.sun_path) return Result::Unavailable;
  std::memcpy(address.sun_path, name.data(), name.size());

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Result::Unavailable;
  // The length ends with the name: abstract names are compared over their full length, so trailing
  // zero bytes would count as part of it.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    close(fd);
    if (error == EADDRINUSE) {
      identity_.clear();
      return Result::InUse;
    }
    return Result::Unavailable;
  }
  handle_ = fd;
  return Result::Taken;
}

void PortClaim::Release() {
  if (handle_ != kNoHandle) close(static_cast<int>(handle_));
  handle_ = kNoHandle;
  identity_.clear();
}

}  // namespace zelt
