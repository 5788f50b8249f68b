/*
 * Exercises the registry search for a USB printer's device path and the fuller listing of printer
 * interfaces, both against a MemoryRegistry filled by hand. Both take the control set from
 * Select\Current, walk the interface keys under kClass in the order they were added, and read
 * SymbolicLink from an interface's # key and Linked from the Control key beneath it. The search
 * returns the first linked interface with a wanted vendor id and lets a RegistryError out. The
 * listing includes unlinked and foreign interfaces too, and at such an error returns what it has
 * so far.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "port/usb_registry_discovery.h"
#include "support/memory_registry.h"

namespace zelt {
namespace {

// Starts with a backslash because it is appended directly to a control set's name.
const char* const kClass = "\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
// Matching ignores case: the tests find 2D85 in key names that spell it vid_2d85.
const UsbVendorIds kIds{"2D84", "2D85"};

// Adds one printer interface under the given control set.
void AddInterface(test::MemoryRegistry& registry, const std::string& controlSet, const std::string& name,
                  std::int64_t linked, const std::string& link) {
  // For ControlSet001 and USB#VID_2D84#x this gives SYSTEM\ControlSet001, then kClass, then
  // \USB#VID_2D84#x. The # characters inside the name are part of one key, while the \# added
  // below is a subkey.
  const std::string base = "SYSTEM\\" + controlSet + kClass + "\\" + name;
  registry.SetInteger(base + "\\#\\Control", "Linked", linked);
  registry.SetString(base + "\\#", "SymbolicLink", link);
}

TEST(UsbRegistryDiscovery, FirstLinkedMatchInRegistryOrderWins) {
  // With no Select key present, the search falls back to ControlSet001. The first entry has a
  // foreign vendor, the second matches but is not linked, the third wins, and the fourth would
  // match but comes later.
  test::MemoryRegistry registry;
  AddInterface(registry, "ControlSet001", "##?#USB#VID_1111&PID_0001#A#{28d}", 1, "\\??\\USB#VID_1111");
  AddInterface(registry, "ControlSet001", "##?#usb#vid_2d85&pid_0007#b#{28d}", 0, "\\??\\USB#VID_2D85#off");
  AddInterface(registry, "ControlSet001", "##?#usb#vid_2d85&pid_0007#c#{28d}", 1,
               "\\??\\USB#VID_2D85&PID_0007#c");
  AddInterface(registry, "ControlSet001", "##?#USB#VID_2D84&PID_0001#d#{28d}", 1, "\\??\\USB#VID_2D84#d");
  EXPECT_EQ(FindUsbPrinterPathInRegistry(registry, kIds), "\\\\?\\USB#VID_2D85&PID_0007#c");
}

TEST(UsbRegistryDiscovery, ControlSetComesFromSelectCurrentPaddedToThreeDigits) {
  EXPECT_EQ(ControlSetKey(1), "SYSTEM\\ControlSet001");
  EXPECT_EQ(ControlSetKey(12), "SYSTEM\\ControlSet012");

  test::MemoryRegistry registry;
  registry.SetInteger("SYSTEM\\Select", "Current", 12);
  // A linked match in the wrong control set: ignoring Current would return USB#one.
  AddInterface(registry, "ControlSet001", "USB#VID_2D84#one", 1, "\\??\\USB#one");
  AddInterface(registry, "ControlSet012", "USB#VID_2D84#twelve", 1, "\\??\\USB#twelve");
  EXPECT_EQ(FindUsbPrinterPathInRegistry(registry, kIds), "\\\\?\\USB#twelve");
}

TEST(UsbRegistryDiscovery, NothingFound) {
  test::MemoryRegistry empty;
  EXPECT_EQ(FindUsbPrinterPathInRegistry(empty, kIds), "");

  test::MemoryRegistry otherVendor;
  AddInterface(otherVendor, "ControlSet001", "USB#VID_9999#x", 1, "\\??\\USB#x");
  EXPECT_EQ(FindUsbPrinterPathInRegistry(otherVendor, kIds), "");

  // The interface has its # key but no Control key, so there is no Linked value; that counts as
  // not linked and raises no error.
  test::MemoryRegistry withoutControlKey;
  withoutControlKey.AddKey(std::string("SYSTEM\\ControlSet001") + kClass + "\\USB#VID_2D84#x\\#");
  EXPECT_EQ(FindUsbPrinterPathInRegistry(withoutControlKey, kIds), "");
}

TEST(UsbRegistryDiscovery, AMissingSymbolicLinkStillMatchesWithAnEmptyPath) {
  test::MemoryRegistry registry;
  const std::string base = std::string("SYSTEM\\ControlSet001") + kClass + "\\USB#VID_2D84#x";
  registry.SetInteger(base + "\\#\\Control", "Linked", 1);
  registry.AddKey(base + "\\#");
  // The prefix is added to the empty link as well, so this match stays distinct from the empty
  // string that means nothing was found.
  EXPECT_EQ(FindUsbPrinterPathInRegistry(registry, kIds), "\\\\?\\");
}

TEST(UsbRegistryDiscovery, ALongDevicePathIsCarriedWhole) {
  test::MemoryRegistry registry;
  const std::string link =
      "\\??\\USB#VID_2D84&PID_0001#" + std::string(150, '7') + "#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  AddInterface(registry, "ControlSet001", "USB#VID_2D84#long", 1, link);
  const std::string path = FindUsbPrinterPathInRegistry(registry, kIds);
  EXPECT_EQ(path, "\\\\?\\" + link.substr(4));
  EXPECT_GT(path.size(), 99u);
}

TEST(UsbRegistryDiscovery, ValuesOfTheWrongTypeThrowTheRegistryError) {
  test::MemoryRegistry badCurrent;
  // The text "1" is not converted to a number.
  badCurrent.SetString("SYSTEM\\Select", "Current", "1");
  EXPECT_THROW(FindUsbPrinterPathInRegistry(badCurrent, kIds), RegistryError);

  test::MemoryRegistry missingCurrent;
  // A Select key without Current is an error, whereas a registry with no Select key at all falls
  // back to ControlSet001.
  missingCurrent.AddKey("SYSTEM\\Select");
  EXPECT_THROW(FindUsbPrinterPathInRegistry(missingCurrent, kIds), RegistryError);

  test::MemoryRegistry badLinked;
  const std::string base = std::string("SYSTEM\\ControlSet001") + kClass + "\\USB#VID_2D84#x";
  badLinked.SetBinary(base + "\\#\\Control", "Linked");
  try {
    FindUsbPrinterPathInRegistry(badLinked, kIds);
    FAIL() << "expected RegistryError";
  } catch (const RegistryError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'Linked'");
  }
}

// What `zelt-dl ports` lists on Windows: every interface of the current control set,
// linked or not, with the ids its key names.
TEST(UsbRegistryDiscovery, ListsEveryInterfaceWithItsIdsAndWhetherTheVendorMatches) {
  test::MemoryRegistry registry;
  // Makes ControlSet002 current, so the linked printer in ControlSet001 must stay out and three of
  // the four entries remain.
  registry.SetInteger("SYSTEM\\Select", "Current", 2);
  AddInterface(registry, "ControlSet001", "USB#VID_2D84&PID_0009#old", 1, "\\??\\USB#old");
  AddInterface(registry, "ControlSet002", "##?#usb#vid_2d85&pid_000a#b#{28d}", 0, "\\??\\USB#b");
  AddInterface(registry, "ControlSet002", "##?#USB#VID_1111&PID_0001#a#{28d}", 1, "\\\\?\\USB#a");
  // The vendor id is one digit short and no product id follows, yet the interface is still listed.
  AddInterface(registry, "ControlSet002", "USB#VID_2D8", 1, "");

  const std::vector<ListedUsbPrinter> printers = ListUsbPrintersInRegistry(registry, kIds);
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0].node, "\\\\?\\USB#b");
  EXPECT_EQ(printers[0].vendorId, "2D85");
  // Ids are reported in capitals: pid_000a in the key name becomes 000A.
  EXPECT_EQ(printers[0].productId, "000A");
  EXPECT_TRUE(printers[0].vendorMatches);
  EXPECT_FALSE(printers[0].present);  // Linked = 0: unplugged
  EXPECT_EQ(printers[1].node, "\\\\?\\USB#a");
  EXPECT_EQ(printers[1].vendorId, "1111");
  EXPECT_FALSE(printers[1].vendorMatches);
  EXPECT_TRUE(printers[1].present);
  EXPECT_EQ(printers[0].name, "b");  // the instance, for the printer's row on a station
  EXPECT_EQ(printers[1].name, "a");
  // A key name too short for its ids leaves them empty.
  EXPECT_EQ(printers[2].node, "\\\\?\\");
  EXPECT_EQ(printers[2].vendorId, "");
  EXPECT_EQ(printers[2].productId, "");
  EXPECT_EQ(printers[2].name, "");
}

// A station serves a printer while its interface is linked; Windows keeps the keys of
// every printer it has seen.
TEST(UsbRegistryDiscovery, AnInterfaceIsPresentOnlyWhileLinkedIsTheNumberOne) {
  test::MemoryRegistry registry;
  const std::string base = std::string("SYSTEM\\ControlSet001") + kClass + "\\";
  AddInterface(registry, "ControlSet001", "USB#VID_2D84&PID_0001#one", 1, "\\??\\USB#one");
  AddInterface(registry, "ControlSet001", "USB#VID_2D84&PID_0001#zero", 0, "\\??\\USB#zero");
  // Creates the # key alone, so this interface has no Control key and no Linked value.
  registry.SetString(base + "USB#VID_2D84&PID_0001#none\\#", "SymbolicLink", "\\??\\USB#none");
  AddInterface(registry, "ControlSet001", "USB#VID_2D84&PID_0001#text", 1, "\\??\\USB#text");
  // Replaces the number 1 just written with the text "1". The listing takes that as not present
  // and goes on to the remaining work without an error.
  registry.SetString(base + "USB#VID_2D84&PID_0001#text\\#\\Control", "Linked", "1");

  std::map<std::string, bool> present;
  for (const ListedUsbPrinter& printer : ListUsbPrintersInRegistry(registry, kIds))
    present[printer.node] = printer.present;
  // Comparing whole maps also fails on a missing or an additional node, and does not depend on the
  // listing order.
  const std::map<std::string, bool> expected = {{"\\\\?\\USB#one", true},
                                                {"\\\\?\\USB#zero", false},
                                                {"\\\\?\\USB#none", false},
                                                {"\\\\?\\USB#text", false}};
  EXPECT_EQ(present, expected);
}

TEST(UsbRegistryDiscovery, TheListingStopsAtARegistryErrorAndKeepsWhatCameBefore) {
  test::MemoryRegistry badCurrent;
  badCurrent.SetString("SYSTEM\\Select", "Current", "1");
  EXPECT_TRUE(ListUsbPrintersInRegistry(badCurrent, kIds).empty());

  test::MemoryRegistry badLink;
  AddInterface(badLink, "ControlSet001", "USB#VID_2D84&PID_0001#a", 1, "\\??\\USB#a");
  // The binary link is what breaks the walk at the second interface; the intact third one, added
  // next, must then be absent from the result.
  badLink.SetBinary(std::string("SYSTEM\\ControlSet001") + kClass + "\\USB#VID_2D84&PID_0002#b\\#",
                    "SymbolicLink");
  AddInterface(badLink, "ControlSet001", "USB#VID_2D84&PID_0003#c", 1, "\\??\\USB#c");
  const std::vector<ListedUsbPrinter> printers = ListUsbPrintersInRegistry(badLink, kIds);
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].productId, "0001");
}

}  // namespace
}  // namespace zelt
