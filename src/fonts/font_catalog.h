#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fonts/font_entry.h"

namespace zelt {

inline constexpr const char* kCantOpenFont = "Can't open font";
inline constexpr const char* kTrueTypeSuffix = " (TrueType)";

// The installed TrueType fonts, in the order the dialog lists them.
class FontCatalog {
 public:
  virtual ~FontCatalog() = default;
  // nullopt when the font list cannot be read at all ("Can't open font"). Errors of
  // the layer underneath (a registry value of the wrong type) are thrown.
  virtual std::optional<std::vector<FontEntry>> List() = 0;
};

// The catalog of this system's installed fonts.
std::unique_ptr<FontCatalog> SystemFontCatalog();

// The first entry named `name`, in list order.
std::optional<FontEntry> FindFontEntry(const std::vector<FontEntry>& entries, const std::string& name);

}  // namespace zelt
