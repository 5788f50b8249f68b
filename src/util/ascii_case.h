#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace zelt {

// Case changes of 8-bit names (device names, keys, entry names) letter by letter, as the
// ports and the settings compare them; not meant for text shown to people.
inline std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

inline std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace zelt
