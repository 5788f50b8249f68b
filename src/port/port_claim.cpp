/*
 * Derives the identity and the system-wide name that a claim on a device goes by. Network
 * addresses are normalised here, while other devices are left to the per-OS DeviceClaimIdentity.
 */
#include "port/port_claim.h"

#include <cstdint>
#include <cstdio>

#include "net/tcp_device.h"
#include "util/ascii_case.h"

namespace zelt {

std::string ClaimIdentity(const std::string& device) {
  if (!IsTcpDevice(device)) return DeviceClaimIdentity(device);
  const TcpAddressParse parsed = ParseTcpDevice(device);
  if (!parsed.address) return {};
  TcpAddress address = *parsed.address;
  // Without this, two spellings of one host would give two identities, and two runs could both
  // claim the printer.
  address.host = LowerCase(address.host);
  return "tcp-" + FormatHostPort(address);
}

std::string ClaimName(const std::string& identity) {
  // FNV-1a, 64 bits: two devices of one machine meet by chance about once in 2^64.
  std::uint64_t hash = 14695981039346656037ull;
  // Unsigned, so a byte above 127 is not sign-extended into the upper bits of the hash.
  for (const unsigned char c : identity) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Sixteen zero-padded digits plus the terminator.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("zelt-download-tool/port/") + hex;
}

std::string InUseText(const std::string& label) { return label + " is in use by another program"; }

}  // namespace zelt
