#include <gtest/gtest.h>

#include <string>

#include "util/json_line.h"
#include "util/utf8_text.h"

namespace zelt {
namespace {

// The escapes every JSON line of the programs uses, as the manual states them: text
// passes through ValidUtf8, then the library writes it.
TEST(JsonLineTest, EscapesQuotesBackslashesAndControlCharactersOnly) {
  const struct {
    std::string what;
    std::string bytes;
    std::string json;
  } cases[] = {
      {"plain text", "left COM1", R"("left COM1")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters: lower-case hex", std::string("\x01\x1B[2J\0", 6),
       R"("\u0001\u001b[2J\u0000")"},
      {"DEL and U+0080 as their UTF-8", "\x7F\xC2\x80", "\"\x7F\xC2\x80\""},
      {"UTF-8 as it is", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8\""},
      {"a Latin-1 byte as the character it meant", "u\xFFv caf\xE9", "\"u\xC3\xBFv caf\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JsonLine(ValidUtf8(c.bytes)), c.json);
  }
}

TEST(JsonLineTest, KeepsKeyOrderAndWritesNumbersInTheirShortestForm) {
  JsonObject object;
  object["zeta"] = 1;
  object["alpha"] = -9223372036854775807LL - 1;
  object["big"] = 18446744073709551615ULL;
  object["none"] = nullptr;
  object["list"] = JsonObject::array({1, "two", false});
  object["seconds"] = JsonObject::array({JsonSeconds(1.5), JsonSeconds(0.0), JsonSeconds(12345.6789),
                                         JsonSeconds(0.0004), JsonSeconds(0.0996)});
  EXPECT_EQ(JsonLine(object),
            R"({"zeta":1,"alpha":-9223372036854775808,"big":18446744073709551615,"none":null,)"
            R"("list":[1,"two",false],"seconds":[1.5,0.0,12345.679,0.0,0.1]})");
}

// A text that did not pass through ValidUtf8 does not end the program.
TEST(JsonLineTest, BytesThatSkippedTheConversionBecomeReplacementCharacters) {
  EXPECT_EQ(JsonLine(std::string("u\xFFv")), "\"u\xEF\xBF\xBDv\"");
}

}  // namespace
}  // namespace zelt
