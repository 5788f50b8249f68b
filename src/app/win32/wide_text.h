#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zelt::app::win32 {

// The window speaks UTF-16 to the wide Win32 calls. Its narrow texts are those of the
// core, UTF-8 as on the command line: paths, the registry's font names and the texts
// of the controls, whatever the ANSI code page.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view wide);

// The text of a window (a control's caption), narrow.
std::string WindowText(HWND window);

}  // namespace zelt::app::win32
