/*
 * Forwards text conversion between UTF-8 and UTF-16 to the utility functions, and reads window
 * captions through it.
 */
#include "app/win32/wide_text.h"

#include "util/win32/utf16_text.h"

namespace zelt::app::win32 {

std::wstring Wide(std::string_view text) { return Utf16FromUtf8(text); }

std::string Narrow(std::wstring_view wide) { return Utf8FromUtf16(wide); }

std::string WindowText(HWND handle) {
  // The extra unit holds the terminator; resizing to the returned count drops it.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(handle, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

}  // namespace zelt::app::win32
