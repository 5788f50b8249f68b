/*
 * Holds the fixed port list and translates between names, captions and port codes. The list is
 * built once and then shared by its callers.
 */
#include "port/port_entries.h"

#include <algorithm>
#include <cctype>

#include "util/ascii_case.h"

namespace zelt {
namespace {

std::vector<PortEntry> MakeEntries() {
  std::vector<PortEntry> entries = {{"USB", "USB", kPortUsb}, {"LPT1", "LPT1", kPortLpt1}};
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "COM" + std::to_string(n);
    // The loop number is also the PortCode: 3 gives "COM3", caption "COM3 115200", code 3.
    entries.push_back({name, name + " " + std::to_string(kSerialBaudRate), n});
  }
  return entries;
}

}  // namespace

const std::vector<PortEntry>& PortEntries() {
  static const std::vector<PortEntry> entries = MakeEntries();
  return entries;
}

long SerialPortNumber(const std::string& upperName) {
  // Four to nine characters leave one to six digits, so stol below sees at most 999999 and cannot
  // overflow. "COM0" also ends as 0.
  if (upperName.size() < 4 || upperName.size() > 9 || upperName.compare(0, 3, "COM") != 0) return 0;
  if (!std::all_of(upperName.begin() + 3, upperName.end(),
                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return 0;
  }
  return std::stol(upperName.substr(3));
}

// Only listed entries match: "COM12" is a valid serial name above but has no code here.
std::optional<PortCode> PortCodeForEntry(const std::string& nameOrCaption) {
  const std::string wanted = UpperCase(nameOrCaption);
  for (const PortEntry& entry : PortEntries()) {
    if (wanted == entry.name || wanted == UpperCase(entry.caption)) return entry.code;
  }
  return std::nullopt;
}

}  // namespace zelt
