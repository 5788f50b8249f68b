/*
 * Judges from file metadata and access rights whether a device could be written, so the check
 * itself disturbs nothing. The first text of the result is a firm refusal, the second a doubt that
 * a real run has to settle. Both stay empty when nothing speaks against the device.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port/device_check.h"

namespace zelt {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no character device";
}

}  // namespace

DeviceCheck CheckDeviceWithoutOpening(const std::string& device, bool takesLineSettings) {
  struct stat info {};
  if (stat(device.c_str(), &info) != 0) {
    return {
        {},
        "whether " + device + " can be used shows when a real run opens it (" + std::strerror(errno) + ")"};
  }
  // stat follows links, so a link to a tty counts as the character device it leads to.
  if (takesLineSettings && !S_ISCHR(info.st_mode)) {
    return {
        device + " is " + KindOf(info.st_mode) + ", not a serial device: it cannot take the line's settings",
        {}};
  }
  // The effective user's rights, as the open of a real run has them.
  if (faccessat(AT_FDCWD, device.c_str(), W_OK, AT_EACCESS) != 0) {
    const int error = errno;
    // These three are a firm no. Another error, such as ENOENT when the node vanished after stat,
    // stays a doubt.
    if (error == EACCES || error == EPERM || error == EROFS) {
      return {device + " may not be written by this user: " + std::strerror(error), {}};
    }
    return {{},
            "whether " + device + " may be written shows when a real run opens it (" + std::strerror(error) +
                ")"};
  }
  return {};
}

}  // namespace zelt
