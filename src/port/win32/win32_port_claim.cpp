#include <windows.h>

#include "port/port_claim.h"
#include "util/ascii_case.h"

namespace zelt {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::string DeviceClaimIdentity(const std::string& createFileName) {
  std::string name = UpperCase(createFileName);
  if (name.rfind("\\\\.\\", 0) == 0 || name.rfind("\\\\?\\", 0) == 0) name.erase(0, 4);
  // A kernel object's name may not hold a backslash after its namespace.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

PortClaim::Result PortClaim::Take(const std::string& identity) {
  Release();
  identity_ = identity;
  if (identity.empty()) return Result::Unavailable;
  const std::string name = "Global\\" + ClaimName(identity);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return Result::Unavailable;
  // An abandoned mutex (a run that was killed) is ours all the same.
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    identity_.clear();
    return Result::InUse;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
  return Result::Taken;
}

void PortClaim::Release() {
  if (handle_ != kNoHandle) {
    ReleaseMutex(AsHandle(handle_));
    CloseHandle(AsHandle(handle_));
  }
  handle_ = kNoHandle;
  identity_.clear();
}

}  // namespace zelt
