/*
 * Orders font names for the list: both names are folded to lower case char by char, then compared
 * by the locale's collation, so names that differ only in case compare equal.
 */
#include "fonts/font_order.h"

#include <stdexcept>

namespace zelt {

std::locale UserLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

std::string LocaleUpperCase(const std::string& text, const std::locale& locale) {
  std::string upper = text;
  const auto& ctype = std::use_facet<std::ctype<char>>(locale);
  ctype.toupper(upper.data(), upper.data() + upper.size());
  return upper;
}

LocaleCaseInsensitiveLess::LocaleCaseInsensitiveLess(const std::locale& locale) : locale_(locale) {}

std::string LocaleCaseInsensitiveLess::Fold(const std::string& text) const {
  std::string folded = text;
  // The facet belongs to the locale, so the reference holds while locale_ lives.
  const auto& ctype = std::use_facet<std::ctype<char>>(locale_);
  ctype.tolower(folded.data(), folded.data() + folded.size());
  return folded;
}

int LocaleCaseInsensitiveLess::Compare(const std::string& a, const std::string& b) const {
  const std::string fa = Fold(a);
  const std::string fb = Fold(b);
  const auto& collate = std::use_facet<std::collate<char>>(locale_);
  return collate.compare(fa.data(), fa.data() + fa.size(), fb.data(), fb.data() + fb.size());
}

bool LocaleCaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  // Equal names give false both ways, the strict order that sorting needs.
  return Compare(a, b) < 0;
}

}  // namespace zelt
