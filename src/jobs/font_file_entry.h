#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fonts/font_entry.h"

namespace zelt {

// The entry of a font file that is not installed, named the way the font list names
// an installed one. Throws std::runtime_error when the file cannot be made into one.
FontEntry UninstalledFontEntry(const std::string& path);
// The same, named from `bytes`, the file's contents read already.
FontEntry UninstalledFontEntry(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace zelt
