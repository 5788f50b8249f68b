/*
 * Collects, as text, the unicast IP addresses of the adapters that are up, leaving out loopback
 * and IPv6 link-local ones. One system call fills a byte buffer with linked records, and the loops
 * walk the adapters and then each one's addresses inside that buffer. A failed call gives an empty
 * list.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <boost/asio/ip/address.hpp>
#include <vector>

#include "dashboard/machine_addresses.h"

namespace zelt::dashboard {

std::vector<std::string> MachineAddresses() {
  std::vector<std::string> found;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // A call that finds the buffer too small writes the needed size into size, so the next pass
  // grows to it; the cap stops endless retries if the need keeps growing.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_UNSPEC,
                                  GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return found;
  for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (const auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
      const sockaddr* socket = unicast->Address.lpSockaddr;
      boost::asio::ip::address address;
      if (socket->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(socket);
        // The socket holds the address in network byte order, while address_v4 takes a host-order
        // integer.
        address = boost::asio::ip::address_v4(ntohl(v4->sin_addr.s_addr));
      } else if (socket->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(socket);
        boost::asio::ip::address_v6::bytes_type bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = v6->sin6_addr.s6_addr[i];
        const boost::asio::ip::address_v6 address6(bytes);
        // A link-local address needs its interface's scope to be reachable, and these bytes carry
        // none.
        if (address6.is_link_local()) continue;
        address = address6;
      } else {
        continue;
      }
      if (!address.is_loopback()) found.push_back(address.to_string());
    }
  }
  return found;
}

}  // namespace zelt::dashboard
