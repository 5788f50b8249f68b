#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zelt::app::win32 {

// The window speaks UTF-16 to the wide Win32 calls. Its narrow texts are those of the
// core, in the ANSI code page as on the command line (the registry's font names and
// the system's paths come that way, and a font's name reaches the printer in it).
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view wide);

// A path the jobs can open: they open files through the C library, which reads narrow
// paths in the ANSI code page. A path that code page cannot hold goes by its short
// name, which it always can.
std::string JobPath(const std::wstring& path);

// The text of a window (a control's caption), narrow.
std::string WindowText(HWND window);

}  // namespace zelt::app::win32
