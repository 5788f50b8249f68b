/*
 * Writes text so that it survives a line-based file, and reads it back. InQuotes and Unquoted are
 * inverses and have to know the same escapes. SettingsValueText and WordText decide by different
 * rules whether quotes are needed, while SplitWords finds each quoted stretch with QuotedEnd
 * before it hands it to Unquoted.
 */
#include "util/quoted_text.h"

#include <algorithm>

namespace zelt {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// Without the cast, a signed char would make bytes from 0x80 up negative, and UTF-8 letters would
// count as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }

}  // namespace

std::string InQuotes(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default: quoted += c;
    }
  }
  return quoted + "\"";
}

std::string SettingsValueText(const std::string& value) {
  if (value.empty()) return value;
  bool needsQuotes = IsSpace(value.front()) || IsSpace(value.back()) || value.front() == '"';
  for (std::size_t i = 0; i < value.size() && !needsQuotes; ++i) {
    // The mark counts only at the start or after white space: a#b stays bare, a #b gets quotes.
    const bool startsComment = (value[i] == ';' || value[i] == '#') && (i == 0 || IsSpace(value[i - 1]));
    needsQuotes = IsControl(value[i]) || startsComment;
  }
  return needsQuotes ? InQuotes(value) : value;
}

std::string WordText(const std::string& word) {
  const bool needsQuotes = word.empty() || std::any_of(word.begin(), word.end(), [](char c) {
                             return IsSpace(c) || IsControl(c) || c == '#' || c == ';' || c == '"';
                           });
  return needsQuotes ? InQuotes(word) : word;
}

std::optional<std::size_t> QuotedEnd(const std::string& text, std::size_t begin) {
  for (std::size_t i = begin + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so \" does not close the text. A backslash at the very
      // end runs past the size and gives nullopt.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::string Unquoted(const std::string& quoted) {
  std::string text;
  // Both quotes must be there: on an empty string the subtraction would wrap around.
  const std::size_t last = quoted.size() - 1;  // the closing quote
  for (std::size_t i = 1; i < last; ++i) {
    if (quoted[i] != '\\' || i + 1 == last) {
      text += quoted[i];
      continue;
    }
    switch (quoted[i + 1]) {
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      // The continue belongs to the for loop and skips the ++i below, so the next character is
      // read in its own right: \d gives a backslash, then d.
      default: text += '\\'; continue;  // not an escape: the backslash stands for itself
    }
    ++i;
  }
  return text;
}

std::optional<std::vector<std::string>> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      const std::optional<std::size_t> end = QuotedEnd(line, i);
      if (!end) return std::nullopt;
      // "a"b is refused here, while "a"#b gives the word a and a comment.
      if (*end < line.size() && !IsSpace(line[*end]) && line[*end] != '#') return std::nullopt;
      words.push_back(Unquoted(line.substr(i, *end - i)));
      i = *end;
    } else {
      const std::size_t begin = i;
      while (i < line.size() && !IsSpace(line[i]) && line[i] != '#') ++i;
      words.push_back(line.substr(begin, i - begin));
    }
  }
  return words;
}

}  // namespace zelt
