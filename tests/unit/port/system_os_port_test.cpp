#include "port/system_os_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/tcp_device.h"
#include "port/port_claim.h"
#include "support/temp_file.h"
#include "util/ascii_case.h"

namespace zelt {
namespace {

// What the OS back-end was asked to do; it must never see a network printer.
struct BackEndLog {
  std::vector<bool> opens;  // startsJob of every Open
  std::size_t written = 0;
  int lineSettingCalls = 0;
};

// An OS back-end that maps entry names through a table and opens whatever it is given.
class RecordingBackEnd final : public OsPortBackEnd {
 public:
  RecordingBackEnd(std::map<std::string, std::string> devices, BackEndLog& log)
      : devices_(std::move(devices)), log_(log) {}

  PortTarget Target(const std::string& name) override {
    if (name.empty()) return PortTarget{{}, {}, {}, "no port chosen"};
    const auto found = devices_.find(name);
    target_ = found == devices_.end()
                  ? PortTarget{"USB", name, "USB (" + name + ")", {}}
                  : PortTarget{name, found->second, name + " (" + found->second + ")", {}};
    return target_;
  }
  bool Open(bool startsJob) override {
    EXPECT_FALSE(IsTcpDevice(target_.device)) << target_.device;
    log_.opens.push_back(startsJob);
    open_ = true;
    return true;
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  void PrepareEvents() override {}
  DeviceTraits Traits(const std::string&, PortCode) const override {
    return DeviceTraits{false, false, true};
  }
  bool GetLineSettings(LineSettings&) override {
    ++log_.lineSettingCalls;
    return true;
  }
  bool SetLineSettings(const LineSettings&) override {
    ++log_.lineSettingCalls;
    return true;
  }
  std::optional<bool> ClearToSend() override { return true; }
  bool Write(const std::uint8_t*, std::size_t count) override {
    log_.written += count;
    return true;
  }
  std::size_t LastWriteAccepted() const override { return 0; }
  void SetStopRequest(std::function<bool()>) override {}
  std::string FindUsbPrinterPath() override { return {}; }
  std::string LastErrorText() const override { return "back-end error"; }

 private:
  std::map<std::string, std::string> devices_;
  BackEndLog& log_;
  PortTarget target_;
  bool open_ = false;
};

// What the network link was asked to do, and how it answers.
struct LinkLog {
  std::vector<TcpAddress> connects;
  std::size_t written = 0;
  bool connectAnswers = true;
  bool acknowledges = true;
};

class ScriptedTcpLink final : public TcpLink {
 public:
  explicit ScriptedTcpLink(LinkLog& log) : log_(log) {}
  bool Connect(const TcpAddress& address, const NetworkTimeouts&) override {
    log_.connects.push_back(address);
    open_ = log_.connectAnswers;
    return open_;
  }
  bool IsOpen() const override { return open_; }
  std::string ConnectedAddress() const override { return {}; }
  bool Write(const std::uint8_t*, std::size_t count) override {
    log_.written += count;
    return true;
  }
  bool Finish() override { return log_.acknowledges; }
  void Close() override { open_ = false; }
  std::string LastErrorText() const override { return "no answer"; }

 private:
  LinkLog& log_;
  bool open_ = false;
};

class SystemOsPortTest : public ::testing::Test {
 protected:
  std::unique_ptr<SystemOsPort> MakePort(BackEndLog& backEnd, LinkLog& link) {
    return std::make_unique<SystemOsPort>(std::make_unique<RecordingBackEnd>(devices, backEnd),
                                          NetworkTimeouts{},
                                          [&link] { return std::make_unique<ScriptedTcpLink>(link); });
  }
  // Opens `name` on a second port from another thread (a claim is per thread on Windows).
  std::pair<bool, std::string> OpenElsewhere(const std::string& name) {
    BackEndLog backEnd;
    LinkLog link;
    std::pair<bool, std::string> result;
    std::thread other([&] {
      auto port = MakePort(backEnd, link);
      result.first = port->Open(name);
      result.second = port->LastErrorText();
    });
    other.join();
    return result;
  }

  // A printer of this test's own: the claims are system-wide, and tests run side by side.
  const std::string host =
      "P" +
      std::to_string(
          std::hash<std::string>{}(::testing::UnitTest::GetInstance()->current_test_info()->name()) %
          1000000) +
      ".Example";
  test::TempFile capture{std::vector<std::uint8_t>{}};
  std::map<std::string, std::string> devices{{"COM1", "tcp://" + host},
                                             {"COM2", "tcp://" + LowerCase(host) + ":9100"},
                                             {"COM3", "tcp://" + host + ":9101"},
                                             {"COM4", "tcp://" + host + ":0"},
                                             {"LPT1", capture.Path()}};
  BackEndLog backEnd;
  LinkLog link;
};

TEST_F(SystemOsPortTest, ANetworkPrinterGoesToTheTcpLinkAndNeverToTheBackEnd) {
  auto port = MakePort(backEnd, link);
  ASSERT_TRUE(port->Open("COM1")) << port->LastErrorText();
  ASSERT_EQ(link.connects.size(), 1u);
  EXPECT_EQ(link.connects[0], (TcpAddress{host, 9100}));

  const std::uint8_t bytes[3] = {1, 2, 3};
  EXPECT_TRUE(port->Write(bytes, 3));
  EXPECT_EQ(link.written, 3u);
  EXPECT_EQ(port->PreferredWriteSize(), kTcpPreferredWriteSize);
  // No line: the settings are taken as set, and the clear-to-send wait counts it as clear.
  LineSettings settings;
  EXPECT_TRUE(port->GetLineSettings(settings));
  EXPECT_TRUE(port->SetLineSettings(settings));
  EXPECT_EQ(port->ClearToSend(), std::nullopt);
  EXPECT_TRUE(port->Traits("tcp://printer", kPortUsb).usb);
  EXPECT_TRUE(port->Finish());

  EXPECT_TRUE(backEnd.opens.empty());
  EXPECT_EQ(backEnd.written, 0u);
  EXPECT_EQ(backEnd.lineSettingCalls, 0);
}

TEST_F(SystemOsPortTest, NetworkFailuresNameTheEntryAndItsDevice) {
  auto port = MakePort(backEnd, link);
  EXPECT_FALSE(port->Open("COM4"));
  EXPECT_EQ(port->LastErrorText().rfind("COM4: ", 0), 0u) << port->LastErrorText();
  EXPECT_TRUE(link.connects.empty());

  link.connectAnswers = false;
  EXPECT_FALSE(port->Open("COM1"));
  EXPECT_EQ(port->LastErrorText(), "COM1 (tcp://" + host + "): no answer");
  EXPECT_FALSE(port->IsOpen());

  link.connectAnswers = true;
  link.acknowledges = false;
  ASSERT_TRUE(port->Open("COM1"));
  EXPECT_FALSE(port->Finish());
  EXPECT_EQ(port->LastErrorText(), "COM1 (tcp://" + host + "): no answer");
}

// Every spelling of one printer is one device: host in any case, the default port
// written out or not. Another port on the host is another printer.
TEST(ClaimIdentity, OneIdentityForEverySpellingOfANetworkPrinter) {
  const std::string identity = ClaimIdentity("tcp://Printer.Example");
  EXPECT_FALSE(identity.empty());
  EXPECT_EQ(ClaimIdentity("TCP://printer.EXAMPLE:9100"), identity);
  EXPECT_EQ(ClaimIdentity("tcp://[::1]:9100"), ClaimIdentity("tcp://[::1]"));
  EXPECT_NE(ClaimIdentity("tcp://printer.example:9101"), identity);
  EXPECT_NE(ClaimIdentity("tcp://printer2.example"), identity);
  EXPECT_EQ(ClaimIdentity("tcp://printer.example:0"), "");  // no address, no claim
}

TEST_F(SystemOsPortTest, TheClaimHoldsEverySpellingOfTheDeviceUntilTheJobIsDone) {
  auto job = MakePort(backEnd, link);
  ASSERT_TRUE(job->Open("COM1")) << job->LastErrorText();
  EXPECT_EQ(OpenElsewhere("COM2"),
            std::make_pair(false, "COM2 (" + devices["COM2"] + ") is in use by another program"));
  EXPECT_TRUE(OpenElsewhere("COM3").first);  // another printer

  // Closed between two opens of the job, the device stays claimed.
  ASSERT_TRUE(job->Finish());
  EXPECT_FALSE(OpenElsewhere("COM2").first);
  job.reset();
  EXPECT_TRUE(OpenElsewhere("COM2").first);
}

// A claim's name is bounded whatever the host's length (up to the 253 characters a name
// may have): a long name is claimed as a short one is.
TEST_F(SystemOsPortTest, TheClaimHoldsANetworkPrinterWhateverTheLengthOfItsName) {
  for (const std::size_t length : {std::size_t{100}, std::size_t{253}}) {
    SCOPED_TRACE(length);
    std::string longHost = host;
    while (longHost.size() < length) longHost += longHost.size() % 50 == 0 ? '.' : 'p';
    devices["COM5"] = "tcp://" + longHost;
    devices["COM6"] = "TCP://" + UpperCase(longHost) + ":9100/";
    auto job = MakePort(backEnd, link);
    ASSERT_TRUE(job->Open("COM5")) << job->LastErrorText();
    EXPECT_EQ(OpenElsewhere("COM6"),
              std::make_pair(false, "COM6 (" + devices["COM6"] + ") is in use by another program"));
    job.reset();
    EXPECT_TRUE(OpenElsewhere("COM6").first);
  }
}

// The back-end learns which open starts the job: a capture file is emptied only then.
TEST_F(SystemOsPortTest, OnlyTheFirstOpenOfAJobStartsIt) {
  auto port = MakePort(backEnd, link);
  ASSERT_TRUE(port->Open("LPT1"));
  port->Close();
  ASSERT_TRUE(port->Open("LPT1"));
  port->Close();
  ASSERT_TRUE(port->Open("COM1"));  // another device: the claim moves, a new job starts
  ASSERT_TRUE(port->Finish());
  ASSERT_TRUE(port->Open("LPT1"));
  EXPECT_EQ(backEnd.opens, (std::vector<bool>{true, false, true}));

  EXPECT_FALSE(port->Open(""));
  EXPECT_EQ(port->LastErrorText(), "no port chosen");
}

}  // namespace
}  // namespace zelt
