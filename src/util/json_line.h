#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace zelt {

// A JSON object that keeps its keys in the order they were set: line controllers and
// scripts read the lines with text tools, so the order is part of each line.
using JsonObject = nlohmann::ordered_json;

// `value` as one line, without spaces or a line break. Every text goes in through
// ValidUtf8 (util/utf8_text.h), so bytes that are not UTF-8 keep their Latin-1 meaning;
// the library escapes '"', '\' and the characters below U+0020 (\n, \t, \u001b ...)
// and writes every other character as its UTF-8 bytes.
std::string JsonLine(const JsonObject& value);

// Seconds as every JSON line gives them: rounded to the millisecond (1.5, 0.25, 12.0).
double JsonSeconds(double seconds);

}  // namespace zelt
