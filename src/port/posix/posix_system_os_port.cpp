/*
 * Builds the port for POSIX systems: a PosixOsPort on the default system roots, wrapped together
 * with the network settings.
 */
#include "port/system_os_port.h"

#include "port/posix/posix_os_port.h"

namespace zelt {

std::unique_ptr<OsPort> MakeSystemOsPort(const Settings& settings) {
  return std::make_unique<SystemOsPort>(std::make_unique<PosixOsPort>(settings), settings.network);
}

}  // namespace zelt
