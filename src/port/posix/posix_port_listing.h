#pragma once

#include "port/port_listing.h"
#include "port/posix/system_roots.h"
#include "port/settings.h"

namespace zelt {

// ListPorts over another device tree and device folder (tests use a temporary tree).
PortListing ListPortsUnder(const Settings& settings, const SystemRoots& roots);

}  // namespace zelt
