/*
 * Runs SendRadioPreset against a fake port and a host that records pauses and failures. A job
 * checks the password, opens the port, reports busy, sends eight writes with a pause after each,
 * closes the port and reports idle. A bad password or a failed open ends it before the busy
 * callback, while a failed write still closes the port and reports idle. The fixture keeps the
 * link, the host and the callback log that the tests compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_os_port.h"
#include "support/printer_streams.h"
#include "support/recording_host.h"
#include "transfer/radio_jobs.h"

namespace zelt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records, at each pause, how many writes had gone out.
class PacedHost : public test::RecordingHost {
 public:
  PacedHost(const LinkContext& link, const test::FakeDevice& device)
      : RecordingHost(link, 300), device_(device) {}
  void Pause(std::chrono::milliseconds duration) override {
    RecordingHost::Pause(duration);
    writesAtPause.push_back(device_.writes.size());
  }
  std::vector<std::size_t> writesAtPause;

 private:
  const test::FakeDevice& device_;
};

class RadioPreset : public ::testing::Test {
 protected:
  test::FakeLink link;
  // Built from link, so it must stay declared after it: members are constructed in declaration
  // order.
  PacedHost host{link.context, link.device};
  std::vector<std::string> busy;
  // Notes the port's state at the moment of the call, which lets a test see that busy comes after
  // the open and idle after the close.
  std::function<void(bool)> setBusy = [this](bool on) {
    busy.push_back(std::string(on ? "busy" : "idle") + (link.device.isOpen ? " open" : " closed"));
  };
};

TEST_F(RadioPreset, Channel25IsEightWritesEachFollowedByAPause) {
  EXPECT_EQ(SendRadioPreset(host, RadioChannel::Channel25, "4821", setBusy), JobResult::Done);

  const std::string expected = test::printer::RadioPreset("4821", 25);
  EXPECT_EQ(link.device.AllBytes(), Bytes(expected.begin(), expected.end()));
  EXPECT_EQ(link.device.WriteSizes(), (std::vector<std::size_t>{3, 8, 8, 6, 9, 9, 9, 9}));
  EXPECT_EQ(host.events, std::vector<std::string>(8, "pause 300"));
  // Counts from 1 to 8 put one pause after each write, the last included; two pauses in a row
  // would repeat a count.
  EXPECT_EQ(host.writesAtPause, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(busy, (std::vector<std::string>{"busy open", "idle closed"}));
  EXPECT_EQ(link.device.opened, std::vector<std::string>{link.device.usbPath});
}

TEST_F(RadioPreset, ChannelLinesAndTotals) {
  const std::tuple<RadioChannel, std::string, std::size_t> cases[] = {
      {RadioChannel::Channel00, "chan=0\r", 60},
      {RadioChannel::Channel25, "chan=25\r", 61},
      {RadioChannel::Channel49, "chan=49\r", 61}};
  for (const auto& [channel, line, total] : cases) {
    // The device keeps its writes from one job to the next; without the clear, the count, index 2
    // and the total would cover earlier rounds too.
    link.device.writes.clear();
    ASSERT_EQ(SendRadioPreset(host, channel, "0000"), JobResult::Done);
    ASSERT_EQ(link.device.writes.size(), 8u);
    EXPECT_EQ(link.device.writes[2], Bytes(line.begin(), line.end()));
    // With one digit the channel line takes 7 bytes instead of 8, hence 60 rather than 61.
    EXPECT_EQ(link.device.AllBytes().size(), total);
  }
  EXPECT_EQ(RadioChannelFromNumber(0), RadioChannel::Channel00);
  EXPECT_EQ(RadioChannelFromNumber(49), RadioChannel::Channel49);
  EXPECT_FALSE(RadioChannelFromNumber(1).has_value());
}

TEST_F(RadioPreset, MissingOrMalformedPasswordIsRefusedBeforeThePortOpens) {
  for (const std::string password : {"", "123", "12345", "12a4", " 123", "１２３４"}) {
    EXPECT_EQ(SendRadioPreset(host, RadioChannel::Channel00, password, setBusy), JobResult::Refused)
        << password;
    const std::string& message = host.events.back();
    EXPECT_NE(message.find("[radio]"), std::string::npos) << message;
    EXPECT_NE(message.find("--password"), std::string::npos) << message;
    // An empty password would be found at position 0 of every message, so that case has to skip
    // the search.
    if (password.size() > 1) {
      EXPECT_EQ(message.find(password), std::string::npos) << "the password is never shown";
    }
  }
  // The oldest event belongs to the empty password, which is first in the list.
  EXPECT_NE(host.events.front().find("No radio password is set"), std::string::npos);
  EXPECT_TRUE(link.device.opened.empty());
  EXPECT_TRUE(busy.empty());
}

TEST_F(RadioPreset, OpenFailureSendsNothingAndLeavesTheButtonAlone) {
  link.device.opens = false;
  EXPECT_EQ(SendRadioPreset(host, RadioChannel::Channel49, "1234", setBusy), JobResult::OpenFailed);
  EXPECT_EQ(host.events, std::vector<std::string>{"failure: Open port failed"});
  EXPECT_TRUE(link.device.writes.empty());
  EXPECT_TRUE(busy.empty());
}

TEST_F(RadioPreset, AFailedWriteStopsTheSequenceAndFreesTheButton) {
  // Writes count from 0, so writes 0 and 1 go out and the third fails without being recorded.
  link.device.failWriteNumber = 2;
  EXPECT_EQ(SendRadioPreset(host, RadioChannel::Channel49, "1234", setBusy), JobResult::WriteFailed);
  EXPECT_EQ(link.device.writes.size(), 2u);
  EXPECT_EQ(host.events.back(), "failure: Write to port failed");
  EXPECT_EQ(busy, (std::vector<std::string>{"busy open", "idle closed"}));
  EXPECT_FALSE(link.device.isOpen);
}

}  // namespace
}  // namespace zelt
