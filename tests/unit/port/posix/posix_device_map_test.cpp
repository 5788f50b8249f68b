/*
 * Checks how a port name is mapped to a device path on a POSIX system, and what the user is told
 * when that path cannot be opened. The mapping test sets the environment and the settings first,
 * then resolves a list of names against them. The message test passes error numbers straight to
 * the text function, so no device is needed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "port/posix/device_map.h"
#include "port/posix/open_failure_text.h"
#include "support/scoped_env.h"

namespace zelt {
namespace {

using test::ScopedEnv;

TEST(PosixDeviceMapTest, CommandLineThenEnvironmentThenSettingsThenTheSystemDefault) {
  ScopedEnv lpt1("ZELT_PORT_LPT1", nullptr);
  ScopedEnv com2("ZELT_PORT_COM2", "/dev/ttyACM0");
  ScopedEnv com12("ZELT_PORT_COM12", nullptr);
  ScopedEnv com1("ZELT_PORT_COM1", "");  // empty counts as unset
  Settings settings;
  settings.sourcePath = "/s.ini";
  settings.portDevices = {{"COM1", "/dev/ttyUSB0"}, {"COM2", "/dev/ttyUSB1"}, {"COM4", "/dev/ttyUSB4"}};
  // COM4 is named in all three places, so only the order of precedence can make /dev/pts/9 its
  // answer; COM2 does the same for the environment over the settings.
  ScopedEnv com4("ZELT_PORT_COM4", "/dev/ttyACM4");
  settings.runDevices = {{"COM4", "/dev/pts/9"}};

  struct Case {
    // The name is what the caller asks for, the entry is what it is filed under. They differ for a
    // path, which is reported as USB with the path itself as device.
    std::string name, entry, device;
    PortDeviceSource source;
  };
  // System serial devices count from zero, so the default is the entry's number less one: COM3 is
  // /dev/ttyS2 and COM12 is /dev/ttyS11.
  const Case cases[] = {
      {"LPT1", "LPT1", "/dev/lp0", PortDeviceSource::Default},
      {"COM1", "COM1", "/dev/ttyUSB0", PortDeviceSource::Settings},
      {"COM2", "COM2", "/dev/ttyACM0", PortDeviceSource::Environment},
      {"COM3", "COM3", "/dev/ttyS2", PortDeviceSource::Default},
      {"COM4", "COM4", "/dev/pts/9", PortDeviceSource::CommandLine},
      {"COM12", "COM12", "/dev/ttyS11", PortDeviceSource::Default},
      {"/dev/usb/lp0", "USB", "/dev/usb/lp0", PortDeviceSource::Discovered},
      {"COM0", "USB", "COM0", PortDeviceSource::Discovered},  // no such entry: a path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MappedDevice mapped = MapPortDevice(c.name, settings);
    EXPECT_EQ(mapped.entry, c.entry);
    EXPECT_EQ(mapped.device, c.device);
    EXPECT_EQ(mapped.source, c.source);
  }
  EXPECT_EQ(MapPortDevice("COM2", settings).sourceDetail, "ZELT_PORT_COM2");
  EXPECT_EQ(MapPortDevice("COM1", settings).sourceDetail, "/s.ini");
}

// The advice depends on the error number. ENOENT and EIO name both places where the device can be
// set, EBUSY replaces the system's wording altogether, and EROFS has no advice, so the system's
// text stands alone.
TEST(PosixOpenFailureTextTest, SaysWhatToDoForEachCommonFailure) {
  const std::string settings = "/home/x/.config/zelt-download-tool/settings.ini";
  EXPECT_EQ(OpenFailureText("COM1", "/dev/ttyS0", EACCES, settings),
            "COM1 (/dev/ttyS0): Permission denied (add your user to the dialout group for "
            "serial ports, or the lp group for /dev/lp* and /dev/usb/lp*)");
  EXPECT_EQ(OpenFailureText("COM3", "/dev/ttyS2", ENOENT, settings),
            "COM3 (/dev/ttyS2): No such file or directory (no such device; set the device for "
            "COM3 in " +
                settings + " [ports] or ZELT_PORT_COM3)");
  EXPECT_EQ(OpenFailureText("COM2", "/dev/ttyS1", EIO, settings),
            "COM2 (/dev/ttyS1): Input/output error (nothing answers at this device; set the "
            "device for COM2 in " +
                settings + " [ports] or ZELT_PORT_COM2)");
  EXPECT_EQ(OpenFailureText("LPT1", "/dev/lp0", EBUSY, settings),
            "LPT1 (/dev/lp0) is in use by another program");
  EXPECT_EQ(OpenFailureText("USB", "/dev/usb/lp0", EROFS, settings),
            "USB (/dev/usb/lp0): Read-only file system");
}

}  // namespace
}  // namespace zelt
