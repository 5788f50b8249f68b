// libFuzzer entry for the virtual printer's --fault: any text gives a fault or a
// reason, never both, and a fault written back reads as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/fault_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const zelt::sim::ParsedFault parsed = zelt::sim::ParseFault(text);
  if (!parsed.problem.empty()) {
    if (parsed.choice.fault) std::abort();
    return 0;
  }
  if (!parsed.choice.fault) return 0;  // random
  const zelt::sim::Fault& fault = *parsed.choice.fault;
  if (fault.fraction < 0.001 || fault.fraction > 1) std::abort();
  if (fault.lasts && (fault.lasts->count() < 1 || fault.lasts->count() > 86'400'000)) std::abort();
  const zelt::sim::ParsedFault again = zelt::sim::ParseFault(zelt::sim::FaultText(fault));
  if (!again.choice.fault || *again.choice.fault != fault) std::abort();
  return 0;
}
