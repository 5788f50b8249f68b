#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace zelt {

// Inside the program a path is text in a std::string: UTF-8 on Windows, the name's own
// bytes on POSIX. These are the one place where it meets the file system.

// The file system's form of a path: on Windows UTF-16, and a long path (from MAX_PATH
// characters on) made absolute under the \\?\ prefix, which lifts that limit.
std::filesystem::path FilePath(const std::string& path);

// fopen for a path of the program.
std::FILE* OpenFile(const std::string& path, const char* mode);

// A file system path back as the program's text (UTF-8 on Windows).
std::string PathText(const std::filesystem::path& path);

}  // namespace zelt
