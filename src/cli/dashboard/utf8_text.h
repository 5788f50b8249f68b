#pragma once

#include <string>

namespace zelt::cli {

// `bytes` as valid UTF-8 for a JSON value or a text/plain page: bytes that are not
// UTF-8 are read as Latin-1, the rule of util/json_text.h.
std::string Utf8Text(const std::string& bytes);

}  // namespace zelt::cli
