#pragma once

#include <locale>
#include <string>
#include <vector>

#include "fonts/font_entry.h"

namespace zelt {

// The user's locale as the environment names it; the classic locale when the
// environment names one this system does not have.
std::locale UserLocale();

// `text` in upper case by the rules of `locale`.
std::string LocaleUpperCase(const std::string& text, const std::locale& locale);

// Case-insensitive, locale-aware order of names: both names are folded to lower case
// with the locale's ctype rules and then compared with the locale's collation.
class LocaleCaseInsensitiveLess {
 public:
  explicit LocaleCaseInsensitiveLess(const std::locale& locale);
  bool operator()(const std::string& a, const std::string& b) const;
  // <0, 0 or >0 like strcmp.
  int Compare(const std::string& a, const std::string& b) const;

 private:
  std::string Fold(const std::string& text) const;
  std::locale locale_;
};

}  // namespace zelt
