#pragma once

#include <string>
#include <vector>

namespace zelt::dashboard {

// This machine's addresses that other machines may reach it on: every interface's that
// is up, loopback and IPv6 link-local ones left out (those need a zone to be of use).
std::vector<std::string> MachineAddresses();

}  // namespace zelt::dashboard
