#include <gtest/gtest.h>

#include <string>

#include "support/json_check.h"
#include "util/json_text.h"

namespace zelt {
namespace {

// Whatever bytes a label, a device path or a file name holds, the JSON string is valid
// UTF-8: valid sequences stay, every other byte is read as Latin-1.
TEST(JsonText, EveryInputGivesValidUtf8Json) {
  const struct {
    std::string what;
    std::string bytes;
    std::string json;
  } cases[] = {
      {"plain text", "left COM1", R"("left COM1")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"control characters", std::string("\x01\n\t\x1B[2J\x7F", 8), R"("\u0001\u000A\u0009\u001B[2J\u007F")"},
      {"a NUL byte", std::string("a\0b", 3), R"("a\u0000b")"},
      {"two-byte UTF-8 kept", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"three-byte UTF-8 kept", "\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
      {"four-byte UTF-8 kept", "\xF0\x9F\x96\xA8", "\"\xF0\x9F\x96\xA8\""},
      {"a lone 0xFF", "u\xFFv", R"("u\u00FFv")"},
      {"a Latin-1 e acute", "caf\xE9", R"("caf\u00E9")"},
      {"a cut sequence at the end", "a\xE2\x82", R"("a\u00E2\u0082")"},
      {"a cut sequence before ASCII", "\xC3z", R"("\u00C3z")"},
      {"a lone continuation byte", "\x80", R"("\u0080")"},
      {"an overlong slash", "\xC0\xAF", R"("\u00C0\u00AF")"},
      {"an overlong three-byte NUL", "\xE0\x80\x80", R"("\u00E0\u0080\u0080")"},
      {"a surrogate", "\xED\xA0\x80", R"("\u00ED\u00A0\u0080")"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R"("\u00F4\u0090\u0080\u0080")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string json = JsonString(c.bytes);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(test::JsonCheck::Problem(json), "");
  }
}

}  // namespace
}  // namespace zelt
