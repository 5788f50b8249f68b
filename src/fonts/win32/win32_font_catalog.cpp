// The system's font list on Windows: the font registry and the font folder of the
// Windows directory.

#include <windows.h>

#include <string>

#include "fonts/registry_font_catalog.h"
#include "util/win32/utf16_text.h"
#include "util/win32/win32_registry.h"

namespace zelt {
namespace {

// The Windows directory whatever its length and letters: the call says how much room
// it needs.
std::string WindowsDirectory() {
  std::wstring directory(MAX_PATH, L'\0');
  UINT length = GetWindowsDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
  if (length >= directory.size()) {
    directory.resize(length);
    length = GetWindowsDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
  }
  directory.resize(length < directory.size() ? length : 0);
  return Utf8FromUtf16(directory);
}

// Owns the registry reader the catalog reads through.
class SystemRegistryFontCatalog final : public FontCatalog {
 public:
  SystemRegistryFontCatalog() : catalog_(registry_, WindowsDirectory()) {}
  std::optional<std::vector<FontEntry>> List() override { return catalog_.List(); }

 private:
  Win32Registry registry_;
  RegistryFontCatalog catalog_;
};

}  // namespace

std::unique_ptr<FontCatalog> SystemFontCatalog() { return std::make_unique<SystemRegistryFontCatalog>(); }

}  // namespace zelt
