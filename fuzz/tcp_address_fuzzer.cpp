// libFuzzer entry for the network device and the listen address: any text gives an
// address or a reason, never both, and an address written back reads as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/tcp_device.h"

namespace {

void CheckOutcome(const zelt::TcpAddressParse& parse) {
  if (parse.address.has_value() == !parse.problem.empty()) std::abort();  // exactly one
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const zelt::TcpAddressParse device = zelt::ParseTcpDevice(text);
  CheckOutcome(device);
  if (device.address) {
    if (!zelt::IsTcpDevice(text) || device.address->port == 0) std::abort();
    const zelt::TcpAddressParse again =
        zelt::ParseTcpDevice("tcp://" + zelt::FormatHostPort(*device.address));
    if (!again.address || *again.address != *device.address) std::abort();
  }

  const zelt::TcpAddressParse listen = zelt::ParseListenAddress(text, "127.0.0.1");
  CheckOutcome(listen);
  if (listen.address) {
    const zelt::TcpAddressParse again =
        zelt::ParseListenAddress(zelt::FormatHostPort(*listen.address), "::1");
    if (!again.address || *again.address != *listen.address) std::abort();
  }
  return 0;
}
