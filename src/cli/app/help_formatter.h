#pragma once

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

namespace zelt::cli {

// --help for a person: each option's or command's name in a column of its own, its
// description wrapped beside it, names of values as the README writes them ("N",
// "SECONDS") without the parser's type and range, and what an option needs or excludes
// told in words.
class HelpFormatter : public CLI::Formatter {
 public:
  // The width help is wrapped to: a terminal's usual 80 columns, less one.
  static constexpr std::size_t kLineWidth = 79;

  HelpFormatter();

  std::string make_option(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_footer(const CLI::App* app) const override;
};

// `text` in lines of at most `width` characters where its words allow, every line
// after the first indented by `indent` spaces; line breaks in `text` are kept.
std::string WrapText(const std::string& text, std::size_t width, std::size_t indent);

}  // namespace zelt::cli
