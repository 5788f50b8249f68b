#include "port_entries.h"

#include "ascii_case.h"

namespace zelt {
namespace {

std::vector<PortEntry> MakeEntries() {
  std::vector<PortEntry> entries = {{"USB", "USB", kPortUsb}, {"LPT1", "LPT1", kPortLpt1}};
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "COM" + std::to_string(n);
    entries.push_back({name, name + " 115200", n});
  }
  return entries;
}

}  // namespace

const std::vector<PortEntry>& PortEntries() {
  static const std::vector<PortEntry> entries = MakeEntries();
  return entries;
}

std::optional<PortCode> PortCodeForEntry(const std::string& nameOrCaption) {
  const std::string wanted = UpperCase(nameOrCaption);
  for (const PortEntry& entry : PortEntries()) {
    if (wanted == entry.name || wanted == UpperCase(entry.caption)) return entry.code;
  }
  return std::nullopt;
}

}  // namespace zelt
