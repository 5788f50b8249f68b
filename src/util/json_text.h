#pragma once

#include <string>
#include <string_view>

namespace zelt {

// `bytes` as a JSON string literal, quotes included, valid UTF-8 whatever the input:
// valid UTF-8 is kept, '"' and '\' are escaped, control bytes and DEL become \u00XX, and
// every other byte that is not part of valid UTF-8 is read as Latin-1 (0xFF -> \u00FF),
// so a label from a Latin-1 file shows as the text it meant.
std::string JsonString(std::string_view bytes);

}  // namespace zelt
