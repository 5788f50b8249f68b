/*
 * Checks Win32Registry, and the USB printer search built on it, against the live registry instead
 * of a fake. The tests write their keys and values through ScratchKey, then read them back through
 * a Win32Registry. The first two cover values and keys under a scratch path. The last two lay out
 * printer interface keys and run FindUsbPrinterPathInRegistry over them, once to a path or an
 * empty result and once to an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/usb_registry_discovery.h"
#include "util/win32/win32_registry.h"
#include "win32/registry_keys.h"

namespace zelt {
namespace {

using test::ScratchKey;

// Two tests share this path and compare its complete list of value names or subkeys, so anything
// else left under it fails them.
constexpr const char* kScratch = "SOFTWARE\\zelt-download-tool-tests";

// The registry promises no order when it lists names, so lists are sorted before they are
// compared. The sort goes by character code: "Alpha" comes before "beta" because capitals sort
// first.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Win32Registry, ReadsEachValueTypeAsTheLinkAndFontListNeedIt) {
  ScratchKey key(kScratch);
  key.SetString("", "sz", "plain text");
  key.SetString("", "unterminated", "no zero", false, false);
  key.SetString("", "expand", "%SystemRoot%\\Fonts", true);
  // All 32 bits are set to catch sign extension: the value must come back as 4294967295, not -1.
  key.SetDword("", "dword", 0xFFFFFFFFu);
  key.SetQword("", "qword", 0x123456789ull);
  key.SetBinary("", "binary");

  const Win32Registry registry;
  struct Case {
    const char* name;
    RegistryValue::Type type;
    std::string text;
    std::int64_t number;
  };
  // The member that does not fit the type stays at its default: no text for a number, 0 for a
  // string. Binary data still counts as a present value, of type Other, unlike the missing name
  // below, which gives no value at all.
  const Case cases[] = {
      {"sz", RegistryValue::Type::String, "plain text", 0},
      {"unterminated", RegistryValue::Type::String, "no zero", 0},
      {"expand", RegistryValue::Type::String, "%SystemRoot%\\Fonts", 0},  // not expanded
      {"dword", RegistryValue::Type::Integer, "", 0xFFFFFFFFll},
      {"qword", RegistryValue::Type::Integer, "", 0x123456789ll},
      {"binary", RegistryValue::Type::Other, "", 0},
  };
  for (const Case& c : cases) {
    const auto value = registry.Value(kScratch, c.name);
    // This has to be an ASSERT, since the lines after it dereference the optional.
    ASSERT_TRUE(value.has_value()) << c.name;
    EXPECT_EQ(value->type, c.type) << c.name;
    EXPECT_EQ(value->text, c.text) << c.name;
    EXPECT_EQ(value->number, c.number) << c.name;
  }
  EXPECT_FALSE(registry.Value(kScratch, "missing").has_value());
  EXPECT_EQ(Sorted(registry.ValueNames(kScratch)),
            (std::vector<std::string>{"binary", "dword", "expand", "qword", "sz", "unterminated"}));
}

TEST(Win32Registry, KeysOpenFromTheRootWithOrWithoutALeadingBackslash) {
  ScratchKey key(kScratch);
  key.AddKey("Alpha\\Inner");
  key.AddKey("beta");

  const Win32Registry registry;
  EXPECT_TRUE(registry.KeyExists(kScratch));
  // Key names match whatever their case, as "Alpha\Inner" was created with other capitals.
  EXPECT_TRUE(registry.KeyExists(std::string("\\") + kScratch + "\\ALPHA\\inner"));
  EXPECT_FALSE(registry.KeyExists(std::string(kScratch) + "\\gamma"));
  // Only direct children are listed, so "Inner" does not appear.
  EXPECT_EQ(Sorted(registry.SubKeyNames(kScratch)), (std::vector<std::string>{"Alpha", "beta"}));
  // A key that does not exist reads as empty, without an exception.
  EXPECT_TRUE(registry.SubKeyNames(std::string(kScratch) + "\\gamma").empty());
  EXPECT_TRUE(registry.ValueNames(std::string(kScratch) + "\\gamma").empty());
  EXPECT_FALSE(registry.Value(std::string(kScratch) + "\\gamma", "x").has_value());
}

// The USB printer search on the real registry, with interface keys as Windows writes
// them (Wine keeps no "SYSTEM\Select", so the control set is 1). The vendor ids are
// their own, so printers the Wine checks register do not count here.
TEST(Win32Registry, FindsTheLinkedPrinterInterface) {
  const std::string base =
      "SYSTEM\\ControlSet001\\Control\\DeviceClasses\\"
      "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\";
  const std::string unlinkedName =
      "##?#USB#VID_2D86&PID_0009#ZELTTEST1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  // Lower case on purpose: the search below asks for "2D87" and must still match "vid_2d87".
  const std::string linkedName = "##?#usb#vid_2d87&pid_0002#zelttest2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  const std::string otherVendorName =
      "##?#USB#VID_04B8&PID_0005#ZELTTEST3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  ScratchKey unlinked(base + unlinkedName);
  ScratchKey linked(base + linkedName);
  ScratchKey otherVendor(base + otherVendorName);
  unlinked.SetDword("#\\Control", "Linked", 0);
  unlinked.SetString("#", "SymbolicLink",
                     "\\??\\USB#VID_2D86&PID_0009#ZELTTEST1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
  linked.SetDword("#\\Control", "Linked", 1);
  linked.SetString("#", "SymbolicLink",
                   "\\??\\usb#vid_2d87&pid_0002#zelttest2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
  otherVendor.SetDword("#\\Control", "Linked", 1);
  otherVendor.SetString("#", "SymbolicLink",
                        "\\??\\USB#VID_04B8&PID_0005#ZELTTEST3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");

  const Win32Registry registry;
  EXPECT_EQ(FindUsbPrinterPathInRegistry(registry, UsbVendorIds{"2D86", "2D87"}),
            "\\\\?\\usb#vid_2d87&pid_0002#zelttest2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
  // 2D86 is present but unlinked and 1111 has no key, so the result is an empty string, not an
  // error.
  EXPECT_EQ(FindUsbPrinterPathInRegistry(registry, UsbVendorIds{"2D86", "1111"}), "");
}

TEST(Win32Registry, ALinkedValueOfAnotherTypeIsARegistryError) {
  const std::string key =
      "SYSTEM\\ControlSet001\\Control\\DeviceClasses\\"
      "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\"
      "##?#USB#VID_2D88&PID_0007#ZELTTEST4#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  ScratchKey printer(key);
  // The string "1" stands where a DWORD belongs; the search must report it rather than take the
  // printer as linked or unlinked.
  printer.SetString("#\\Control", "Linked", "1");
  const Win32Registry registry;
  // A try block instead of EXPECT_THROW, so that the message can be compared too; FAIL is reached
  // only when nothing was thrown.
  try {
    FindUsbPrinterPathInRegistry(registry, UsbVendorIds{"2D88", "2D89"});
    FAIL() << "expected a registry error";
  } catch (const RegistryError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'Linked'");
  }
}

}  // namespace
}  // namespace zelt
