#include <windows.h>

#include <cstdio>

#include "util/file_path.h"
#include "util/win32/utf16_text.h"

namespace zelt {
namespace {

// The full path through the call that takes any length: it asks for the room it needs.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return full;
}

}  // namespace

std::filesystem::path FilePath(const std::string& path) {
  const std::wstring given = Utf16FromUtf8(path);
  // "\\?\" and "\\.\" forms are left alone.
  if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) return given;
  // Below MAX_PATH (a relative path counted with its folder) the plain form works everywhere.
  std::wstring wide = FullPath(given);
  if (wide.size() < MAX_PATH) return given;
  // The prefix turns off the path's normalization: it has to be full, with backslashes.
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(FilePath(path).c_str(), Utf16FromUtf8(mode).c_str());
}

}  // namespace zelt
