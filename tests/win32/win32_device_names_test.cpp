/*
 * Pins how Windows device names are treated: the traits that follow from a name, the string that
 * is opened for a port entry, and the source the port listing reports for it. The tests build
 * their settings in memory and compare the results with fixed strings. Together they show that the
 * run's device and the environment each come before the settings, and that an entry without any of
 * these stands for its own name.
 */
#include <gtest/gtest.h>

#include <string>

#include "port/port_listing.h"
#include "port/win32/device_names.h"
#include "support/scoped_env.h"

namespace zelt {
namespace {

struct TraitsCase {
  std::string name;
  bool usb;
  bool parallel;
  bool waits;
};

// The letters decide, not the kind of device: "C:\\capture.bin" is a file, yet its leading capital
// C makes it wait, while "com1" does not. USB and LPT are found in either case. The empty name and
// the bare prefix must come through with no trait at all.
TEST(Win32Traits, DecidedByTheLettersOfTheName) {
  const TraitsCase cases[] = {
      {"\\\\?\\USB#VID_2D84&PID_0001#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", true, false, false},
      {"\\\\?\\usb#vid_2d84&pid_0001#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", true, false, false},
      {"\\\\?\\hid#vid_2d84", false, false, false},
      {"COM1", false, false, true},
      {"\\\\.\\COM12", false, false, false},  // only a leading capital C waits
      {"com1", false, false, false},
      {"C:\\capture.bin", false, false, true},
      {"LPT1", false, true, false},
      {"lpt2", false, true, false},
      {"", false, false, false},
      {"\\\\?\\", false, false, false},
  };
  for (const TraitsCase& c : cases) {
    const DeviceTraits traits = Win32TraitsOfName(c.name);
    EXPECT_EQ(traits.usb, c.usb) << c.name;
    EXPECT_EQ(traits.parallel, c.parallel) << c.name;
    EXPECT_EQ(traits.waitsForClearToSend, c.waits) << c.name;
  }
}

// Windows opens only COM1 to COM9 by their plain names; from COM10 on the "\\\\.\\" prefix is
// needed. It is put in front without changing the case of the name.
TEST(Win32CreateFileName, HighSerialPortsTakeTheDeviceNamespaceForm) {
  const Settings none;
  EXPECT_EQ(Win32CreateFileName("COM1", none), "COM1");
  EXPECT_EQ(Win32CreateFileName("COM9", none), "COM9");
  EXPECT_EQ(Win32CreateFileName("COM10", none), "\\\\.\\COM10");
  EXPECT_EQ(Win32CreateFileName("com300", none), "\\\\.\\com300");
  EXPECT_EQ(Win32CreateFileName("LPT1", none), "LPT1");
  const std::string usb = "\\\\?\\usb#vid_2d84&pid_0001#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  EXPECT_EQ(Win32CreateFileName(usb, none), usb);
}

// The entry is looked up without regard to case, and the device found goes through the same COM
// rule: "com2" finds "COM15", which becomes "\\\\.\\COM15". Names that have the prefix already,
// and file paths, pass unchanged.
TEST(Win32CreateFileName, SettingsPutAnotherDeviceBehindAnEntry) {
  Settings settings;
  settings.portDevices["COM2"] = "COM15";
  settings.portDevices["LPT1"] = "\\\\.\\LPT3";
  settings.portDevices["COM3"] = "C:\\capture.bin";
  EXPECT_EQ(Win32CreateFileName("COM2", settings), "\\\\.\\COM15");
  EXPECT_EQ(Win32CreateFileName("com2", settings), "\\\\.\\COM15");
  EXPECT_EQ(Win32CreateFileName("LPT1", settings), "\\\\.\\LPT3");
  EXPECT_EQ(Win32CreateFileName("COM3", settings), "C:\\capture.bin");
  EXPECT_EQ(Win32CreateFileName("COM4", settings), "COM4");

  // The run's device (--device) comes first.
  settings.runDevices["COM2"] = "\\\\.\\COM5";
  settings.runDevices["LPT1"] = "COM12";
  EXPECT_EQ(Win32CreateFileName("COM2", settings), "\\\\.\\COM5");
  EXPECT_EQ(Win32CreateFileName("LPT1", settings), "\\\\.\\COM12");
}

// The listing names the source the link really uses.
TEST(Win32PortListing, NamesTheTrueSourceOfEachEntrysDevice) {
  test::ScopedEnv usb("ZELT_PORT_USB", nullptr);
  test::ScopedEnv com2("ZELT_PORT_COM2", nullptr);
  // COM3 is set here and in the settings below; the listing must show COM13 from the environment,
  // not COM7.
  test::ScopedEnv com3("ZELT_PORT_COM3", "COM13");
  Settings settings;
  settings.sourcePath = "C:\\zelt\\settings.ini";
  settings.portDevices = {{"USB", "C:\\capture.bin"}, {"COM2", "COM6"}, {"COM3", "COM7"}};
  settings.runDevices = {{"COM1", "\\\\.\\COM2"}};
  const PortListing listing = ListPorts(settings);
  struct Expected {
    std::size_t index;
    std::string device;
    PortDeviceSource source;
    std::string detail;
  };
  // Index 0 is USB, 1 is LPT1, and COMn stands at n + 1, so COM3 is at 4. The device is given in
  // the form that is opened, hence the prefix on COM13.
  const Expected expected[] = {
      {0, "C:\\capture.bin", PortDeviceSource::Settings, "C:\\zelt\\settings.ini"},
      {1, "LPT1", PortDeviceSource::Default, ""},
      {2, "\\\\.\\COM2", PortDeviceSource::CommandLine, "--device"},
      {3, "COM6", PortDeviceSource::Settings, "C:\\zelt\\settings.ini"},
      {4, "\\\\.\\COM13", PortDeviceSource::Environment, "ZELT_PORT_COM3"},
  };
  // An ASSERT, because the loop indexes up to 4 and a shorter list would be read past its end.
  ASSERT_EQ(listing.entries.size(), 10u);
  for (const Expected& e : expected) {
    const ListedPortEntry& entry = listing.entries[e.index];
    SCOPED_TRACE(entry.entry);
    EXPECT_EQ(entry.device, e.device);
    EXPECT_EQ(entry.source, e.source);
    EXPECT_EQ(entry.sourceDetail, e.detail);
  }
}

}  // namespace
}  // namespace zelt
