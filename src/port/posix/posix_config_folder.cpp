#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zelt {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  // A service started without HOME still has a passwd entry.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return ".";
}

}  // namespace

// $XDG_CONFIG_HOME/zelt-download-tool, else ~/.config/zelt-download-tool. A relative
// XDG_CONFIG_HOME is ignored, as the base-directory convention asks.
std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zelt-download-tool";
  return HomeFolder() + "/.config/zelt-download-tool";
}

}  // namespace zelt
