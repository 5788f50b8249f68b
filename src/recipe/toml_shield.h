#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelt::recipe {

// toml++ 3.3.0 asks of many characters beyond ASCII whether they are blanks, and for
// some (most of Latin-1, Greek, Cyrillic, the presentation forms ...) that check runs
// into undefined behaviour. So toml++ is never shown such a character: each one from
// U+0080 to U+FFFF goes to the private-use plane (U+F0000 + its code point), where the
// check is sound, and the texts the recipe holds are turned back afterwards. TOML reads
// no character beyond ASCII except in strings and comments, so the shielded text is
// accepted and refused exactly where the original would be.

// The text to give toml++ (`text`), or, when the text itself names a character of the
// private-use plane (nothing a recipe needs, and it could not be told from a shielded
// one), the line of the first (`refusedLine`). Named means written as it is or as an
// escape (\U000F0041); the escape is refused wherever it stands, also in a comment or a
// literal string, where it would do no harm.
struct ShieldedToml {
  std::string text;
  int refusedLine = 0;  // 1 and up when refused
};
ShieldedToml ShieldForToml(std::string_view text);

// A string toml++ read from shielded text, as the recipe wrote it.
std::string Unshielded(std::string_view text);

}  // namespace zelt::recipe
