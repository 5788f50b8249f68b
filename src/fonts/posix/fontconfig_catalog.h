#pragma once

#include <cstdint>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fonts/font_catalog.h"
#include "fonts/font_order.h"

namespace zelt {

// A font file that cannot be made into a font entry.
class FontFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a file name that ends in ".ttf" in any case.
bool HasTrueTypeExtension(const std::string& path);

// The installed fonts fontconfig knows whose file is a .ttf file: entry name = the
// font's full name followed by " (TrueType)", the file's full path kept for the
// download. Sorted as the Windows list is.
class FontconfigCatalog final : public FontCatalog {
 public:
  // The system's fontconfig configuration.
  explicit FontconfigCatalog(const std::locale& locale = UserLocale());
  // A configuration of its own from `configFile` (a fonts.conf); the system's fonts
  // are not looked at unless that file names them.
  static std::unique_ptr<FontconfigCatalog> FromConfigFile(const std::string& configFile,
                                                           const std::locale& locale = UserLocale());
  ~FontconfigCatalog() override;
  FontconfigCatalog(const FontconfigCatalog&) = delete;
  FontconfigCatalog& operator=(const FontconfigCatalog&) = delete;

  std::optional<std::vector<FontEntry>> List() override;

 private:
  struct Config;
  FontconfigCatalog(std::unique_ptr<Config> config, const std::locale& locale);
  std::unique_ptr<Config> config_;
  std::locale locale_;
};

// The entry of a .ttf file that need not be installed, named from the full name the
// file carries. Throws FontFileError when the file is not a .ttf file or holds no
// font fontconfig can read.
FontEntry TrueTypeFileEntry(const std::string& path);

// The same for the bytes of the .ttf file `path`, read already: the name comes from
// these bytes, never from the file as it is now.
FontEntry TrueTypeBytesEntry(const std::vector<std::uint8_t>& bytes, const std::string& path);

}  // namespace zelt
