#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelt {

// One character of UTF-8 text: its code point and how many bytes it took.
struct Utf8Char {
  char32_t value = 0;
  std::size_t length = 0;
};

// The character whose well-formed UTF-8 sequence starts at `at` (no overlong form, no
// surrogate, nothing above U+10FFFF), or nullopt for a byte that starts none.
std::optional<Utf8Char> DecodeUtf8(std::string_view bytes, std::size_t at);

// Length of the valid UTF-8 sequence of two or more bytes at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);

// `bytes` as valid UTF-8, for every text that goes into a JSON line: well-formed
// sequences stay, and every other byte is read as Latin-1 (0xE9 -> U+00E9), so a label
// from a Latin-1 printers file shows as the text it meant. The JSON library's own
// fallback would write U+FFFD instead and lose that meaning.
std::string ValidUtf8(std::string_view bytes);

}  // namespace zelt
