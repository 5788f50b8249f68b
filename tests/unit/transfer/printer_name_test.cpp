/*
 * Runs a table of names through PrinterNameProblem, which returns nullopt for a name that may be
 * sent and otherwise a sentence saying why not. A row holds either nullopt or the piece of that
 * sentence naming the offending byte or character, and one loop checks both kinds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "transfer/printer_name.h"

namespace zelt {
namespace {

TEST(PrinterName, UnicodeGoesAsUtf8ControlsAndBrokenUtf8AreRefused) {
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> refusal;  // a piece of the refusal; nullopt when the name goes
  };
  // Positions count bytes from 1 and point at the lead byte of a broken sequence: "ab\xE6\x95" is
  // refused at position 3, not at its end. ASCII controls are reported by byte value, the C1
  // control, two bytes in UTF-8, by code point.
  const Case cases[] = {
      {"plain ASCII", "Arial Bold (TrueType)", std::nullopt},
      {"space to tilde", " !~,", std::nullopt},
      {"Latin", "J\xC3\xBCrgen \xC3\x98", std::nullopt},
      {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", std::nullopt},
      {"Chinese", "\xE6\x95\xB0\xE6\x8D\xAE", std::nullopt},
      {"outside the basic plane", "\xF0\x9F\x96\xA8", std::nullopt},
      {"the last code point", "\xF4\x8F\xBF\xBF", std::nullopt},
      {"CR", "a\rb", "control character (0x0D)"},
      {"LF at the start", "\nb", "control character (0x0A)"},
      {"tab", "a\tb", "control character (0x09)"},
      {"DEL", "a\x7F", "control character (0x7F)"},
      {"C1 next line", "a\xC2\x85", "control character (U+0085)"},
      {"Latin-1 byte of a POSIX name", "J\xFCrgen", "not UTF-8 text (byte 0xFC at position 2)"},
      {"stray continuation byte", "\x80", "not UTF-8 text (byte 0x80 at position 1)"},
      {"cut off at the end", "ab\xE6\x95", "not UTF-8 text (byte 0xE6 at position 3)"},
      {"continuation missing", "\xE6(x", "not UTF-8 text (byte 0xE6 at position 1)"},
      {"overlong slash", "\xC0\xAF", "not UTF-8 text (byte 0xC0 at position 1)"},
      {"overlong three bytes", "\xE0\x80\xAF", "not UTF-8 text (byte 0xE0 at position 1)"},
      {"surrogate", "\xED\xA0\x80", "not UTF-8 text (byte 0xED at position 1)"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "not UTF-8 text (byte 0xF4 at position 1)"},
  };
  for (const Case& c : cases) {
    const auto problem = PrinterNameProblem("table name", c.name);
    if (!c.refusal) {
      EXPECT_EQ(problem, std::nullopt) << c.what;
      continue;
    }
    ASSERT_TRUE(problem.has_value()) << c.what;
    // Searching backwards from index 0 can match only at the front, so this is a prefix test.
    EXPECT_EQ(problem->rfind("The table name ", 0), 0u) << *problem;
    EXPECT_NE(problem->find(*c.refusal), std::string::npos) << c.what << ": " << *problem;
  }
}

}  // namespace
}  // namespace zelt
