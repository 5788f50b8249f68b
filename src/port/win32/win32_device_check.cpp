#include <windows.h>

#include <vector>

#include "port/device_check.h"
#include "util/win32/last_error_text.h"

namespace zelt {
namespace {

enum class Rights { Granted, Refused, Unknown };

// Whether this process's user may write to the file `path`, asked of its security
// descriptor as the system would when opening it for writing.
Rights WriteRights(const std::string& path) {
  const SECURITY_INFORMATION wanted =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityA(path.c_str(), wanted, nullptr, 0, &needed);
  if (needed == 0) return Rights::Unknown;
  std::vector<BYTE> descriptor(needed);
  if (!GetFileSecurityA(path.c_str(), wanted, descriptor.data(), needed, &needed)) return Rights::Unknown;

  HANDLE token = nullptr;
  if (!ImpersonateSelf(SecurityImpersonation)) return Rights::Unknown;
  const BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
  RevertToSelf();
  if (!opened) return Rights::Unknown;

  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  DWORD access = GENERIC_WRITE;
  MapGenericMask(&access, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const BOOL checked = AccessCheck(descriptor.data(), token, access, &mapping, &privileges, &privilegesSize,
                                   &granted, &allowed);
  CloseHandle(token);
  if (!checked) return Rights::Unknown;
  return allowed ? Rights::Granted : Rights::Refused;
}

}  // namespace

DeviceCheck CheckDeviceWithoutOpening(const std::string& device, bool takesLineSettings) {
  const DWORD attributes = GetFileAttributesA(device.c_str());
  // COMn, LPT1 and a USB printer's interface are devices, no files: their rights are
  // the driver's, told only when one is opened.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return {{}, "whether " + device + " may be written shows when a real run opens it"};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {device + " is a folder", {}};
  if (takesLineSettings) {
    return {device + " is a file, not a serial device: it cannot take the line's settings", {}};
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return {device + " is read-only", {}};
  switch (WriteRights(device)) {
    case Rights::Granted: return {};
    case Rights::Refused:
      return {device + " may not be written by this user: " + SystemErrorText(ERROR_ACCESS_DENIED), {}};
    case Rights::Unknown: break;
  }
  return {{}, "whether " + device + " may be written shows when a real run opens it"};
}

}  // namespace zelt
