/*
 * Rewrites a recipe's text so that toml++ meets no character from U+0080 to U+FFFF, and turns the
 * strings it read back afterwards. Both directions walk the text one character at a time and copy
 * ASCII and undecodable bytes as they are. The mapping can be undone only because ShieldForToml
 * refuses input that already names a character of the target plane.
 */
#include "recipe/toml_shield.h"

#include "util/utf8_text.h"

namespace zelt::recipe {
namespace {

constexpr char32_t kShieldPlane = 0xF0000;

// A shielded é (U+00E9, bytes C3 A9) becomes U+F00E9 and is written in four bytes, F3 B0 83 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool InShieldPlane(char32_t c) { return c >= kShieldPlane && c < kShieldPlane + 0x10000; }

// At `at`, after a backslash: the character an escape \UXXXXXXXX names, if it is one.
std::optional<char32_t> LongEscape(std::string_view text, std::size_t at) {
  // The U and its eight digits take nine bytes; eight hex digits fill 32 bits at most, so `value`
  // cannot overflow.
  if (at >= text.size() || text[at] != 'U' || text.size() - at < 9) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = at + 1; i < at + 9; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

}  // namespace

ShieldedToml ShieldForToml(std::string_view text) {
  ShieldedToml shielded;
  std::string& out = shielded.text;
  // Only a first guess: a two-byte character grows to four, and the string grows further by itself
  // when needed.
  out.reserve(text.size() + text.size() / 2);
  int line = 1;
  std::size_t at = 0;
  // A byte-order mark opens the file; toml++ skips it as it is.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    out += text.substr(0, 3);
    at = 3;
  }
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::optional<Utf8Char> decoded = c < 0x80 ? std::nullopt : DecodeUtf8(text, at);
    if (!decoded) {
      if (text[at] == '\n') ++line;
      if (text[at] == '\\' && at + 1 < text.size()) {
        // An escaped backslash escapes nothing after it; \U000F0041 names a character.
        if (const auto named = LongEscape(text, at + 1); named && InShieldPlane(*named)) {
          return {{}, line};
        }
        // Copies the first backslash of a pair here and the second below, so that in \\U000F0041
        // the U is not taken for an escape.
        if (text[at + 1] == '\\') out += text[at++];
      }
      out += text[at++];  // ASCII, or a byte that is no UTF-8: toml++ refuses it itself
      continue;
    }
    if (InShieldPlane(decoded->value)) return {{}, line};
    AppendUtf8(out, decoded->value < 0x10000 ? kShieldPlane + decoded->value : decoded->value);
    at += decoded->length;
  }
  return shielded;
}

std::string Unshielded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::optional<Utf8Char> decoded = c < 0x80 ? std::nullopt : DecodeUtf8(text, at);
    if (!decoded) {
      out += text[at++];
      continue;
    }
    AppendUtf8(out, InShieldPlane(decoded->value) ? decoded->value - kShieldPlane : decoded->value);
    at += decoded->length;
  }
  return out;
}

}  // namespace zelt::recipe
