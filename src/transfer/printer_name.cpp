#include "transfer/printer_name.h"

#include <cstdio>

namespace zelt {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point that starts at `pos`, and its length; kInvalid for a byte that starts
// no well-formed sequence (overlong forms, surrogates and values past U+10FFFF included).
char32_t Decode(const std::string& text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  length = 1;
  if (lead < 0x80) return lead;
  if (lead < 0xC2 || lead > 0xF4) return kInvalid;  // a continuation byte, or an overlong or too large lead
  length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t value = lead & (0x7Fu >> length);
  if (pos + length > text.size()) return kInvalid;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return kInvalid;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kInvalid;
  return value;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::optional<std::string> PrinterNameProblem(const std::string& what, const std::string& name) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < name.size(); pos += length) {
    const char32_t c = Decode(name, pos, length);
    if (c == kInvalid) {
      return "The " + what + " is not UTF-8 text (byte " +
             Hex("0x%02X", static_cast<unsigned char>(name[pos])) + " at position " +
             std::to_string(pos + 1) +
             ") and cannot be sent in a printer command, which takes names as UTF-8";
    }
    if (IsControl(c)) {
      const std::string code = c < 0x80 ? Hex("0x%02X", static_cast<unsigned>(c)) : Hex("U+%04X", c);
      return "The " + what + " contains a control character (" + code +
             ") and cannot be sent in a printer command";
    }
  }
  return std::nullopt;
}

}  // namespace zelt
