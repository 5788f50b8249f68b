#include "device_map.h"

#include <algorithm>
#include <cctype>

#include "ascii_case.h"

namespace zelt {
namespace {

// The n of "COMn", or 0 when the name is not one.
long SerialNumber(const std::string& upperName) {
  if (upperName.size() < 4 || upperName.compare(0, 3, "COM") != 0) return 0;
  const std::string digits = upperName.substr(3);
  if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
      })) {
    return 0;
  }
  return std::stol(digits);
}

}  // namespace

std::string PortEntryOfName(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (upper == "LPT1" || upper == "USB" || SerialNumber(upper) > 0) return upper;
  return {};
}

MappedDevice MapPortDevice(const std::string& name, const Settings& settings,
                           const std::string& devRoot) {
  const std::string entry = PortEntryOfName(name);
  if (entry.empty() || entry == "USB") {
    return MappedDevice{"USB", name, PortDeviceSource::Discovered, {}};
  }
  const ResolvedDevice resolved = ResolvePortDevice(entry, settings, [&] {
    const std::string own = entry == "LPT1" ? devRoot + "/lp0"
                                            : devRoot + "/ttyS" + std::to_string(SerialNumber(entry) - 1);
    return ResolvedDevice{own, PortDeviceSource::Default, {}};
  });
  return MappedDevice{entry, resolved.device, resolved.source, resolved.sourceDetail};
}

}  // namespace zelt
