#pragma once

#include <cstdint>
#include <string>

namespace zelt {

// A claim on a device that lasts longer than one open of it: the font and table jobs
// close the device between header and body (the printer sees that), and no other run
// of this tool may get the device in between. One file per OS holds the claim:
// - POSIX: a name bound in the abstract socket namespace, so the system drops it with
//   the last descriptor, also when the process is killed; it leaves no file behind.
// - Windows: no lock outlives the device's handle, so the claim is a named mutex that
//   every run of this tool takes before it opens the device; a program that does not ask
//   for it can still open the device between two opens (a serial port then refuses the
//   second open).
class PortClaim {
 public:
  enum class Result { Taken, InUse, Unavailable };

  PortClaim() = default;
  ~PortClaim() { Release(); }
  PortClaim(const PortClaim&) = delete;
  PortClaim& operator=(const PortClaim&) = delete;

  // Claims the device of that identity (see ClaimIdentity). Unavailable: the system
  // offers no such name (the job goes on without the claim).
  Result Take(const std::string& identity);
  bool Holds(const std::string& identity) const { return !identity.empty() && identity == identity_; }
  void Release();

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;  // the socket (POSIX) or the mutex (Windows)
  std::string identity_;
};

// The one identity every name of a device gives: a network printer by its host (any
// case) and port; any other device as the system knows it (DeviceClaimIdentity). Empty
// when the device cannot be looked at.
std::string ClaimIdentity(const std::string& device);

// The system-wide name of the claim on a device of that identity: a hash of it, so every
// identity, however long (a host name may have 253 characters), fits the system's limit
// on such names (108 bytes for a POSIX socket address).
std::string ClaimName(const std::string& identity);

// Per OS: on POSIX the device number of a device node (any name of it), else the file
// system and inode; on Windows the name CreateFileW gets, in one form for "com12",
// "\\.\COM12" and "\\?\COM12" alike.
std::string DeviceClaimIdentity(const std::string& device);

// The one message of a device another run or program holds; label names the device as
// the failure texts do.
std::string InUseText(const std::string& label);

}  // namespace zelt
