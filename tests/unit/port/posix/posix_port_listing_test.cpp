/*
 * Checks what ListPortsUnder reports when it is pointed at a sysfs and /dev tree built in a
 * temporary folder, so the host's own devices play no part. A test fills the tree and the
 * Settings, calls ListPortsUnder with the fixture's roots, then compares entries, USB printers or
 * serial devices. Entries are addressed by index: 0 is USB, 1 is LPT1, 2 is COM1 and 9 is COM8, so
 * a change of order breaks these tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "port/posix/posix_port_listing.h"
#include "support/scoped_env.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

class PosixPortListing : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so it needs a string it can change. The two
  // folders start out empty: a test that adds nothing sees a system without printers or by-id
  // links.
  PosixPortListing() {
    std::string pattern = (fs::temp_directory_path() / "zelt-listing-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    roots_.sys = (root_ / "sys").string();
    roots_.dev = (root_ / "dev").string();
    fs::create_directories(root_ / "sys" / "class" / "usbmisc");
    fs::create_directories(root_ / "dev" / "serial" / "by-id");
  }
  ~PosixPortListing() override { fs::remove_all(root_); }

  std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }
  // Opening the stream creates an empty file, which stands in for a device node. The parent folder
  // must exist already.
  void Touch(const std::string& name) const { std::ofstream(root_ / "dev" / name).flush(); }

  // The ids go one level above the interface folder that the `device` link leads to: the link ends
  // in 1-1:1.0, the ids are in 1-1. No node is made under dev, and the USB path is fixed, so a
  // second call would overwrite the ids of the first.
  void AddPrinter(const std::string& name, const std::string& vendorId) {
    const fs::path usbInterface = root_ / "sys" / "devices" / "usb1" / "1-1" / "1-1:1.0";
    fs::create_directories(usbInterface);
    std::ofstream(usbInterface.parent_path() / "idVendor") << vendorId << "\n";
    std::ofstream(usbInterface.parent_path() / "idProduct") << "0003\n";
    fs::create_directories(root_ / "sys" / "class" / "usbmisc" / name);
    fs::create_directory_symlink(usbInterface, root_ / "sys" / "class" / "usbmisc" / name / "device");
  }

  // A variable set on the host would win over the settings and the defaults these tests expect.
  ScopedEnv usb_{"ZELT_PORT_USB", nullptr};
  ScopedEnv lpt1_{"ZELT_PORT_LPT1", nullptr};
  ScopedEnv com1_{"ZELT_PORT_COM1", nullptr};
  ScopedEnv com2_{"ZELT_PORT_COM2", nullptr};
  ScopedEnv com3_{"ZELT_PORT_COM3", nullptr};
  fs::path root_;
  SystemRoots roots_;
};

TEST_F(PosixPortListing, EveryEntryWithTheDeviceItOpensNow) {
  AddPrinter("lp0", "2d84");
  // This is dev/lp0, the default device of LPT1. The node of the printer just added would be
  // dev/usb/lp0.
  Touch("lp0");
  Touch("ttyS1");
  Touch("ttyUSB0");
  Settings settings;
  settings.sourcePath = "/s.ini";
  settings.portDevices["COM1"] = Dev("ttyUSB0");
  settings.portDevices["COM2"] = Dev("ttyUSB7");
  // Wins over the settings' ttyUSB7, which has no file here, so `exists` being true for COM2 also
  // proves which device was looked up.
  ScopedEnv com2("ZELT_PORT_COM2", Dev("ttyS1").c_str());

  const PortListing listing = ListPortsUnder(settings, roots_);
  ASSERT_EQ(listing.entries.size(), 10u);
  const ListedPortEntry& usb = listing.entries[0];
  EXPECT_EQ(usb.entry, "USB");
  EXPECT_EQ(usb.code, 300);
  EXPECT_EQ(usb.device, Dev("usb/lp0"));
  EXPECT_EQ(usb.source, PortDeviceSource::Discovered);
  EXPECT_FALSE(usb.exists);  // known to sysfs, but its node is missing

  struct Expected {
    std::string entry, device;
    PortDeviceSource source;
    bool exists;
  };
  const Expected expected[] = {
      {"LPT1", Dev("lp0"), PortDeviceSource::Default, true},
      {"COM1", Dev("ttyUSB0"), PortDeviceSource::Settings, true},
      {"COM2", Dev("ttyS1"), PortDeviceSource::Environment, true},
      {"COM3", Dev("ttyS2"), PortDeviceSource::Default, false},
  };
  // Row i belongs to entry i + 1 because entry 0 is USB: row 2 is checked against entries[3],
  // COM2.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].entry);
    EXPECT_EQ(listing.entries[i + 1].entry, expected[i].entry);
    EXPECT_EQ(listing.entries[i + 1].device, expected[i].device);
    EXPECT_EQ(listing.entries[i + 1].source, expected[i].source);
    EXPECT_EQ(listing.entries[i + 1].exists, expected[i].exists);
  }
  EXPECT_EQ(listing.entries[9].entry, "COM8");
  EXPECT_EQ(listing.entries[9].device, Dev("ttyS7"));

  ASSERT_EQ(listing.usbPrinters.size(), 1u);
  // idVendor holds 2d84, and the listing gives it in upper case.
  EXPECT_EQ(listing.usbPrinters[0].vendorId, "2D84");
  EXPECT_EQ(listing.usbPrinters[0].productId, "0003");
  EXPECT_TRUE(listing.usbPrinters[0].vendorMatches);
}

// A folder is there but no port can be opened on it; a plain file (a capture) can.
TEST_F(PosixPortListing, AFolderNamedAsADeviceIsNotUsable) {
  fs::create_directories(root_ / "dev" / "folder");
  Touch("capture.bin");
  Settings settings;
  settings.portDevices["LPT1"] = Dev("folder");
  settings.portDevices["COM1"] = Dev("capture.bin");
  settings.portDevices["COM2"] = Dev("missing");
  const PortListing listing = ListPortsUnder(settings, roots_);
  struct Expected {
    std::size_t index;
    bool exists;
    std::string unusable;
  };
  // The indexes stand for LPT1, COM1 and COM2. A missing path gives no reason in `unusable`, so
  // that field tells it apart from a folder, although `exists` is false for both.
  for (const Expected& e : {Expected{1, false, "a folder"}, Expected{2, true, ""}, Expected{3, false, ""}}) {
    SCOPED_TRACE(listing.entries[e.index].entry);
    EXPECT_EQ(listing.entries[e.index].exists, e.exists);
    EXPECT_EQ(listing.entries[e.index].unusable, e.unusable);
  }
}

TEST_F(PosixPortListing, UsbEntryWithoutPrinterSaysWhy) {
  Settings settings;
  const PortListing listing = ListPortsUnder(settings, roots_);
  EXPECT_EQ(listing.entries[0].device, "");
  EXPECT_EQ(listing.entries[0].source, PortDeviceSource::NotFound);
  // rfind with position 0 finds the text only at the start, so this is a prefix test that leaves
  // the rest of the note open.
  EXPECT_EQ(listing.entries[0].note.rfind("no USB printer found: ", 0), 0u) << listing.entries[0].note;

  settings.portDevices["USB"] = Dev("usb/lp4");
  const PortListing chosen = ListPortsUnder(settings, roots_);
  // A device named in the settings is reported even though it does not exist, and the note about
  // the failed search goes away.
  EXPECT_EQ(chosen.entries[0].device, Dev("usb/lp4"));
  EXPECT_EQ(chosen.entries[0].source, PortDeviceSource::Settings);
  EXPECT_EQ(chosen.entries[0].note, "");
}

// ttyUSB2 must come before ttyUSB10, which plain text order would reverse. Five names are touched,
// but ttyS0 and tty1 are left out, so three devices and the link make four.
TEST_F(PosixPortListing, SerialDevicesInNumberOrderAndByIdLinksWithTheirTargets) {
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "tty1"}) Touch(name);
  // Relative to dev/serial/by-id, two levels up is dev, so the target is expected as the full path
  // of dev/ttyUSB2.
  fs::create_symlink("../../ttyUSB2", root_ / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R_A1-if00-port0");

  const auto devices = ListPortsUnder(Settings{}, roots_).serialDevices;
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].path, Dev("ttyACM0"));
  EXPECT_EQ(devices[1].path, Dev("ttyUSB2"));
  EXPECT_EQ(devices[2].path, Dev("ttyUSB10"));
  EXPECT_EQ(devices[2].target, "");
  EXPECT_EQ(devices[3].path, Dev("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"));
  EXPECT_EQ(devices[3].target, Dev("ttyUSB2"));
}

}  // namespace
}  // namespace zelt
