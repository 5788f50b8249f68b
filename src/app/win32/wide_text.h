#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zelt::app::win32 {

// The window keeps its texts in UTF-8 and speaks UTF-16 to the wide Win32 calls.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A path the jobs can open: they open files through the C library, which reads narrow
// paths in the ANSI code page. A path that code page cannot hold goes by its short
// name, which it always can.
std::string JobPath(const std::wstring& path);

// The text of a window (a control's caption) in UTF-8.
std::string WindowText(HWND window);

}  // namespace zelt::app::win32
