/*
 * Decodes one UTF-8 sequence at a time and checks it fully before accepting it. The length test
 * and the repair of mixed text both rest on that decoder, so they agree on what is well formed.
 */
#include "util/utf8_text.h"

namespace zelt {

std::optional<Utf8Char> DecodeUtf8(std::string_view bytes, std::size_t at) {
  // The caller keeps `at` below the size; no check is made here.
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return Utf8Char{lead, 1};
  std::size_t length = 0;
  char32_t minimum = 0;
  char32_t value = 0;
  // 0xC0 and 0xC1 are left out because they could only lead overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, value = lead & 0x07u;
  } else {
    return std::nullopt;  // a continuation byte, or a lead that is overlong or too large
  }
  if (at + length > bytes.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0u) != 0x80u) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 starts as 3, and (3 << 6) | 0x29 is 0xE9.
    value = (value << 6) | (next & 0x3Fu);
  }
  // The lead alone does not rule out every bad form: E0 80 80 decodes to 0, below the minimum of
  // 0x800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Utf8Char{value, length};
}

std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  const std::optional<Utf8Char> c = DecodeUtf8(bytes, at);
  // ASCII gives 0 as well, like a malformed byte.
  return c && c->length >= 2 ? c->length : 0;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::optional<Utf8Char> c = DecodeUtf8(bytes, i)) {
      text.append(bytes.substr(i, c->length));
      i += c->length;
    } else {
      // Latin-1: the byte is the code point, below U+0100, so two bytes of UTF-8.
      const auto byte = static_cast<unsigned char>(bytes[i++]);
      // 0xFC becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x3C = 0xBC.
      text += static_cast<char>(0xC0u | (byte >> 6u));
      text += static_cast<char>(0x80u | (byte & 0x3Fu));
    }
  }
  return text;
}

}  // namespace zelt
