#pragma once

#include "port_listing.h"
#include "settings.h"
#include "system_roots.h"

namespace zelt {

// ListPorts over another device tree and device folder (tests use a temporary tree).
PortListing ListPortsUnder(const Settings& settings, const SystemRoots& roots);

}  // namespace zelt
