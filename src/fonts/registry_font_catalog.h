#pragma once

#include <locale>
#include <string>

#include "fonts/font_catalog.h"
#include "fonts/font_order.h"
#include "util/registry.h"

namespace zelt {

inline constexpr const char* kFontsKeyNt = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
inline constexpr const char* kFontsKey9x = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts";

// The font folder: the Windows directory followed by "\Fonts\".
std::string FontFolder(const std::string& windowsDirectory);

// The fonts the Windows font registry names that lie in the font folder: entries whose
// name says "TrueType", whose file has "TTF" in it in any case, and whose file is a bare
// name. Sorted by entry name, ignoring case, with the locale's comparison.
class RegistryFontCatalog final : public FontCatalog {
 public:
  RegistryFontCatalog(const Registry& registry, std::string windowsDirectory,
                      const std::locale& locale = UserLocale());
  std::optional<std::vector<FontEntry>> List() override;

 private:
  const Registry& registry_;
  std::string windowsDirectory_;
  std::locale locale_;
};

}  // namespace zelt
