// The station with the USB entry: every printer of the two vendor ids that appears in
// the device tree gets a worker of its own.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/app/cli_app.h"
#include "port/posix/posix_port_listing.h"
#include "support/fake_os_port.h"
#include "support/temp_file.h"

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
  // The bench below goes on when a printer's job has closed its port, and stops the
  // station once every printer has been looked at a few more times since.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, int> closes;
  int looks = 0;
  std::map<std::string, test::FakeDevice> devices;
  for (const char* name : {"lp0", "lp1", "lp2"}) {
    test::FakeDevice& device = devices[tree.Node(name)];
    device.usbPath = tree.Node(name);
    device.onClose = [&, name] {
      const std::lock_guard<std::mutex> lock(mutex);
      ++closes[name];
      changed.notify_all();
    };
  }
  const auto waitFor = [&](const std::function<bool()>& condition) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, condition);
  };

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
      [&](const Settings& settings) {
        {
          const std::lock_guard<std::mutex> lock(mutex);
          ++looks;
          changed.notify_all();
        }
        return ListPortsUnder(settings, tree.roots);
      },
  };
  std::thread bench([&] {
    EXPECT_TRUE(waitFor([&] { return closes["lp0"] > 0; })) << "lp0 was never served";
    tree.AddPrinter("lp2", "1-3", "2D85");  // plugged in while the station runs
    EXPECT_TRUE(waitFor([&] { return closes["lp2"] > 0; })) << "lp2 was never served";
    // Each served printer's worker looks at it every 100 ms and the station scans every
    // 200 ms: a dozen looks let both workers see their printer still there, and a
    // printer served twice would show in its writes.
    int servedAt = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      servedAt = looks;
    }
    EXPECT_TRUE(waitFor([&] { return looks >= servedAt + 12; }));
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

// A network printer on a station is there while it accepts a connection. The station
// asks at most every two seconds, opens and closes the connection without a byte, and
// serves the printer once when it comes, not again until it has gone.
TEST(StationTest, ANetworkPrinterAppearsWhenItAcceptsAndGoesWhenItStopsAnswering) {
  // Bound but not listening: a connection is refused, as by a printer switched off.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string device = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const test::TempFile printers("net COM1 " + device + "\n");

  test::FakeDevice printer;  // the jobs go here: the presence alone is on the network
  std::atomic<bool> stop{false};
  SystemClock clock;
  std::istringstream in;
  std::ostringstream out, err;
  const CliSystem system{
      {in, out, err, false, false},
      clock,
      [&](const Settings& settings) {
        EXPECT_EQ(settings.runDevices.at("COM1"), device);
        return std::make_unique<test::FakeOsPort>(printer);
      },
      [] { return Settings{}; },
      {[] {}, [&] { return stop.load(); }},
      [](const Settings&) { return PortListing{}; },  // no node is ever asked for
  };
  int probes = 0;
  std::size_t bytesReceived = 0;
  constexpr auto kListening = 5s;  // room for two looks at the printer after it came
  std::thread bench([&] {
    std::this_thread::sleep_for(1000ms);
    listen(listener, 8);
    const auto until = std::chrono::steady_clock::now() + kListening;
    while (std::chrono::steady_clock::now() < until) {
      pollfd wait{listener, POLLIN, 0};
      if (poll(&wait, 1, 50) != 1) continue;
      const int connection = accept(listener, nullptr, nullptr);
      const timeval patience{1, 0};  // a look must not hold the connection open
      setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
      char byte = 0;
      for (ssize_t got; (got = recv(connection, &byte, 1, 0)) > 0;)
        bytesReceived += static_cast<std::size_t>(got);
      close(connection);
      ++probes;
    }
    close(listener);  // switched off: refused from now on
    std::this_thread::sleep_for(2500ms);
    stop = true;
  });
  const std::string printersPath = printers.Path();
  const char* argv[] = {"zelt-dl", "--printers", printersPath.c_str(), "--station", "init"};
  const int status = RunCli(5, argv, system);
  bench.join();

  EXPECT_EQ(status, 0) << err.str();
  EXPECT_EQ(printer.writes.size(), 1u);
  EXPECT_NE(out.str().find("Passes: 1, failures: 0, stopped: 0, never seen: 0"), std::string::npos)
      << out.str();
  EXPECT_EQ(bytesReceived, 0u);
  EXPECT_GE(probes, 2);  // it came, and stayed while the station waited for it to go
  EXPECT_LE(probes, kListening / 2s + 1);
  EXPECT_NE(err.str().find("net " + device + ": waiting for removal"), std::string::npos) << err.str();
  EXPECT_NE(err.str().rfind("net " + device + ": waiting for printer"), err.str().find("waiting for printer"))
      << err.str();  // back to waiting once it stopped answering
}

}  // namespace
}  // namespace zelt::cli
