#include <windows.h>

#include <string>

#include "util/win32/utf16_text.h"

namespace zelt {

namespace {

// A variable of any length and letters, as UTF-8: the call says how much room it needs.
std::string Environment(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  }
  if (length == 0 || length >= value.size()) return {};
  value.resize(length);
  return Utf8FromUtf16(value);
}

}  // namespace

// %APPDATA%\zelt-download-tool; a process started without APPDATA falls back to the
// usual place of the roaming folder under the user's profile.
std::string UserConfigFolder() {
  if (std::string appData = Environment(L"APPDATA"); !appData.empty()) {
    return appData + "\\zelt-download-tool";
  }
  if (std::string profile = Environment(L"USERPROFILE"); !profile.empty()) {
    return profile + "\\AppData\\Roaming\\zelt-download-tool";
  }
  return ".\\zelt-download-tool";
}

}  // namespace zelt
