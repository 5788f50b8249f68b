/*
 * Maps a port name to the POSIX path to open. PortEntryOfName decides whether the name is an entry
 * at all; only LPT1 and COMn then go through the chosen devices and the default node.
 */
#include "port/posix/device_map.h"

#include "port/port_entries.h"
#include "util/ascii_case.h"

namespace zelt {

std::string PortEntryOfName(const std::string& name) {
  std::string upper = UpperCase(name);  // returned: not const, so it moves
  if (upper == "LPT1" || upper == "USB" || SerialPortNumber(upper) > 0) return upper;
  return {};
}

MappedDevice MapPortDevice(const std::string& name, const Settings& settings, const std::string& devRoot) {
  const std::string entry = PortEntryOfName(name);
  // Settings are not consulted here: the name itself becomes the device, labelled as USB.
  if (entry.empty() || entry == "USB") {
    return MappedDevice{"USB", name, PortDeviceSource::Discovered, {}};
  }
  const ResolvedDevice resolved = ResolvePortDevice(entry, settings, [&] {
    // Serial nodes count from 0, so "com3" gives /dev/ttyS2. The entry is a COMn with n above 0 by
    // now, so the number cannot go negative.
    const std::string own =
        entry == "LPT1" ? devRoot + "/lp0" : devRoot + "/ttyS" + std::to_string(SerialPortNumber(entry) - 1);
    return ResolvedDevice{own, PortDeviceSource::Default, {}};
  });
  return MappedDevice{entry, resolved.device, resolved.source, resolved.sourceDetail};
}

}  // namespace zelt
