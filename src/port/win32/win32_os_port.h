#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "port/os_port_back_end.h"
#include "port/settings.h"
#include "util/registry.h"

// The Win32 device control block, kept out of this header with <windows.h>.
struct _DCB;

namespace zelt {

// The link's device on Windows: a serial port (COMn), the parallel port (LPT1) or a
// USB printer's device interface (\\?\USB#...), through the Win32 file and comm calls.
class Win32OsPort final : public OsPortBackEnd {
 public:
  // The registry serves FindUsbPrinterPath; the real one when none is given.
  explicit Win32OsPort(Settings settings, std::unique_ptr<Registry> registry = nullptr);
  ~Win32OsPort() override;
  Win32OsPort(const Win32OsPort&) = delete;
  Win32OsPort& operator=(const Win32OsPort&) = delete;

  PortTarget Target(const std::string& deviceName) override;
  bool Open(bool startsJob) override;
  bool IsOpen() const override { return handle_ != nullptr; }
  void Close() override;
  void PrepareEvents() override;
  DeviceTraits Traits(const std::string& deviceName, PortCode code) const override;
  bool GetLineSettings(LineSettings& settings) override;
  bool SetLineSettings(const LineSettings& settings) override;
  std::optional<bool> ClearToSend() override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  std::size_t LastWriteAccepted() const override { return lastWriteAccepted_; }
  void SetStopRequest(std::function<bool()> stopRequested) override {
    stopRequested_ = std::move(stopRequested);
  }
  std::string FindUsbPrinterPath() override;
  std::string LastErrorText() const override;

  // The name the last Target chose for CreateFileW ("COM1", "\\.\COM12", "\\?\usb#...").
  const std::string& OpenedName() const { return openedName_; }

 private:
  bool FailWithLastError();
  bool Fail(std::string text);
  bool StopRequested() const { return stopRequested_ && stopRequested_(); }
  void FlushOrDiscard();
  // One overlapped WriteFile, waited for in slices so a stop request can cancel it;
  // `taken` is what the device took, also of a failed or cancelled write.
  bool WriteOnce(const std::uint8_t* data, std::uint32_t count, std::uint32_t& taken);

  Settings settings_;
  std::unique_ptr<Registry> registry_;
  void* handle_ = nullptr;   // HANDLE; null while closed
  void* written_ = nullptr;  // the event an overlapped write signals; lives with the handle
  // Overlapped writes to a plain file say where they go: the end of what was written.
  std::optional<std::uint64_t> fileOffset_;
  bool stopped_ = false;  // a write was given up: Close discards instead of flushing
  std::function<bool()> stopRequested_;
  std::string openedName_;
  // The device control block GetCommState last read, so SetCommState changes only the
  // four line settings and keeps every other field (flow control among them) as read.
  std::unique_ptr<::_DCB> readState_;
  std::uint32_t lastErrorCode_ = 0;
  std::size_t lastWriteAccepted_ = 0;
  std::string ownError_;          // a failure with no system error code behind it
  std::string usbSearchFailure_;  // why the last FindUsbPrinterPath found nothing
};

}  // namespace zelt
