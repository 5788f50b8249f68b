/*
 * Builds the Windows port: a Win32OsPort wrapped, together with the network settings, in a
 * SystemOsPort.
 */
#include "port/system_os_port.h"

#include "port/win32/win32_os_port.h"

namespace zelt {

std::unique_ptr<OsPort> MakeSystemOsPort(const Settings& settings) {
  return std::make_unique<SystemOsPort>(std::make_unique<Win32OsPort>(settings), settings.network);
}

}  // namespace zelt
