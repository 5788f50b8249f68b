#pragma once

#include <string>

namespace zelt {

// A claim on a device that lasts longer than one open of it: the font and table jobs
// close the device between header and body (the printer sees that), and no other run
// of this tool may get the device in between. The claim is a name bound in the abstract
// socket namespace, so the system drops it with the last descriptor, also when the
// process is killed; it leaves no file behind.
class PosixPortClaim {
 public:
  enum class Result { Taken, InUse, Unavailable };

  PosixPortClaim() = default;
  ~PosixPortClaim() { Release(); }
  PosixPortClaim(const PosixPortClaim&) = delete;
  PosixPortClaim& operator=(const PosixPortClaim&) = delete;

  // The device's identity: its device number for a device node (any name of it), else
  // its file system and inode. Empty when the path cannot be looked at.
  static std::string IdentityOf(const std::string& path);

  // Claims the device of that identity. Unavailable: the system offers no such name
  // (the job goes on with the device lock alone).
  Result Take(const std::string& identity);
  bool Holds(const std::string& identity) const { return !identity.empty() && identity == identity_; }
  void Release();

 private:
  int socket_ = -1;
  std::string identity_;
};

}  // namespace zelt
