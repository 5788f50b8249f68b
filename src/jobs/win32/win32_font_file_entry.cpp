#include "jobs/font_file_entry.h"

#include <stdexcept>

namespace zelt {

// The Windows font list comes from the registry, which knows only installed fonts.
FontEntry UninstalledFontEntry(const std::string& path) {
  throw std::runtime_error("\"" + path +
                           "\" is not an installed font: install it, then give its entry name "
                           "as zelt-dl fonts lists it");
}

FontEntry UninstalledFontEntry(const std::string& path, const std::vector<std::uint8_t>& /*bytes*/) {
  return UninstalledFontEntry(path);
}

}  // namespace zelt
