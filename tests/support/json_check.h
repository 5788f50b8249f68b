/*
 * Checks the text in two passes: the first tests the encoding, the second is a recursive descent
 * parser that builds nothing and only moves one cursor, at_. Value picks a branch from the next
 * character, and Members calls back into Value for nested content. A false result passes straight
 * up to Problem, which reports where the cursor stood.
 */
#pragma once

// A strict check that a text is one JSON value in valid UTF-8, as any JSON reader
// downstream (a line controller, jq) would demand. Returns why not, or empty.

#include <cctype>
#include <string>
#include <string_view>

#include "util/utf8_text.h"

namespace zelt::test {

class JsonCheck {
 public:
  static std::string Problem(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      if (static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
      } else if (const std::size_t length = Utf8SequenceLength(text, i)) {
        i += length;
      } else {
        return "not UTF-8 at byte " + std::to_string(i);
      }
    }
    JsonCheck check(text);
    // For "[1,]" the comma moves at_ to 3, Value finds no number at ']', and the answer is "not
    // JSON at byte 3".
    if (!check.Value()) return "not JSON at byte " + std::to_string(check.at_);
    check.Space();
    if (check.at_ != text.size()) return "text after the value at byte " + std::to_string(check.at_);
    return {};
  }

 private:
  explicit JsonCheck(std::string_view text) : text_(text) {}

  bool More() const { return at_ < text_.size(); }
  // The '\0' at the end matches no character the parser accepts, so callers need no bounds check
  // of their own.
  char Peek() const { return More() ? text_[at_] : '\0'; }
  void Space() {
    while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }
  bool Eat(char c) {
    Space();
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool String() {
    if (!Eat('"')) return false;
    while (More()) {
      // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the
      // control character test below.
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      const char escape = Peek();
      ++at_;
      if (escape == 'u') {
        for (int i = 0; i < 4; ++i, ++at_) {
          if (std::isxdigit(static_cast<unsigned char>(Peek())) == 0) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  bool Number() {
    const std::size_t start = at_;
    if (Peek() == '-') ++at_;
    while (std::isdigit(static_cast<unsigned char>(Peek())) != 0 || Peek() == '.' || Peek() == 'e' ||
           Peek() == 'E' || Peek() == '+' || Peek() == '-') {
      ++at_;
    }
    // at_ > start keeps the index from going below zero when nothing was consumed; the digit test
    // refuses "-" and "1.".
    return at_ > start && std::isdigit(static_cast<unsigned char>(text_[at_ - 1])) != 0;
  }
  bool Value() {
    Space();
    const char c = Peek();
    if (c == '{') return Members('}', true);
    if (c == '[') return Members(']', false);
    if (c == '"') return String();
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    return Number();
  }
  // An object's "key":value pairs or an array's values, up to `close`.
  bool Members(char close, bool keyed) {
    // Value only peeked at the opening bracket, so it is stepped over here.
    ++at_;
    if (Eat(close)) return true;
    do {
      if (keyed && (!String() || !Eat(':'))) return false;
      if (!Value()) return false;
    } while (Eat(','));
    return Eat(close);
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace zelt::test
