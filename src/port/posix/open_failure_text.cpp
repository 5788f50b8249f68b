/*
 * Builds the one-line message for a device that did not open, from the errno and the place the
 * device was named. Errors that suggest a wrong path share a hint from SetDeviceHint, permission
 * errors name the groups to join, and other errors carry just the system's wording.
 */
#include "port/posix/open_failure_text.h"

#include <cerrno>
#include <cstring>

#include "port/port_claim.h"
#include "port/posix/device_map.h"

namespace zelt {
namespace {

std::string SetDeviceHint(const std::string& entry, const std::string& settingsPath, PortDeviceSource source,
                          const std::string& sourceDetail) {
  if (source == PortDeviceSource::CommandLine) {
    // A detail such as "bench.txt:3" is a place in a file, so it gets "check the device at
    // bench.txt:3" instead.
    if (sourceDetail.empty() || sourceDetail == "--device") return "check the path given with --device";
    return "check the device at " + sourceDetail;
  }
  return "set the device for " + entry + " in " + settingsPath + " [ports] or " +
         PortEnvironmentVariable(entry);
}

}  // namespace

std::string PortLabel(const std::string& entry, const std::string& device) {
  return entry + " (" + device + ")";
}

std::string OpenFailureText(const std::string& entry, const std::string& device, int error,
                            const std::string& settingsPath, PortDeviceSource source,
                            const std::string& sourceDetail) {
  // EWOULDBLOCK is how a non-blocking lock attempt reports a lock held elsewhere, so it reads as
  // in use too.
  if (error == EBUSY || error == EWOULDBLOCK) return InUseText(PortLabel(entry, device));
  // The errno comes in as a parameter because later calls may change the global one.
  std::string text = PortLabel(entry, device) + ": " + std::strerror(error);
  switch (error) {
    case EACCES:
    case EPERM:
      return text +
             " (add your user to the dialout group for serial ports, or the lp group for "
             "/dev/lp* and /dev/usb/lp*)";
    case ENOENT:
    case ENOTDIR:
      // For COM1 on /dev/ttyS0 the hint names the settings file and ZELT_PORT_COM1. ENOTDIR
      // belongs here because a part of the path that is no directory also means the device is not
      // there.
      return text + " (no such device; " + SetDeviceHint(entry, settingsPath, source, sourceDetail) + ")";
    case ENXIO:
    case ENODEV:
    case EIO:
      // A serial node without hardware behind it, an unplugged adapter, a FIFO nobody reads.
      return text + " (nothing answers at this device; " +
             SetDeviceHint(entry, settingsPath, source, sourceDetail) + ")";
    default: return text;
  }
}

}  // namespace zelt
