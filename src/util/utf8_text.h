#pragma once

#include <cstddef>
#include <optional>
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

}  // namespace zelt
