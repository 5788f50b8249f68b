#include "port/win32/win32_port_claim.h"

#include <windows.h>

#include "port/ascii_case.h"

namespace zelt {

std::string Win32PortClaim::IdentityOf(const std::string& createFileName) {
  std::string name = UpperCase(createFileName);
  if (name.rfind("\\\\.\\", 0) == 0 || name.rfind("\\\\?\\", 0) == 0) name.erase(0, 4);
  // A kernel object's name may not hold a backslash after its namespace.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

Win32PortClaim::Result Win32PortClaim::Take(const std::string& identity) {
  Release();
  identity_ = identity;
  if (identity.empty()) return Result::Unavailable;
  const std::string name = "Global\\zelt-download-tool-port-" + identity;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return Result::Unavailable;
  // An abandoned mutex (a run that was killed) is ours all the same.
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    identity_.clear();
    return Result::InUse;
  }
  mutex_ = mutex;
  return Result::Taken;
}

void Win32PortClaim::Release() {
  if (mutex_ != nullptr) {
    ReleaseMutex(static_cast<HANDLE>(mutex_));
    CloseHandle(static_cast<HANDLE>(mutex_));
  }
  mutex_ = nullptr;
  identity_.clear();
}

}  // namespace zelt
