#include "system_os_port.h"

#include "win32_os_port.h"

namespace zelt {

std::unique_ptr<OsPort> MakeSystemOsPort(const Settings& settings) {
  return std::make_unique<Win32OsPort>(settings);
}

}  // namespace zelt
