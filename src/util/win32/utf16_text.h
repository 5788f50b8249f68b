#pragma once

#include <string>
#include <string_view>

namespace zelt {

// The program's texts are UTF-8; the Win32 wide calls take UTF-16. An unpaired
// surrogate (possible in a Windows file name) becomes U+FFFD on the way to UTF-8.
std::wstring Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::wstring_view text);

}  // namespace zelt
