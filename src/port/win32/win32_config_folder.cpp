#include <windows.h>

#include <string>

namespace zelt {

namespace {

std::string Environment(const char* name) {
  char buffer[MAX_PATH * 4];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

}  // namespace

// %APPDATA%\zelt-download-tool; a process started without APPDATA falls back to the
// usual place of the roaming folder under the user's profile.
std::string UserConfigFolder() {
  if (std::string appData = Environment("APPDATA"); !appData.empty()) {
    return appData + "\\zelt-download-tool";
  }
  if (std::string profile = Environment("USERPROFILE"); !profile.empty()) {
    return profile + "\\AppData\\Roaming\\zelt-download-tool";
  }
  return ".\\zelt-download-tool";
}

}  // namespace zelt
