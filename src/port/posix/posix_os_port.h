#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "port/os_port_back_end.h"
#include "port/port_device.h"
#include "port/posix/device_map.h"
#include "port/posix/system_roots.h"
#include "port/settings.h"

namespace zelt {

// The link's device on Linux and other POSIX systems: a character device (a serial
// line, the parallel port, a usblp printer), or any file or FIFO a port entry is set to.
class PosixOsPort final : public OsPortBackEnd {
 public:
  explicit PosixOsPort(Settings settings, SystemRoots roots = {});
  ~PosixOsPort() override;
  PosixOsPort(const PosixOsPort&) = delete;
  PosixOsPort& operator=(const PosixOsPort&) = delete;

  PortTarget Target(const std::string& deviceName) override;
  bool Open(bool startsJob) override;
  bool IsOpen() const override { return fd_ >= 0; }
  void Close() override;
  void PrepareEvents() override;
  DeviceTraits Traits(const std::string& deviceName, PortCode code) const override;
  bool GetLineSettings(LineSettings& settings) override;
  bool SetLineSettings(const LineSettings& settings) override;
  std::optional<bool> ClearToSend() override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  std::size_t LastWriteAccepted() const override { return lastWriteAccepted_; }
  void SetStopRequest(std::function<bool()> stopRequested) override;
  std::string FindUsbPrinterPath() override;
  std::string LastErrorText() const override { return lastError_; }

  // The device the last Target chose, with its entry ("COM1" -> "/dev/ttyS0").
  const MappedDevice& Device() const { return device_; }

 private:
  void MakeOutputTransparent();
  bool StopRequested() const { return stopRequested_ && stopRequested_(); }
  void DrainOrDiscard();
  bool Fail(std::string text);
  bool FailWithErrno(int error);
  std::string SettingsPathForHints() const;

  Settings settings_;
  SystemRoots roots_;
  int fd_ = -1;
  bool isTty_ = false;
  bool exclusive_ = false;
  MappedDevice device_;
  ResolvedDevice usbDevice_;  // what the last FindUsbPrinterPath chose, and from where
  std::string lastError_;
  std::size_t lastWriteAccepted_ = 0;
  std::function<bool()> stopRequested_;
  std::string usbSearchFailure_;  // why the last FindUsbPrinterPath found nothing
};

}  // namespace zelt
