#include "sim/sim_options.h"

namespace zelt::sim {

std::optional<Fault> FaultOf(const SimOptions& options, const std::string& link, std::uint64_t linkNumber) {
  const FaultChoice* chosen = nullptr;
  // A fault named for this link wins over one for every link.
  for (const FaultChoice& choice : options.faults) {
    if (choice.link == link && !link.empty()) chosen = &choice;
    if (choice.link.empty() && chosen == nullptr) chosen = &choice;
  }
  if (chosen == nullptr) return std::nullopt;
  if (chosen->fault) return chosen->fault;
  return DrawFault(options.faultSeed, linkNumber, options.listen.has_value());
}

}  // namespace zelt::sim
