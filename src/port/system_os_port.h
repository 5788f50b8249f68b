#pragma once

#include <memory>

#include "port/os_port.h"
#include "port/settings.h"

namespace zelt {

// The OS layer of this platform (POSIX or Win32, chosen at build time).
std::unique_ptr<OsPort> MakeSystemOsPort(const Settings& settings);

}  // namespace zelt
