#include "util/win32/last_error_text.h"

#include <windows.h>

#include "util/win32/utf16_text.h"

namespace zelt {

// UTF-8 like every other text of the program, whatever the language of the system.
std::string SystemErrorText(std::uint32_t code) {
  wchar_t buffer[1024];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, LANG_USER_DEFAULT, buffer,
                                      sizeof buffer / sizeof buffer[0], nullptr);
  // A code without a message still has to say something.
  if (length == 0) return "system error " + std::to_string(code) + "\r\n";
  return Utf8FromUtf16(std::wstring_view(buffer, length));
}

}  // namespace zelt
