#include "app/core/keywords.h"

#include <array>

namespace zelt::app {
namespace {

const std::array<KeywordEffect, 3>& Keywords() {
  // Checked in this order; Button2 and Button9 share one place, so the keyword that
  // shows one hides the other.
  static const std::array<KeywordEffect, 3> keywords = {{
      {"kavrin", kKeywordClientHeight, {{"Button9", false}, {"Button2", true}}},
      {"tulipwander", kKeywordClientHeight, {{"Button8", true}}},
      {"mesk", kKeywordClientHeight, {{"Button2", false}, {"Button9", true}}},
  }};
  return keywords;
}

}  // namespace

std::optional<KeywordEffect> KeywordBuffer::Type(char character) {
  if (IsDialogCharacter(character)) return std::nullopt;
  text_ += character;
  if (text_.size() > kKeyBufferLimit) text_.clear();
  for (const KeywordEffect& keyword : Keywords()) {
    if (text_ == keyword.keyword) {
      text_.clear();
      return keyword;  // an emptied buffer matches no further keyword
    }
  }
  return std::nullopt;
}

bool IsDialogCharacter(char character) {
  return character == '\t' || character == '\r' || character == '\n' || character == '\x1b';
}

}  // namespace zelt::app
