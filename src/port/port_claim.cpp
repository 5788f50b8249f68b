#include "port/port_claim.h"

#include "net/tcp_device.h"
#include "util/ascii_case.h"

namespace zelt {

std::string ClaimIdentity(const std::string& device) {
  if (!IsTcpDevice(device)) return DeviceClaimIdentity(device);
  const TcpAddressParse parsed = ParseTcpDevice(device);
  if (!parsed.address) return {};
  TcpAddress address = *parsed.address;
  address.host = LowerCase(address.host);
  return "tcp-" + FormatHostPort(address);
}

std::string InUseText(const std::string& label) { return label + " is in use by another program"; }

}  // namespace zelt
