#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/network_timeouts.h"
#include "net/tcp_link.h"
#include "port/os_port.h"
#include "port/os_port_back_end.h"
#include "port/port_claim.h"
#include "port/settings.h"

namespace zelt {

// The OS port every program uses, the same on every OS: it maps the name to its device
// through the back-end, takes the claim for the whole job and sends tcp:// devices to
// the network link; everything else goes to the OS back-end.
class SystemOsPort final : public OsPort {
 public:
  using TcpLinkFactory = std::function<std::unique_ptr<TcpLink>()>;

  SystemOsPort(std::unique_ptr<OsPortBackEnd> backEnd, NetworkTimeouts timeouts,
               TcpLinkFactory makeTcpLink = MakeSystemTcpLink);
  ~SystemOsPort() override;
  SystemOsPort(const SystemOsPort&) = delete;
  SystemOsPort& operator=(const SystemOsPort&) = delete;

  bool Open(const std::string& deviceName) override;
  bool IsOpen() const override { return tcp_ != nullptr || backEnd_->IsOpen(); }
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
  std::size_t Unacknowledged() const override { return unacknowledged_; }
  void SetStopRequest(std::function<bool()> stopRequested) override;
  std::string FindUsbPrinterPath() override { return backEnd_->FindUsbPrinterPath(); }
  std::string LastErrorText() const override;

 private:
  bool Fail(std::string text);
  bool OpenNetworkPrinter();

  std::unique_ptr<OsPortBackEnd> backEnd_;
  NetworkTimeouts timeouts_;
  TcpLinkFactory makeTcpLink_;
  PortTarget target_;             // what the last Open chose
  PortClaim claim_;               // held from the first open until destruction or another device
  std::unique_ptr<TcpLink> tcp_;  // set while a network printer is open
  std::function<bool()> stopRequested_;
  std::string ownError_;            // a failure of this layer; else the back-end's
  std::size_t unacknowledged_ = 0;  // the network printer's, kept past its link
};

// The OS port of this platform over its back-end (POSIX or Win32, chosen at build time).
std::unique_ptr<OsPort> MakeSystemOsPort(const Settings& settings);

}  // namespace zelt
