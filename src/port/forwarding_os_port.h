/*
 * Wraps one OsPort and passes each call on to it, so a subclass changes only the calls it
 * overrides. The wrapper keeps no state beyond the owned port: open status, claim and last error
 * all live in the inner one.
 */
#pragma once

#include <memory>
#include <utility>

#include "port/os_port.h"

namespace zelt {

// An OsPort that hands every call to another one; a wrapper that counts, waits or
// watches overrides only the calls it adds to.
class ForwardingOsPort : public OsPort {
 public:
  // Takes ownership. The port must not be null, because the calls dereference it unchecked.
  explicit ForwardingOsPort(std::unique_ptr<OsPort> inner) : inner_(std::move(inner)) {}

  bool Open(const std::string& deviceName) override { return inner_->Open(deviceName); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  void Close() override { inner_->Close(); }
  // OsPort gives this call a body of its own that closes and returns true; without the override
  // the inner port's answer would be lost. PreferredWriteSize and Unacknowledged are forwarded for
  // the same reason, as their defaults answer 0.
  bool Finish() override { return inner_->Finish(); }
  void PrepareEvents() override { inner_->PrepareEvents(); }
  DeviceTraits Traits(const std::string& deviceName, PortCode code) const override {
    return inner_->Traits(deviceName, code);
  }
  bool GetLineSettings(LineSettings& settings) override { return inner_->GetLineSettings(settings); }
  bool SetLineSettings(const LineSettings& settings) override { return inner_->SetLineSettings(settings); }
  std::optional<bool> ClearToSend() override { return inner_->ClearToSend(); }
  bool Write(const std::uint8_t* data, std::size_t count) override { return inner_->Write(data, count); }
  std::size_t LastWriteAccepted() const override { return inner_->LastWriteAccepted(); }
  std::size_t PreferredWriteSize() const override { return inner_->PreferredWriteSize(); }
  std::size_t Unacknowledged() const override { return inner_->Unacknowledged(); }
  void SetStopRequest(std::function<bool()> stopRequested) override {
    inner_->SetStopRequest(std::move(stopRequested));
  }
  std::string FindUsbPrinterPath() override { return inner_->FindUsbPrinterPath(); }
  std::string LastErrorText() const override { return inner_->LastErrorText(); }

 protected:
  // Lets a subclass reach the wrapped port, also from its const methods. The reference lives only
  // as long as the wrapper.
  OsPort& Inner() const { return *inner_; }

 private:
  std::unique_ptr<OsPort> inner_;
};

}  // namespace zelt
