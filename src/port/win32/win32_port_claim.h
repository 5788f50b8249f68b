#pragma once

#include <string>

namespace zelt {

// A claim on a device that lasts longer than one open of it: the font and table jobs
// close the device between header and body (the printer sees that), and no other run
// of this tool may get the device in between. Windows offers no lock that outlives the
// device's handle, so the claim is a named mutex of the device name that every run of
// this tool takes before it opens the device; a program that does not ask for it can
// still open the device between two opens (a serial port then refuses the second open).
class Win32PortClaim {
 public:
  enum class Result { Taken, InUse, Unavailable };

  Win32PortClaim() = default;
  ~Win32PortClaim() { Release(); }
  Win32PortClaim(const Win32PortClaim&) = delete;
  Win32PortClaim& operator=(const Win32PortClaim&) = delete;

  // One identity for the forms of a name: "com12", "\\.\COM12" and "\\?\COM12" alike.
  static std::string IdentityOf(const std::string& createFileName);

  Result Take(const std::string& identity);
  bool Holds(const std::string& identity) const { return !identity.empty() && identity == identity_; }
  void Release();

 private:
  void* mutex_ = nullptr;  // HANDLE; owned by the thread that took it
  std::string identity_;
};

}  // namespace zelt
