#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zelt {

// Text the settings file and the printers file keep in double quotes, where it would
// otherwise not come back as written: inside the quotes \" \\ \n \r \t stand for a quote,
// a backslash, a line break, a carriage return and a tab; any other backslash is itself
// (a Windows path written by hand). Text that needs no quotes is written as it is, so
// files written before quotes existed read the same.

// The text in double quotes, escaped.
std::string InQuotes(const std::string& text);

// A settings value: quoted when as a bare value it would not come back whole (white space
// at either end, a line break or another control character, a ';' or '#' that would start
// a comment, a '"' at its start); else as it is.
std::string SettingsValueText(const std::string& value);

// A word of a line of words (a printers file, which a settings value may hold too): quoted
// when it is empty or holds white space, a control character, '#', ';' or '"'; else as
// it is.
std::string WordText(const std::string& word);

// Where the quoted text that starts at text[begin] (a '"') ends: just past its closing
// quote; nullopt when it never closes.
std::optional<std::size_t> QuotedEnd(const std::string& text, std::size_t begin);

// The text of `quoted` (quotes included, as QuotedEnd found it) without quotes and escapes.
std::string Unquoted(const std::string& quoted);

// The words of a line: split at white space; a word that starts with '"' is quoted text up
// to its closing quote, a '"' inside a bare word is itself; a '#' outside quotes ends the
// line. Nullopt when a quote does not close or a word goes on right after one.
std::optional<std::vector<std::string>> SplitWords(const std::string& line);

}  // namespace zelt
