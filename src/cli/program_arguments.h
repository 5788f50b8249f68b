#pragma once

#include <string>
#include <vector>

namespace zelt::cli {

// The arguments of main() as the program's text. On Windows they are read again as
// UTF-16 and made UTF-8, so a path outside the ANSI code page arrives whole; on POSIX
// they are the bytes as given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace zelt::cli
