/*
 * Tests the search for usblp printers on a temporary sysfs and /dev tree, from the bare functions
 * up to an open link. AddPrinter lays down ids, links and a node, and the tests then ask for the
 * path to open, the whole list or the text that explains a miss. The last test goes through TCom,
 * SystemOsPort and PosixOsPort, so the path found is really opened and written, with a plain file
 * as the printer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "port/posix/posix_os_port.h"
#include "port/posix/usb_sysfs_discovery.h"
#include "port/system_os_port.h"
#include "port/tcom.h"
#include "support/fake_os_port.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

// Keeps an environment variable unset for one test and puts it back afterwards.
class ScopedUnsetEnv {
 public:
  // The old value is copied before unsetenv, since the pointer from getenv need not stay valid
  // after it.
  explicit ScopedUnsetEnv(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    unsetenv(name);
  }
  ~ScopedUnsetEnv() {
    // An empty old_ means the variable did not exist, which is not the same as being set to an
    // empty string. Only a variable that existed is set again.
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A sysfs and /dev tree in a temporary folder, laid out as the kernel lays out usblp
// printers: /sys/class/usbmisc/lpN links to the interface's usbmisc/lpN folder, whose
// `device` link leads back to the interface; the USB device above it holds the ids.
class SysfsTree : public ::testing::Test {
 protected:
  // dev/usb has to be there before AddPrinter runs, because its stream creates the node file but
  // no folders.
  SysfsTree() {
    std::string pattern = (fs::temp_directory_path() / "zelt-sysfs-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    roots_.sys = (root_ / "sys").string();
    roots_.dev = (root_ / "dev").string();
    fs::create_directories(root_ / "sys" / "class" / "usbmisc");
    fs::create_directories(root_ / "dev" / "usb");
  }
  ~SysfsTree() override { fs::remove_all(root_); }

  // Each printer needs its own `port`, or it would overwrite the ids of another. For lp2 on 1-3
  // the ids go into usb1/1-3, the interface is usb1/1-3/1-3:1.0, and `../..` from its usbmisc/lp2
  // folder leads back to that interface.
  void AddPrinter(const std::string& name, const std::string& port, const std::string& vendorId,
                  const std::string& productId = "0001") {
    const fs::path device = root_ / "sys" / "devices" / "pci0000:00" / "usb1" / port;
    const fs::path usbInterface = device / (port + ":1.0");
    fs::create_directories(usbInterface / "usbmisc" / name);
    std::ofstream(device / "idVendor") << vendorId << "\n";
    std::ofstream(device / "idProduct") << productId << "\n";
    fs::create_directory_symlink("../..", usbInterface / "usbmisc" / name / "device");
    // The link target is relative to class/usbmisc, for example
    // ../../devices/pci0000:00/usb1/1-3/1-3:1.0/usbmisc/lp2.
    fs::create_directory_symlink(
        fs::relative(usbInterface / "usbmisc" / name, root_ / "sys" / "class" / "usbmisc"),
        root_ / "sys" / "class" / "usbmisc" / name);
    // An empty plain file as the node lets a test open the printer, write to it and read the bytes
    // back.
    std::ofstream(root_ / "dev" / "usb" / name);
  }

  std::string Node(const std::string& name) const { return (root_ / "dev" / "usb" / name).string(); }

  // A value from the host would name the USB device itself and bypass the search.
  ScopedUnsetEnv usbOverride_{"ZELT_PORT_USB"};
  fs::path root_;
  SystemRoots roots_;
  const UsbVendorIds ids_{"2D84", "2D85"};
};

// The printers are added out of order on purpose. By number they are lp0, lp2, lp10: lp0 has a
// foreign vendor id, so lp2 wins, although lp10 matches the second id and would come first in text
// order.
TEST_F(SysfsTree, FirstMatchingPrinterInNumberOrderWins) {
  AddPrinter("lp0", "1-1", "04b8", "0202");  // another maker
  AddPrinter("lp10", "1-2", "2d85", "00a1");
  AddPrinter("lp2", "1-3", "2d84", "00b2");  // idVendor in lower case, as the kernel writes it

  EXPECT_EQ(FindUsblpPrinterPath(roots_.sys, roots_.dev, ids_), Node("lp2"));

  const auto printers = ListUsblpPrinters(roots_.sys, roots_.dev, ids_);
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0].node, Node("lp0"));
  EXPECT_EQ(printers[0].vendorId, "04B8");
  EXPECT_EQ(printers[0].productId, "0202");
  EXPECT_FALSE(printers[0].vendorMatches);
  EXPECT_EQ(printers[1].node, Node("lp2"));
  EXPECT_TRUE(printers[1].vendorMatches);
  EXPECT_EQ(printers[2].node, Node("lp10"));
  EXPECT_EQ(printers[2].productId, "00A1");
  EXPECT_TRUE(printers[2].vendorMatches);

  // The settings' vendor ids decide, in any case.
  EXPECT_EQ(FindUsblpPrinterPath(roots_.sys, roots_.dev, {"04b8", "FFFF"}), Node("lp0"));
}

// The `device` link of lp0 leads nowhere, so no ids can be read: it stays in the list with an
// empty vendor id and matches nothing. The search must go on past it to lp1.
TEST_F(SysfsTree, PrinterWithoutUsbDeviceIsListedButNeverChosen) {
  fs::create_directories(root_ / "sys" / "class" / "usbmisc" / "lp0");
  fs::create_directory_symlink(root_ / "nowhere", root_ / "sys" / "class" / "usbmisc" / "lp0" / "device");
  fs::create_directories(root_ / "sys" / "class" / "usbmisc" / "hiddev0");  // not a printer
  AddPrinter("lp1", "1-4", "2D84");

  const auto printers = ListUsblpPrinters(roots_.sys, roots_.dev, ids_);
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].vendorId, "");
  EXPECT_FALSE(printers[0].vendorMatches);
  EXPECT_EQ(FindUsblpPrinterPath(roots_.sys, roots_.dev, ids_), Node("lp1"));
}

// The text has two endings. With no printer at all it asks about the plug and the driver; with
// only foreign printers it names their nodes and ids and the settings that would select one.
TEST_F(SysfsTree, NothingFoundSaysWhereItLookedAndWhatItSaw) {
  EXPECT_EQ(FindUsblpPrinterPath(roots_.sys, roots_.dev, ids_), "");
  EXPECT_EQ(NoUsbPrinterText(roots_.sys, roots_.dev, ids_),
            "no USB printer found: no usblp printer with vendor id 2D84 or 2D85 under " + roots_.sys +
                "/class/usbmisc (is it plugged in and is the usblp driver loaded?)");

  AddPrinter("lp0", "1-1", "04b8", "0202");
  EXPECT_EQ(FindUsblpPrinterPath(roots_.sys, roots_.dev, ids_), "");
  EXPECT_EQ(NoUsbPrinterText(roots_.sys, roots_.dev, ids_),
            "no USB printer found: no usblp printer with vendor id 2D84 or 2D85 under " + roots_.sys +
                "/class/usbmisc (other printers: " + Node("lp0") +
                " 04B8:0202; set vendor_id_1 in [usb] of the settings file, or the device in "
                "[ports] USB or ZELT_PORT_USB)");
}

// The USB entry through the link: discovery, the settings override, and the reason
// an open fails when there is no printer.
TEST_F(SysfsTree, LinkOpensTheDiscoveredPrinterOrSaysWhyNot) {
  test::ScriptedClock clock;
  test::ScriptedPrompts prompts;
  Settings settings;
  LinkContext ctx;
  // Settings and roots are captured by reference, so a port made later in the test sees the USB
  // device that is put into portDevices further down.
  ctx.makeOsPort = [&] {
    return std::make_unique<SystemOsPort>(std::make_unique<PosixOsPort>(settings, roots_), settings.network);
  };
  ctx.prompts = &prompts;
  ctx.clock = &clock;

  {
    // Each link has a block of its own, so it is destroyed before the tree or the settings change
    // for the next one.
    TCom link(ctx);
    EXPECT_FALSE(link.Open(kPortUsb, 100));
    EXPECT_EQ(link.LastErrorText(), NoUsbPrinterText(roots_.sys, roots_.dev, settings.usbVendorIds));
  }

  // Using the second vendor id shows that either of the two is enough for a match.
  AddPrinter("lp1", "1-1", settings.usbVendorIds.second);
  {
    TCom link(ctx);
    ASSERT_TRUE(link.Open(kPortUsb, 100)) << link.LastErrorText();
    EXPECT_EQ(link.DeviceName(), Node("lp1"));
    // The three bytes are 0x1B, '@' and a newline; the hex escape ends at '@', which is no hex
    // digit.
    EXPECT_TRUE(link.Write("\x1b@\n", 3));
  }
  std::ifstream written(Node("lp1"), std::ios::binary);
  // Comparing the whole file also shows that opening and closing the link added no bytes.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "\x1b@\n");

  const std::string chosen = (root_ / "printer.bin").string();
  std::ofstream(chosen).flush();
  // The printer lp1 is still in the tree, so getting this file as the device name shows that the
  // settings go before the search.
  settings.portDevices["USB"] = chosen;
  {
    TCom link(ctx);
    ASSERT_TRUE(link.Open(kPortUsb, 100)) << link.LastErrorText();
    EXPECT_EQ(link.DeviceName(), chosen);
  }
  // Even the failed open asked and told the user nothing; the caller learns of it from the result
  // and LastErrorText.
  EXPECT_EQ(prompts.retryQuestions, 0);
  EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
}  // namespace zelt
