#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "port/link_context.h"
#include "port/os_port.h"
#include "port/port_prompts.h"
#include "util/clock.h"

namespace zelt::test {

// What a fake OS layer saw and how it should answer; shared by every FakeOsPort a
// link context makes, so a test can look at it after the job's TCom is gone.
struct FakeDevice {
  // Answers
  bool opens = true;
  int opensLeft = -1;  // opens that succeed before all fail; -1: no limit
  std::string usbPath = "\\\\?\\usb#vid_2d84&pid_0001#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  bool acceptsLineSettings = true;
  std::optional<bool> clearToSend = true;     // nullopt: cannot report modem lines
  std::deque<std::optional<bool>> ctsScript;  // answers before falling back to clearToSend
  int failWriteNumber = -1;                   // the 0-based write that fails
  std::size_t acceptedByFailedWrite = 0;      // bytes of the failing write that go out
  // Every write from the failing one on stalls: it fails only once the link's stop
  // request answers true (a device nobody reads), and fails the test without one.
  bool failingWriteStalls = false;
  std::string errorText = "The parameter is incorrect.\r\n";
  std::size_t preferredWriteSize = 0;  // as a network link answers: 0 none
  // Told after each close, on the thread that closed: a test of several threads waits
  // on it rather than reading the record while a worker may still write it.
  std::function<void()> onClose;

  // Record
  std::vector<std::string> opened;  // device names passed to Open
  std::vector<std::vector<std::uint8_t>> writes;
  std::vector<LineSettings> lineSettingsSet;
  int prepareEventsCalls = 0;
  int closes = 0;
  int closesAfterStopRequest = 0;  // closes while the stop request was true
  bool stalled = false;            // a stalling write has begun
  int modemStatusReads = 0;
  bool isOpen = false;

  std::vector<std::uint8_t> AllBytes() const;
  std::vector<std::size_t> WriteSizes() const;
  // Write sizes in order as runs {size, count}: {{1, 512}, {512, 1}} is 512 one-byte
  // writes and then one write of 512 bytes.
  std::vector<std::pair<std::size_t, std::size_t>> WriteRuns() const;
};

// Windows-like traits: decided by the letters of the device name.
class FakeOsPort final : public OsPort {
 public:
  explicit FakeOsPort(FakeDevice& device) : device_(device) {}

  bool Open(const std::string& deviceName) override;
  bool IsOpen() const override { return device_.isOpen; }
  void Close() override;
  void PrepareEvents() override { ++device_.prepareEventsCalls; }
  DeviceTraits Traits(const std::string& deviceName, PortCode code) const override;
  bool GetLineSettings(LineSettings& settings) override;
  bool SetLineSettings(const LineSettings& settings) override;
  std::optional<bool> ClearToSend() override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  std::size_t LastWriteAccepted() const override { return lastWriteAccepted_; }
  std::size_t PreferredWriteSize() const override { return device_.preferredWriteSize; }
  void SetStopRequest(std::function<bool()> stopRequested) override {
    stopRequested_ = std::move(stopRequested);
  }
  std::string FindUsbPrinterPath() override { return device_.usbPath; }
  std::string LastErrorText() const override { return device_.errorText; }

 private:
  FakeDevice& device_;
  std::size_t lastWriteAccepted_ = 0;
  std::function<bool()> stopRequested_;
};

// A clock that moves only when slept on or advanced.
class ScriptedClock final : public Clock {
 public:
  TimePoint Now() override { return now_; }
  void Sleep(std::chrono::milliseconds duration) override {
    now_ += duration;
    slept_ += duration;
  }
  void Advance(std::chrono::milliseconds duration) { now_ += duration; }
  std::chrono::milliseconds slept() const { return slept_; }

 private:
  TimePoint now_{};
  std::chrono::milliseconds slept_{0};
};

// Answers "Retry again?" from a script (then `fallback`) and records every prompt.
class ScriptedPrompts final : public PortPrompts {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  RetryAnswer AskRetry() override;

  std::deque<RetryAnswer> answers;
  RetryAnswer fallback = RetryAnswer::No;
  std::vector<std::string> messages;
  int retryQuestions = 0;
};

// A link context whose every TCom talks to one FakeDevice.
struct FakeLink {
  FakeDevice device;
  ScriptedClock clock;
  ScriptedPrompts prompts;
  LinkContext context;

  FakeLink();
  FakeLink(const FakeLink&) = delete;
  FakeLink& operator=(const FakeLink&) = delete;
};

}  // namespace zelt::test
