#include "fonts/registry_font_catalog.h"

#include <algorithm>

#include "fonts/font_file_size.h"

namespace zelt {
namespace {

bool Qualifies(const std::string& name, const std::string& data, const std::locale& locale) {
  return name.find("TrueType") != std::string::npos &&
         LocaleUpperCase(data, locale).find("TTF") != std::string::npos &&
         data.find_first_of("\\:") == std::string::npos;
}

}  // namespace

std::string FontFolder(const std::string& windowsDirectory) { return windowsDirectory + "\\Fonts\\"; }

RegistryFontCatalog::RegistryFontCatalog(const Registry& registry, std::string windowsDirectory,
                                         const std::locale& locale)
    : registry_(registry), windowsDirectory_(std::move(windowsDirectory)), locale_(locale) {}

std::optional<std::vector<FontEntry>> RegistryFontCatalog::List() {
  const std::string folder = FontFolder(windowsDirectory_);

  // The second key only counts when the first one does not exist.
  std::string key;
  if (registry_.KeyExists(kFontsKeyNt)) {
    key = kFontsKeyNt;
  } else if (registry_.KeyExists(kFontsKey9x)) {
    key = kFontsKey9x;
  } else {
    return std::nullopt;
  }

  std::vector<std::string> names = registry_.ValueNames(key);
  std::stable_sort(names.begin(), names.end(), LocaleCaseInsensitiveLess(locale_));
  // Every value is read before any entry is made, so a value of the wrong type leaves
  // no partial list behind.
  std::vector<std::string> data;
  data.reserve(names.size());
  for (const std::string& name : names) data.push_back(ReadRegistryString(registry_, key, name));

  std::vector<FontEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!Qualifies(names[i], data[i], locale_)) continue;
    const std::string path = folder + data[i];
    entries.push_back(FontEntry{names[i], data[i], path, FontFileSize(path)});
  }
  return entries;
}

}  // namespace zelt
