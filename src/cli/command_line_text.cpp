#include "cli/command_line_text.h"

#include <string_view>

namespace zelt::cli {
namespace {

constexpr std::string_view kSecretOptions[] = {"--password"};

bool IsSecretOption(std::string_view word) {
  for (const std::string_view option : kSecretOptions) {
    if (word == option) return true;
  }
  return false;
}

// "--password=1234" -> "--password=****"; any other word as it is.
std::string MaskedWord(std::string_view word) {
  for (const std::string_view option : kSecretOptions) {
    if (word.size() > option.size() && word.substr(0, option.size()) == option &&
        word[option.size()] == '=') {
      return std::string(option) + "=****";
    }
  }
  return std::string(word);
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string text;
  bool secretNext = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (i > 0) text += ' ';
    text += secretNext ? std::string("****") : MaskedWord(word);
    secretNext = IsSecretOption(word);
  }
  return text;
}

}  // namespace zelt::cli
