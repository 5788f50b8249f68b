#include "jobs/font_file_entry.h"

#include "fonts/posix/fontconfig_catalog.h"

namespace zelt {

// fontconfig reads the full name from the file itself.
FontEntry UninstalledFontEntry(const std::string& path) { return TrueTypeFileEntry(path); }

FontEntry UninstalledFontEntry(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return TrueTypeBytesEntry(bytes, path);
}

}  // namespace zelt
