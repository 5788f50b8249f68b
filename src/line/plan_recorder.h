#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "port/os_port.h"
#include "util/clock.h"

namespace zelt {

// One step of a dry run's plan for a printer: what its jobs would send.
struct PlannedStep {
  std::string title;                 // "3/6 font B", or the command's name
  std::int64_t bytes = 0;            // what the printer would receive
  double wireSeconds = 0;            // those bytes at the line's speed
  bool lineSpeed = false;            // a serial line set a speed; USB, LPT and the network have none
  double waitSeconds = 0;            // the jobs' own pauses and countdowns
  std::string statusLine;            // "20000 Bytes  CRC=C5F5"
  std::optional<std::uint16_t> crc;  // the CRC-16 a firmware step sends
  bool done = false;                 // the step's job ran to its end
  std::vector<std::string> messages;
};

// What the jobs of one printer do in a dry run, kept per step: writes counted at the
// line settings of the moment, waits added up.
class PlanRecorder {
 public:
  // A new step; one before it in which nothing happened is dropped.
  void StartStep(std::string title);
  void EndStep(bool done, std::string statusLine, std::optional<std::uint16_t> crc);
  void SetLine(std::optional<LineSettings> settings) { line_ = settings; }
  void AddWrite(std::size_t count);
  void AddWait(std::chrono::milliseconds duration);
  void AddMessage(const std::string& text);

  const std::vector<PlannedStep>& Steps() const { return steps_; }

 private:
  PlannedStep& Current();

  std::vector<PlannedStep> steps_;
  std::optional<LineSettings> line_;
};

// Bits a byte takes on a serial line: start bit, data bits, parity, stop bits.
double BitsPerByte(const LineSettings& settings);

// A clock for a dry run: no sleep waits, each is counted in the plan instead.
class PlanClock final : public Clock {
 public:
  explicit PlanClock(PlanRecorder& recorder) : recorder_(recorder) {}
  TimePoint Now() override { return now_; }
  void Sleep(std::chrono::milliseconds duration) override;

 private:
  PlanRecorder& recorder_;
  TimePoint now_{};
};

// The link of a dry run: opens nothing, takes every byte and tells the recorder. Only
// what the system's port decides without opening (how it treats a device, where the
// USB printer is) comes from `system`.
class PlanOsPort final : public OsPort {
 public:
  PlanOsPort(std::unique_ptr<OsPort> system, PlanRecorder& recorder)
      : system_(std::move(system)), recorder_(recorder) {}

  bool Open(const std::string& deviceName) override;
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  void PrepareEvents() override {}
  DeviceTraits Traits(const std::string& deviceName, PortCode code) const override {
    return system_->Traits(deviceName, code);
  }
  bool GetLineSettings(LineSettings& settings) override;
  bool SetLineSettings(const LineSettings& settings) override;
  std::optional<bool> ClearToSend() override { return true; }
  bool Write(const std::uint8_t* data, std::size_t count) override;
  std::size_t LastWriteAccepted() const override { return lastWrite_; }
  void SetStopRequest(std::function<bool()>) override {}
  std::string FindUsbPrinterPath() override;
  std::string LastErrorText() const override { return {}; }

 private:
  std::unique_ptr<OsPort> system_;
  PlanRecorder& recorder_;
  bool open_ = false;
  std::size_t lastWrite_ = 0;
  LineSettings line_{};
};

}  // namespace zelt
