#include "cli/command_line_text.h"

#include <algorithm>
#include <string_view>

namespace zelt::cli {
namespace {

// The printer's password, a dashboard's token, the several-benches screen's token.
constexpr std::string_view kSecretOptions[] = {"--password", "--dashboard-token", "--token"};
constexpr std::string_view kHidden = "****";

bool IsSecretOption(std::string_view word) {
  for (const std::string_view option : kSecretOptions) {
    if (word == option) return true;
  }
  return false;
}

// A URL's "?token=T" or "&token=T" -> "?token=****": a bench's address with its token.
std::string MaskedQueryTokens(std::string_view word) {
  std::string masked;
  std::size_t from = 0;
  for (std::size_t at = word.find("token="); at != std::string_view::npos; at = word.find("token=", at + 1)) {
    if (at == 0 || (word[at - 1] != '?' && word[at - 1] != '&')) continue;
    const std::size_t value = at + 6;
    const std::size_t end = std::min(word.find_first_of("&#", value), word.size());
    masked += std::string(word.substr(from, value - from)) + std::string(kHidden);
    from = end;
  }
  return masked + std::string(word.substr(from));
}

// "--password=1234" -> "--password=****"; any other word with its URL tokens hidden.
std::string MaskedWord(std::string_view word) {
  for (const std::string_view option : kSecretOptions) {
    if (word.size() > option.size() && word.substr(0, option.size()) == option &&
        word[option.size()] == '=') {
      return std::string(option) + "=" + std::string(kHidden);
    }
  }
  return MaskedQueryTokens(word);
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string text;
  bool secretNext = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (i > 0) text += ' ';
    text += secretNext ? std::string(kHidden) : MaskedWord(word);
    secretNext = IsSecretOption(word);
  }
  return text;
}

}  // namespace zelt::cli
