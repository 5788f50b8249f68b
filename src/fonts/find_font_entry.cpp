/*
 * Looks a font up by exact, case-sensitive name and returns a copy.
 */
#include "fonts/font_catalog.h"

namespace zelt {

std::optional<FontEntry> FindFontEntry(const std::vector<FontEntry>& entries, const std::string& name) {
  for (const FontEntry& entry : entries) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

}  // namespace zelt
