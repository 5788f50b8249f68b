#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "port/os_port.h"

namespace zelt {

// Where a device name leads on this system.
struct PortTarget {
  std::string entry;         // the port entry ("COM1", "LPT1", "USB"); empty where the OS has none
  std::string device;        // what is opened: a path, a Win32 device name, or tcp://HOST[:PORT]
  std::string label;         // how failure texts name it
  std::string noDeviceText;  // why there is no device, when the name was empty
};

// The OS side of a SystemOsPort: one per OS. It only maps a name to the device, opens
// and writes the device, sets its line settings and reads its modem lines; the claim
// and network printers are the SystemOsPort's. Every failing call leaves its reason for
// LastErrorText().
class OsPortBackEnd {
 public:
  virtual ~OsPortBackEnd() = default;

  // Called once for every Open, the empty name included.
  virtual PortTarget Target(const std::string& deviceName) = 0;
  // Opens the device the last Target chose, which is no network printer. startsJob: the
  // first open of the job (a plain file as the device is then emptied; later opens
  // append to it).
  virtual bool Open(bool startsJob) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;

  virtual void PrepareEvents() = 0;
  virtual DeviceTraits Traits(const std::string& deviceName, PortCode code) const = 0;
  virtual bool GetLineSettings(LineSettings& settings) = 0;
  virtual bool SetLineSettings(const LineSettings& settings) = 0;
  virtual std::optional<bool> ClearToSend() = 0;
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
  virtual std::size_t LastWriteAccepted() const = 0;
  virtual void SetStopRequest(std::function<bool()> stopRequested) = 0;
  virtual std::string FindUsbPrinterPath() = 0;
  virtual std::string LastErrorText() const = 0;
};

}  // namespace zelt
