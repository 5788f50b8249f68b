/*
 * Walks the system's interface list and returns each usable address as text, in the list's order.
 * An interface with several addresses has an entry for each; a failed query gives an empty result,
 * just like a machine with no network.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <boost/asio/ip/address.hpp>

#include "dashboard/machine_addresses.h"

namespace zelt::dashboard {

std::vector<std::string> MachineAddresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so this is tested before its family is
    // read.
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 ||
        (entry->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    boost::asio::ip::address address;
    if (entry->ifa_addr->sa_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      address = boost::asio::ip::address_v4(ntohl(v4->sin_addr.s_addr));
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      boost::asio::ip::address_v6::bytes_type bytes{};
      std::copy(std::begin(v6->sin6_addr.s6_addr), std::end(v6->sin6_addr.s6_addr), bytes.begin());
      const boost::asio::ip::address_v6 address6(bytes);
      if (address6.is_link_local()) continue;
      address = address6;
    } else {
      continue;
    }
    if (!address.is_loopback()) found.push_back(address.to_string());
  }
  freeifaddrs(list);
  return found;
}

}  // namespace zelt::dashboard
