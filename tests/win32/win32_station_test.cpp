// The station on Windows: a USB printer is there while its printer interface is linked
// in the registry, as Windows marks it when the printer is plugged in and clears it when
// it is pulled out. The test writes those keys while a station runs on the real
// registry listing; the jobs go to fake devices.

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "cli/app/cli_app.h"
#include "port/port_listing.h"
#include "support/fake_os_port.h"
#include "win32/registry_keys.h"

namespace zelt::cli {
namespace {

using namespace std::chrono_literals;
using test::ScratchKey;

constexpr const char* kClassKey =
    "SYSTEM\\ControlSet001\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\";
constexpr const char* kClassGuid = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// One printer interface as Windows registers it; `Plug` and `Pull` do what the plug
// does: Windows writes "#\Control" with Linked = 1 and deletes it again (a volatile key).
class PrinterInterface {
 public:
  explicit PrinterInterface(const std::string& usbId)
      : link_("USB#" + usbId + "#" + kClassGuid), key_(std::string(kClassKey) + "##?#" + link_) {
    key_.SetString("#", "SymbolicLink", "\\??\\" + link_);
  }

  std::string Node() const { return "\\\\?\\" + link_; }
  void Plug() const { key_.SetDword("#\\Control", "Linked", 1); }
  void Pull() const { key_.RemoveKey("#\\Control"); }
  void Unlink() const { key_.SetDword("#\\Control", "Linked", 0); }

 private:
  std::string link_;
  ScratchKey key_;
};

const std::vector<std::uint8_t> kInit = {'^', 'd', 'e', 'f', 'a', 'u', 'l', 't', '\r', '\n'};

// What the station did so far, by device: the jobs that ended (their port closed) and
// the looks at the port listing, so a test changes the registry once the station has
// seen the last change instead of after a fixed time. A worker looks with its printer's
// device as the run's device; the station's own scan looks without one ("").
class StationWatch {
 public:
  // Counts each close of `device`'s port as a job served.
  void Watch(test::FakeDevice& device, const std::string& name) {
    device.onClose = [this, name] {
      const std::lock_guard lock(mutex_);
      ++served_[name];
      changed_.notify_all();
    };
  }
  // The system's listing, counting each look.
  PortListing Look(const Settings& settings, const std::string& entry) {
    {
      const std::lock_guard lock(mutex_);
      const auto device = settings.runDevices.find(entry);
      ++looks_[device == settings.runDevices.end() ? std::string() : device->second];
      changed_.notify_all();
    }
    return ListPorts(settings);
  }
  int Served(const std::string& name) {
    const std::lock_guard lock(mutex_);
    return served_[name];
  }
  int Looks(const std::string& device) {
    const std::lock_guard lock(mutex_);
    return looks_[device];
  }
  // Waits until `condition` (read under the watch's lock) holds; false after a minute.
  bool WaitFor(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, condition);
  }
  // Waits until `device`'s worker has begun two more looks: the second began after this
  // call, so it has read the registry as the test left it.
  bool LookedAgain(const std::string& device) {
    const int before = Looks(device);
    return WaitFor([&] { return looks_[device] >= before + 2; });
  }
  bool ServedTimes(const std::string& name, int times) {
    return WaitFor([&] { return served_[name] >= times; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> served_;
  std::map<std::string, int> looks_;
};

// The vendor ids are the test's own, so printers the Wine checks register do not count.
TEST(Win32StationTest, UsbPrintersComeAndGoThroughTheRegistryAndAreServedOncePerVisit) {
  const PrinterInterface first("VID_7A11&PID_0001#ZELTSTATIONA");
  const PrinterInterface second("VID_7A12&PID_0002#ZELTSTATIONB");
  const PrinterInterface seenBefore("VID_7A11&PID_0001#ZELTSTATIONOLD");  // known, not plugged in
  const PrinterInterface otherMaker("VID_04B8&PID_0005#ZELTSTATIONX");
  first.Plug();
  seenBefore.Unlink();
  otherMaker.Plug();

  StationWatch watch;
  std::map<std::string, test::FakeDevice> devices;
  for (const PrinterInterface* printer : {&first, &second, &seenBefore, &otherMaker}) {
    devices[printer->Node()].usbPath = printer->Node();
    watch.Watch(devices[printer->Node()], printer->Node());
  }
  test::FakeDevice elsewhere;  // any other device: a fault of the station
  std::atomic<bool> stop{false};
  SystemClock clock;
  std::istringstream in;
  std::ostringstream out, err;
  const CliSystem system{
      {in, out, err, false, false},
      clock,
      [&](const Settings& settings) {
        const auto device = devices.find(settings.runDevices.at("USB"));
        return std::make_unique<test::FakeOsPort>(device == devices.end() ? elsewhere : device->second);
      },
      [] {
        Settings settings;
        settings.usbVendorIds = {"7A11", "7A12"};
        return settings;
      },
      {[] {}, [&] { return stop.load(); }},
      // The system's listing, on the registry the test writes.
      [&](const Settings& settings) { return watch.Look(settings, "USB"); },
  };
  std::thread bench([&] {
    EXPECT_TRUE(watch.ServedTimes(first.Node(), 1)) << "the first printer was never served";
    first.Pull();
    second.Plug();  // plugged in while the station runs
    EXPECT_TRUE(watch.ServedTimes(second.Node(), 1)) << "the second printer was never served";
    EXPECT_TRUE(watch.LookedAgain(first.Node())) << "the first printer's worker stopped looking";
    first.Plug();  // back again: served again
    EXPECT_TRUE(watch.ServedTimes(first.Node(), 2)) << "the first printer was not served again";
    second.Unlink();
    // Both still-known printers looked at once more: neither is served twice per visit.
    EXPECT_TRUE(watch.LookedAgain(second.Node()));
    EXPECT_TRUE(watch.LookedAgain(first.Node()));
    stop = true;
  });
  const char* argv[] = {"zelt-dl", "--station", "init"};
  const int status = RunCli(3, argv, system);
  bench.join();

  EXPECT_EQ(status, 0) << err.str();
  EXPECT_EQ(devices[first.Node()].writes, (std::vector<std::vector<std::uint8_t>>{kInit, kInit}));
  EXPECT_EQ(devices[second.Node()].writes, (std::vector<std::vector<std::uint8_t>>{kInit}));
  EXPECT_TRUE(devices[seenBefore.Node()].writes.empty());
  EXPECT_TRUE(devices[otherMaker.Node()].writes.empty());
  EXPECT_TRUE(elsewhere.opened.empty());
  for (const auto& [node, device] : devices) EXPECT_FALSE(device.isOpen) << node;
  // One row a printer, named by its instance, with its passes; no row for the others.
  EXPECT_NE(out.str().find("USB-ZELTSTATIONA  " + first.Node() + "  2 "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("USB-ZELTSTATIONB  " + second.Node() + "  1 "), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("ZELTSTATIONOLD"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("ZELTSTATIONX"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Passes: 3, failures: 0, stopped: 0, never seen: 0"), std::string::npos)
      << out.str();
}

// A USB-serial adapter is there while its driver lists its COM name in SERIALCOMM.
TEST(Win32StationTest, ASerialAdapterComesAndGoesWithItsNameInSerialComm) {
  const test::ScratchValue adapter("HARDWARE\\DEVICEMAP\\SERIALCOMM", "\\Device\\ZeltStationSerial0");
  test::FakeDevice printer;
  printer.clearToSend = std::nullopt;  // the adapter cannot report its modem lines
  StationWatch watch;
  watch.Watch(printer, "COM57");
  test::FakeDevice elsewhere;
  std::atomic<bool> stop{false};
  SystemClock clock;
  std::istringstream in;
  std::ostringstream out, err;
  const CliSystem system{
      {in, out, err, false, false},
      clock,
      [&](const Settings& settings) {
        return std::make_unique<test::FakeOsPort>(settings.runDevices.at("COM1") == "COM57" ? printer
                                                                                            : elsewhere);
      },
      [] { return Settings{}; },
      {[] {}, [&] { return stop.load(); }},
      [&](const Settings& settings) { return watch.Look(settings, "COM1"); },
  };
  std::thread bench([&] {
    EXPECT_TRUE(watch.LookedAgain("COM57"));  // the station waits for the adapter meanwhile
    adapter.SetString("COM57");
    EXPECT_TRUE(watch.ServedTimes("COM57", 1)) << "the adapter was never served";
    adapter.Remove();
    EXPECT_TRUE(watch.LookedAgain("COM57"));
    adapter.SetString("com57");  // plugged in again
    EXPECT_TRUE(watch.ServedTimes("COM57", 2)) << "the adapter was not served again";
    EXPECT_TRUE(watch.LookedAgain("COM57"));  // still there: not served a third time
    stop = true;
  });
  const char* argv[] = {"zelt-dl", "--port", "COM1", "--device", "COM57", "--station", "init"};
  const int status = RunCli(7, argv, system);
  bench.join();

  EXPECT_EQ(status, 0) << err.str();
  EXPECT_EQ(printer.writes, (std::vector<std::vector<std::uint8_t>>{kInit, kInit}));
  EXPECT_TRUE(elsewhere.opened.empty());
  EXPECT_FALSE(printer.isOpen);
  EXPECT_NE(out.str().find("Passes: 2, failures: 0, stopped: 0, never seen: 0"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace zelt::cli
