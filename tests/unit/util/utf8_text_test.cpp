#include <gtest/gtest.h>

#include <string>

#include "util/utf8_text.h"

namespace zelt {
namespace {

// Whatever bytes a label, a device path or a file name holds, the text is valid UTF-8:
// valid sequences stay, every other byte is read as Latin-1.
TEST(ValidUtf8Test, KeepsUtf8AndReadsEveryOtherByteAsLatin1) {
  const struct {
    std::string what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain text", "left COM1", "left COM1"},
      {"control characters and DEL stay", std::string("\x01\n\t\x1B[2J\x7F", 8),
       std::string("\x01\n\t\x1B[2J\x7F", 8)},
      {"a NUL byte stays", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"two-byte UTF-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"three-byte UTF-8 kept", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"four-byte UTF-8 kept", "\xF0\x9F\x96\xA8", "\xF0\x9F\x96\xA8"},
      {"a lone 0xFF", "u\xFFv", "u\xC3\xBFv"},
      {"a Latin-1 e acute", "caf\xE9", "caf\xC3\xA9"},
      {"a cut sequence at the end", "a\xE2\x82", "a\xC3\xA2\xC2\x82"},
      {"a cut sequence before ASCII", "\xC3z", "\xC3\x83z"},
      {"a lone continuation byte", "\x80", "\xC2\x80"},
      {"an overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"an overlong three-byte NUL", "\xE0\x80\x80", "\xC3\xA0\xC2\x80\xC2\x80"},
      {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = ValidUtf8(c.bytes);
    EXPECT_EQ(text, c.text);
    // Whatever came in, what goes out reads back whole as UTF-8.
    for (std::size_t i = 0; i < text.size();) {
      const auto decoded = DecodeUtf8(text, i);
      ASSERT_TRUE(decoded.has_value()) << "byte " << i;
      i += decoded->length;
    }
  }
}

}  // namespace
}  // namespace zelt
