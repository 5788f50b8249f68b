#include "transfer/printer_name.h"

#include <cstdio>

#include "util/utf8_text.h"

namespace zelt {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::optional<std::string> PrinterNameProblem(const std::string& what, const std::string& name) {
  for (std::size_t pos = 0; pos < name.size();) {
    const std::optional<Utf8Char> decoded = DecodeUtf8(name, pos);
    if (!decoded) {
      return "The " + what + " is not UTF-8 text (byte " +
             Hex("0x%02X", static_cast<unsigned char>(name[pos])) + " at position " +
             std::to_string(pos + 1) +
             ") and cannot be sent in a printer command, which takes names as UTF-8";
    }
    const char32_t c = decoded->value;
    if (IsControl(c)) {
      const std::string code = c < 0x80 ? Hex("0x%02X", static_cast<unsigned>(c)) : Hex("U+%04X", c);
      return "The " + what + " contains a control character (" + code +
             ") and cannot be sent in a printer command";
    }
    pos += decoded->length;
  }
  return std::nullopt;
}

}  // namespace zelt
