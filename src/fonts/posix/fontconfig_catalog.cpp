#include "fonts/posix/fontconfig_catalog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// It needs the two above first.
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "fonts/font_file_size.h"

namespace zelt {
namespace {

std::string Text(const FcChar8* text) { return reinterpret_cast<const char*>(text); }

// fontconfig sets up process-wide tables on first use and keeps caches behind every
// configuration; the workers of a bench may load fonts at the same moment, so every
// call into it is made under one lock.
std::mutex& FontconfigLock() {
  static std::mutex lock;
  return lock;
}

// The English full name where the font carries several, else the first.
std::string FullName(FcPattern* pattern) {
  FcChar8* name = nullptr;
  FcChar8* lang = nullptr;
  std::string first;
  for (int i = 0; FcPatternGetString(pattern, FC_FULLNAME, i, &name) == FcResultMatch; ++i) {
    if (first.empty()) first = Text(name);
    if (FcPatternGetString(pattern, FC_FULLNAMELANG, i, &lang) == FcResultMatch &&
        Text(lang).rfind("en", 0) == 0) {
      return Text(name);
    }
  }
  if (!first.empty()) return first;
  // Without a full name: the family, and the style unless it is the regular one.
  std::string fallback;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch) fallback = Text(name);
  if (FcPatternGetString(pattern, FC_STYLE, 0, &name) == FcResultMatch && Text(name) != "Regular") {
    if (!fallback.empty()) fallback += ' ';
    fallback += Text(name);
  }
  return fallback;
}

// A named instance of a variable font shares the file of its font; the file is listed
// once, under the font's own name.
bool IsNamedInstance(FcPattern* pattern) {
  int index = 0;
  return FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch && (index >> 16) != 0;
}

FontEntry MakeEntry(const std::string& fullName, const std::string& path) {
  return FontEntry{fullName + kTrueTypeSuffix, std::filesystem::path(path).filename().string(), path,
                   FontFileSize(path)};
}

}  // namespace

bool HasTrueTypeExtension(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return extension == ".ttf";
}

// A configuration of the catalog's own, never the library's global one, so nothing
// is left behind when the catalog goes.
struct FontconfigCatalog::Config {
  FcConfig* config = nullptr;
  ~Config() {
    const std::lock_guard<std::mutex> held(FontconfigLock());
    if (config) FcConfigDestroy(config);
  }
};

FontconfigCatalog::FontconfigCatalog(const std::locale& locale)
    : FontconfigCatalog(std::make_unique<Config>(), locale) {
  const std::lock_guard<std::mutex> held(FontconfigLock());
  config_->config = FcInitLoadConfigAndFonts();
}

FontconfigCatalog::FontconfigCatalog(std::unique_ptr<Config> config, const std::locale& locale)
    : config_(std::move(config)), locale_(locale) {}

FontconfigCatalog::~FontconfigCatalog() = default;

std::unique_ptr<FontconfigCatalog> FontconfigCatalog::FromConfigFile(const std::string& configFile,
                                                                     const std::locale& locale) {
  auto config = std::make_unique<Config>();
  std::unique_lock<std::mutex> held(FontconfigLock());
  config->config = FcConfigCreate();
  if (!config->config ||
      !FcConfigParseAndLoad(config->config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config->config)) {
    held.unlock();  // the configuration is destroyed on the way out, under the lock
    throw FontFileError("fontconfig cannot load the configuration '" + configFile + "'");
  }
  held.unlock();
  return std::unique_ptr<FontconfigCatalog>(new FontconfigCatalog(std::move(config), locale));
}

std::optional<std::vector<FontEntry>> FontconfigCatalog::List() {
  if (!config_->config) return std::nullopt;
  std::unique_lock<std::mutex> held(FontconfigLock());
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FULLNAMELANG, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* fonts = FcFontList(config_->config, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!fonts) return std::nullopt;

  std::vector<FontEntry> entries;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (!HasTrueTypeExtension(Text(file)) || IsNamedInstance(fonts->fonts[i])) continue;
    const std::string fullName = FullName(fonts->fonts[i]);
    if (fullName.empty()) continue;
    entries.push_back(MakeEntry(fullName, Text(file)));
  }
  FcFontSetDestroy(fonts);
  held.unlock();

  // fontconfig lists in no set order; the path breaks ties so equal names keep one order.
  const LocaleCaseInsensitiveLess less(locale_);
  std::sort(entries.begin(), entries.end(), [&](const FontEntry& a, const FontEntry& b) {
    const int order = less.Compare(a.name, b.name);
    return order != 0 ? order < 0 : a.path < b.path;
  });
  return entries;
}

FontEntry TrueTypeFileEntry(const std::string& path) {
  if (!HasTrueTypeExtension(path)) throw FontFileError("'" + path + "' is not a TrueType font file (.ttf)");
  std::unique_lock<std::mutex> held(FontconfigLock());
  FcFontSet* faces = FcFontSetCreate();
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()), static_cast<unsigned>(-1), nullptr,
                     nullptr, faces);
  std::string fullName;
  for (int i = 0; i < faces->nfont && fullName.empty(); ++i) {
    if (!IsNamedInstance(faces->fonts[i])) fullName = FullName(faces->fonts[i]);
  }
  FcFontSetDestroy(faces);
  held.unlock();
  if (fullName.empty()) throw FontFileError("'" + path + "' holds no font that can be read");
  return MakeEntry(fullName, path);
}

FontEntry TrueTypeBytesEntry(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  if (!HasTrueTypeExtension(path)) throw FontFileError("'" + path + "' is not a TrueType font file (.ttf)");
  std::string fullName;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
      std::unique_lock<std::mutex> held(FontconfigLock());
      if (FcPattern* pattern =
              FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr)) {
        fullName = FullName(pattern);
        FcPatternDestroy(pattern);
      }
      held.unlock();
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  if (fullName.empty()) throw FontFileError("'" + path + "' holds no font that can be read");
  return FontEntry{fullName + kTrueTypeSuffix, std::filesystem::path(path).filename().string(), path,
                   static_cast<std::int64_t>(bytes.size())};
}

std::unique_ptr<FontCatalog> SystemFontCatalog() { return std::make_unique<FontconfigCatalog>(); }

}  // namespace zelt
