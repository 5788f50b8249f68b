#include "util/win32/last_error_text.h"

#include <windows.h>

namespace zelt {

std::string SystemErrorText(std::uint32_t code) {
  char buffer[1024];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, LANG_USER_DEFAULT, buffer,
                                      sizeof buffer, nullptr);
  // A code without a message still has to say something.
  if (length == 0) return "system error " + std::to_string(code) + "\r\n";
  return std::string(buffer, length);
}

}  // namespace zelt
