// A system's error text without the line break it ends with (Windows' FormatMessage and
// some strerror texts), so it can be put inside a sentence.

#pragma once

#include <string>

namespace zelt {

inline std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace zelt
