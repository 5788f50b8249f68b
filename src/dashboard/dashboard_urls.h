#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dashboard/dashboard_access.h"

namespace zelt::dashboard {

// Where a browser can open a dashboard, first the one to print first. On every address
// (0.0.0.0, ::), which no other machine can open, they are the machine's name and each of
// its addresses (IPv4 only for 0.0.0.0); with none of those, loopback's.
std::vector<std::string> DashboardUrls(const DashboardAddress& listen, std::uint16_t port,
                                       const std::string& machineName,
                                       const std::vector<std::string>& machineAddresses);

// The same for this machine: its name and addresses as the system tells them.
std::vector<std::string> DashboardUrlsHere(const DashboardAddress& listen, std::uint16_t port);

// "HEADING: URL" and a line for each other URL.
void PrintDashboardUrls(std::ostream& err, const std::string& heading, const std::vector<std::string>& urls);

}  // namespace zelt::dashboard
