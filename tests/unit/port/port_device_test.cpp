/*
 * Checks which device a port entry ends up with when several places name one, and how an entry's
 * name yields its serial number. Each case sets up a run device, an environment variable and a
 * settings entry, then compares the resolved device, its source and the detail that tells the user
 * where it came from. The entry's own device is supplied by a callback, so the test can count how
 * often it is asked for.
 */
#include <gtest/gtest.h>

#include <string>

#include "port/port_device.h"
#include "port/port_entries.h"
#include "support/scoped_env.h"

namespace zelt {
namespace {

using test::ScopedEnv;

// One rule on every system: the run's device, then ZELT_PORT_<ENTRY> (empty counts as
// unset), then [ports], then the entry's own device.
TEST(ResolvePortDevice, RunThenEnvironmentThenSettingsThenTheEntrysOwnDevice) {
  struct Case {
    const char* entry;
    const char* run;          // --device for this entry; nullptr: none
    const char* environment;  // ZELT_PORT_<ENTRY>; nullptr: unset
    const char* settings;     // [ports]; nullptr: none
    std::string device;
    PortDeviceSource source;
    std::string detail;
  };
  const Case cases[] = {
      {"COM1", "/dev/pts/7", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/pts/7", PortDeviceSource::CommandLine,
       "--device"},
      {"COM1", "\\\\.\\COM2", nullptr, nullptr, "\\\\.\\COM2", PortDeviceSource::CommandLine, "--device"},
      {"COM2", nullptr, "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyACM0", PortDeviceSource::Environment,
       "ZELT_PORT_COM2"},
      {"COM3", nullptr, nullptr, "/dev/ttyUSB0", "/dev/ttyUSB0", PortDeviceSource::Settings, "/s.ini"},
      {"COM4", nullptr, "", "/dev/ttyUSB0", "/dev/ttyUSB0", PortDeviceSource::Settings, "/s.ini"},
      {"COM5", "", "", nullptr, "own", PortDeviceSource::Default, ""},
      {"LPT1", nullptr, nullptr, nullptr, "own", PortDeviceSource::Default, ""},
      {"USB", nullptr, "", "/dev/usb/lp3", "/dev/usb/lp3", PortDeviceSource::Settings, "/s.ini"},
      {"USB", "stream.bin", nullptr, "/dev/usb/lp3", "stream.bin", PortDeviceSource::CommandLine, "--device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " run=" + (c.run ? c.run : "-") +
                 " env=" + (c.environment ? c.environment : "-") + " ini=" + (c.settings ? c.settings : "-"));
    const std::string variable = PortEnvironmentVariable(c.entry);
    // A null value is passed on too, so that a variable in the tester's own environment cannot
    // decide a case meant to have none.
    ScopedEnv environment(variable.c_str(), c.environment);
    Settings settings;
    settings.sourcePath = "/s.ini";
    // Only null is skipped. COM5's empty run device does enter the map, and the expected "own"
    // shows that an empty string there counts as no choice.
    if (c.run) settings.runDevices[c.entry] = c.run;
    if (c.settings) settings.portDevices[c.entry] = c.settings;
    // Another entry's choices never apply.
    settings.runDevices["COM8"] = "/dev/other";
    settings.portDevices["COM8"] = "/dev/other";

    int ownAsked = 0;
    const ResolvedDevice resolved = ResolvePortDevice(c.entry, settings, [&] {
      ++ownAsked;
      return ResolvedDevice{"own", PortDeviceSource::Default, {}};
    });
    EXPECT_EQ(resolved.device, c.device);
    EXPECT_EQ(resolved.source, c.source);
    EXPECT_EQ(resolved.sourceDetail, c.detail);
    EXPECT_EQ(ownAsked, c.source == PortDeviceSource::Default ? 1 : 0);  // a USB search only when needed
    // ChosenPortDevice follows the same order but stops before the entry's own device: it has a
    // value exactly when the run, the environment or the settings decided.
    EXPECT_EQ(ChosenPortDevice(c.entry, settings).has_value(), c.source != PortDeviceSource::Default);
  }
}

// Both systems' device maps take a serial entry's number from here.
TEST(SerialPortNumber, ReadsComWithUpToSixDigits) {
  // Zero means "not a serial entry", which is why COM0 cannot be a port. The limit is on digits:
  // COM999999 is read, and COM1234567 with seven gives 0.
  const struct {
    const char* name;
    long number;
  } cases[] = {{"COM1", 1}, {"COM12", 12}, {"COM999999", 999999}, {"COM1234567", 0},
               {"COM", 0},  {"COMX", 0},   {"COM1A", 0},          {"COM0", 0},
               {"LPT1", 0}, {"XCOM1", 0},  {"COM-1", 0},          {"COM 1", 0}};
  for (const auto& c : cases) EXPECT_EQ(SerialPortNumber(c.name), c.number) << c.name;
}

}  // namespace
}  // namespace zelt
