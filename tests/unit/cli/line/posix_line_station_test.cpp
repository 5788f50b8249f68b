// The station with the USB entry: every printer of the two vendor ids that appears in
// the device tree gets a worker of its own.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "cli/app/cli_app.h"
#include "port/posix/posix_port_listing.h"
#include "support/fake_os_port.h"

namespace zelt::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// usblp printers in a scratch sysfs and /dev tree, laid out as the kernel lays them out.
class ScratchTree {
 public:
  ScratchTree() {
    std::string pattern = (fs::temp_directory_path() / "zelt-station-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    roots.sys = (root_ / "sys").string();
    roots.dev = (root_ / "dev").string();
    fs::create_directories(root_ / "sys" / "class" / "usbmisc");
    fs::create_directories(root_ / "dev" / "usb");
  }
  ~ScratchTree() { fs::remove_all(root_); }

  void AddPrinter(const std::string& name, const std::string& port, const std::string& vendorId) {
    const fs::path device = root_ / "sys" / "devices" / "usb1" / port;
    const fs::path usbInterface = device / (port + ":1.0");
    fs::create_directories(usbInterface / "usbmisc" / name);
    std::ofstream(device / "idVendor") << vendorId << "\n";
    std::ofstream(device / "idProduct") << "0001\n";
    fs::create_directory_symlink("../..", usbInterface / "usbmisc" / name / "device");
    fs::create_directory_symlink(
        fs::relative(usbInterface / "usbmisc" / name, root_ / "sys" / "class" / "usbmisc"),
        root_ / "sys" / "class" / "usbmisc" / name);
    std::ofstream(root_ / "dev" / "usb" / name);
  }
  std::string Node(const std::string& name) const { return (root_ / "dev" / "usb" / name).string(); }

  SystemRoots roots;

 private:
  fs::path root_;
};

TEST(StationTest, EveryUsbPrinterOfTheVendorIdsThatAppearsGetsAWorker) {
  ScratchTree tree;
  tree.AddPrinter("lp0", "1-1", "2d84");
  tree.AddPrinter("lp1", "1-2", "04b8");  // another maker's printer is left alone
  std::map<std::string, test::FakeDevice> devices;
  for (const char* name : {"lp0", "lp1", "lp2"}) devices[tree.Node(name)].usbPath = tree.Node(name);

  std::atomic<bool> stop{false};
  SystemClock clock;
  std::istringstream in;
  std::ostringstream out, err;
  const CliSystem system{
      {in, out, err, false, false},
      clock,
      [&](const Settings& settings) {
        return std::make_unique<test::FakeOsPort>(devices.at(settings.runDevices.at("USB")));
      },
      [] { return Settings{}; },
      {[] {}, [&] { return stop.load(); }},
      [&](const Settings& settings) { return ListPortsUnder(settings, tree.roots); },
  };
  std::thread bench([&] {
    std::this_thread::sleep_for(700ms);
    tree.AddPrinter("lp2", "1-3", "2D85");  // plugged in while the station runs
    std::this_thread::sleep_for(2000ms);
    stop = true;
  });
  const char* argv[] = {"zelt-dl", "--station", "init"};
  const int status = RunCli(3, argv, system);
  bench.join();

  EXPECT_EQ(status, 0) << err.str();
  const std::vector<std::vector<std::uint8_t>> once = {{'^', 'd', 'e', 'f', 'a', 'u', 'l', 't', '\r', '\n'}};
  EXPECT_EQ(devices[tree.Node("lp0")].writes, once);
  EXPECT_EQ(devices[tree.Node("lp2")].writes, once);
  EXPECT_TRUE(devices[tree.Node("lp1")].writes.empty());
  EXPECT_NE(out.str().find("USB-lp0  " + tree.Node("lp0") + "  1       0"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("USB-lp2  " + tree.Node("lp2") + "  1       0"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Passes: 2, failures: 0"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace zelt::cli
