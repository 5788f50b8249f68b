#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "port/os_port.h"
#include "port/registry.h"
#include "port/settings.h"
#include "port/tcp_link.h"
#include "port/win32/win32_port_claim.h"

// The Win32 device control block, kept out of this header with <windows.h>.
struct _DCB;

namespace zelt {

// The link's device on Windows: a serial port (COMn), the parallel port (LPT1) or a
// USB printer's device interface (\\?\USB#...), through the Win32 file and comm calls;
// or a network printer (tcp://HOST[:PORT]) through Winsock.
class Win32OsPort final : public OsPort {
 public:
  // The registry serves FindUsbPrinterPath; the real one when none is given.
  explicit Win32OsPort(Settings settings, std::unique_ptr<Registry> registry = nullptr);
  ~Win32OsPort() override;
  Win32OsPort(const Win32OsPort&) = delete;
  Win32OsPort& operator=(const Win32OsPort&) = delete;

  bool Open(const std::string& deviceName) override;
  bool IsOpen() const override { return handle_ != nullptr || tcp_ != nullptr; }
  void Close() override;
  bool Finish() override;
  void PrepareEvents() override;
  DeviceTraits Traits(const std::string& deviceName, PortCode code) const override;
  bool GetLineSettings(LineSettings& settings) override;
  bool SetLineSettings(const LineSettings& settings) override;
  std::optional<bool> ClearToSend() override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  std::size_t LastWriteAccepted() const override;
  std::size_t PreferredWriteSize() const override;
  // A synchronous WriteFile cannot be given up from here; Ctrl-C ends the program. The
  // request reaches a network printer's waits, which can be given up.
  void SetStopRequest(std::function<bool()> stopRequested) override;
  std::string FindUsbPrinterPath() override;
  std::string LastErrorText() const override;

  // The name the last Open passed to CreateFileA ("COM1", "\\.\COM12", "\\?\usb#...").
  const std::string& OpenedName() const { return openedName_; }

 private:
  bool FailWithLastError();
  bool Fail(std::string text);
  bool OpenNetworkPrinter();

  Settings settings_;
  std::unique_ptr<Registry> registry_;
  void* handle_ = nullptr;        // HANDLE; null while closed
  Win32PortClaim claim_;          // held from the first open until destruction or another device
  std::unique_ptr<TcpLink> tcp_;  // set while a network printer (tcp://) is open
  std::string openedName_;
  // The device control block GetCommState last read, so SetCommState changes only the
  // four line settings and keeps every other field (flow control among them) as read.
  std::unique_ptr<::_DCB> readState_;
  std::uint32_t lastErrorCode_ = 0;
  std::size_t lastWriteAccepted_ = 0;
  std::function<bool()> stopRequested_;
  std::string ownError_;          // a failure with no system error code behind it
  std::string usbSearchFailure_;  // why the last FindUsbPrinterPath found nothing
};

}  // namespace zelt
