#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "cli/program_arguments.h"
#include "util/win32/utf16_text.h"

namespace zelt::cli {

// main()'s narrow arguments went through the ANSI code page, which turns what it lacks
// into '?'; the command line itself is UTF-16.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(static_cast<HLOCAL>(wide));
    return {argv, argv + argc};
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromUtf16(wide[i]));
  LocalFree(static_cast<HLOCAL>(wide));
  return arguments;
}

}  // namespace zelt::cli
