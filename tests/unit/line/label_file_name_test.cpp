#include "line/printer_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zelt {
namespace {

TEST(LabelFileNameTest, NamesAreSafeOnEverySystem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bench-1_a.b", "bench-1_a.b.log"},
      {"line 3/4", "line_3_4.log"},
      {"", "_.log"},
      {".hidden", "_.hidden.log"},
      // Windows would open the device instead of a file, whatever the case or extension.
      {"COM3", "_COM3.log"},
      {"lpt1.left", "_lpt1.left.log"},
      {"Nul", "_Nul.log"},
      {"aux", "_aux.log"},
      // Not devices: no digit, a zero, more after the name.
      {"COM", "COM.log"},
      {"COM0", "COM0.log"},
      {"COM10", "COM10.log"},
      {"console", "console.log"},
  };
  for (const auto& [label, name] : cases) EXPECT_EQ(LabelFileName(label, ".log"), name) << label;
}

}  // namespace
}  // namespace zelt
