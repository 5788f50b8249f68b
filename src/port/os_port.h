#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "port/port_code.h"

namespace zelt {

// The four line settings TCom touches, with the codes of a Win32 device control block.
struct LineSettings {
  std::uint32_t BaudRate = 0;
  std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even
  std::uint8_t ByteSize = 0;  // data bits
  std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
};

// How TCom treats a device. On Windows this comes from the letters of the device
// name; elsewhere from the port entry the device was opened for.
struct DeviceTraits {
  bool usb = false;       // no line settings, no clear-to-send wait
  bool parallel = false;  // no line settings
  bool waitsForClearToSend = false;
};

// The operating-system side of the link: one implementation per OS, a fake in tests.
// Every failing call leaves its reason for LastErrorText().
class OsPort {
 public:
  virtual ~OsPort() = default;

  // Opens the named device for writing ("COM3", "LPT1", a USB device path ...) and
  // claims it: from the first Open until this object is destroyed or opens another
  // device, other runs find the device in use, also while Close has it closed between
  // two opens of one job.
  virtual bool Open(const std::string& deviceName) = 0;
  virtual bool IsOpen() const = 0;
  // Closes the device (the printer sees the close); the claim stays.
  virtual void Close() = 0;
  // Closes once the device has taken every byte; false when that could not be seen
  // (a network printer that did not acknowledge in time), the reason in LastErrorText().
  virtual bool Finish() {
    Close();
    return true;
  }

  // Event mask and time-outs of a freshly opened device; failures are ignored.
  virtual void PrepareEvents() = 0;

  virtual DeviceTraits Traits(const std::string& deviceName, PortCode code) const = 0;

  virtual bool GetLineSettings(LineSettings& settings) = 0;
  virtual bool SetLineSettings(const LineSettings& settings) = 0;

  // The state of the clear-to-send line; nullopt when the device cannot report it.
  virtual std::optional<bool> ClearToSend() = 0;

  // Writes all bytes or fails; false leaves the reason for LastErrorText().
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
  // How many bytes of the last Write the device took, a failed one included.
  virtual std::size_t LastWriteAccepted() const = 0;
  // The most bytes one Write should carry where the device works best with large
  // writes (a network link pays per write, a serial line does not); 0: no preference.
  virtual std::size_t PreferredWriteSize() const { return 0; }
  // Of the bytes that went out, how many the device had not acknowledged when a Write or
  // Finish last failed (a network printer tells; other devices take what they are given).
  virtual std::size_t Unacknowledged() const { return 0; }

  // A write the device does not take, or draining the device at Close, gives up once
  // this answers true (the write fails; Close discards what is still queued).
  // Without it they wait as long as the device needs.
  virtual void SetStopRequest(std::function<bool()> stopRequested) = 0;

  // Where the USB printer is: a device path, or empty when none is found.
  virtual std::string FindUsbPrinterPath() = 0;

  // The system's message for the last failure, as the system words it.
  virtual std::string LastErrorText() const = 0;
};

}  // namespace zelt
