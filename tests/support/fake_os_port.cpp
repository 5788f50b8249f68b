/*
 * Plays the operating system's port layer for tests. Each FakeOsPort takes its answers from a
 * FakeDevice and writes what it saw back there, so the record outlasts the port. FakeLink ties the
 * device, clock and prompts into one link context.
 */
#include "support/fake_os_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace zelt::test {

std::vector<std::uint8_t> FakeDevice::AllBytes() const {
  std::vector<std::uint8_t> bytes;
  for (const auto& write : writes) bytes.insert(bytes.end(), write.begin(), write.end());
  return bytes;
}

std::vector<std::size_t> FakeDevice::WriteSizes() const {
  std::vector<std::size_t> sizes;
  for (const auto& write : writes) sizes.push_back(write.size());
  return sizes;
}

std::vector<std::pair<std::size_t, std::size_t>> FakeDevice::WriteRuns() const {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (const auto& write : writes) {
    // Only neighbours merge: sizes 1, 512, 1 give three runs.
    if (!runs.empty() && runs.back().first == write.size()) {
      ++runs.back().second;
    } else {
      runs.emplace_back(write.size(), 1);
    }
  }
  return runs;
}

bool FakeOsPort::Open(const std::string& deviceName) {
  // Recorded before the checks, so refused attempts are listed too.
  device_.opened.push_back(deviceName);
  if (!device_.opens || deviceName.empty() || device_.opensLeft == 0) return false;
  // A limit of 1 allows one open and then refuses at 0; -1 is never decremented.
  if (device_.opensLeft > 0) --device_.opensLeft;
  device_.isOpen = true;
  return true;
}

void FakeOsPort::Close() {
  // Closing a port that is not open leaves the counters and onClose untouched.
  if (!device_.isOpen) return;
  device_.isOpen = false;
  ++device_.closes;
  if (stopRequested_ && stopRequested_()) ++device_.closesAfterStopRequest;
  if (device_.onClose) device_.onClose();
}

DeviceTraits FakeOsPort::Traits(const std::string& deviceName, PortCode) const {
  std::string upper = deviceName;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  DeviceTraits traits;
  traits.usb = upper.size() >= 7 && upper.compare(4, 3, "USB") == 0;
  traits.parallel = upper.rfind("LPT", 0) == 0;
  traits.waitsForClearToSend = !deviceName.empty() && deviceName[0] == 'C';
  return traits;
}

bool FakeOsPort::GetLineSettings(LineSettings& settings) {
  settings = LineSettings{9600, 2, 7, 2};
  return true;
}

bool FakeOsPort::SetLineSettings(const LineSettings& settings) {
  device_.lineSettingsSet.push_back(settings);
  return device_.acceptsLineSettings;
}

std::optional<bool> FakeOsPort::ClearToSend() {
  ++device_.modemStatusReads;
  if (!device_.ctsScript.empty()) {
    auto answer = device_.ctsScript.front();
    device_.ctsScript.pop_front();
    return answer;
  }
  return device_.clearToSend;
}

bool FakeOsPort::Write(const std::uint8_t* data, std::size_t count) {
  lastWriteAccepted_ = 0;
  if (!device_.isOpen) return false;
  // The write's number is the count of writes recorded so far. A failure that accepts no bytes
  // records nothing, so the next write has the same number and fails again.
  const bool fails =
      device_.failWriteNumber >= 0 &&
      (static_cast<int>(device_.writes.size()) == device_.failWriteNumber ||
       (device_.failingWriteStalls && static_cast<int>(device_.writes.size()) > device_.failWriteNumber));
  if (fails) {
    if (device_.failingWriteStalls) {
      device_.stalled = true;
      // A real stalled write would wait for ever; here it must be stopped at once.
      EXPECT_TRUE(stopRequested_ && stopRequested_()) << "a stalled write that nothing stops";
    }
    // Capped at count so the copy never reads past the caller's data.
    lastWriteAccepted_ = std::min(device_.acceptedByFailedWrite, count);
    if (lastWriteAccepted_ > 0) device_.writes.emplace_back(data, data + lastWriteAccepted_);
    return false;
  }
  device_.writes.emplace_back(data, data + count);
  lastWriteAccepted_ = count;
  return true;
}

RetryAnswer ScriptedPrompts::AskRetry() {
  ++retryQuestions;
  if (answers.empty()) return fallback;
  RetryAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

FakeLink::FakeLink() {
  // The factory captures this and the context points at members, so a FakeLink must stay in place
  // while its context is in use.
  context.makeOsPort = [this] { return std::make_unique<FakeOsPort>(device); };
  context.prompts = &prompts;
  context.clock = &clock;
}

}  // namespace zelt::test
