#include "util/file_path.h"

namespace zelt {

// POSIX names are bytes: they pass through untouched, whatever their encoding.
std::filesystem::path FilePath(const std::string& path) { return path; }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace zelt
