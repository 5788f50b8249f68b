#include "cli/app/help_formatter.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

namespace zelt::cli {
namespace {

// Names are indented by two; a description starts in this column.
constexpr std::size_t kDescriptionColumn = 28;

// "  NAME" and its description beside it, or below it when the name reaches into the
// description's column.
std::string Entry(const std::string& name, const std::string& description) {
  std::string out = "  " + name;
  if (!description.empty()) {
    if (out.size() + 2 > kDescriptionColumn) {
      out += '\n' + std::string(kDescriptionColumn, ' ');
    } else {
      out += std::string(kDescriptionColumn - out.size(), ' ');
    }
    out += WrapText(description, HelpFormatter::kLineWidth - kDescriptionColumn, kDescriptionColumn);
  }
  return out + '\n';
}

// The value's name as the option gives it ("N"), without what each of its checks adds
// (":INT in [0 - 100]"): that text is the parser's, the description speaks to a person.
std::string ValueName(const CLI::Option* option) {
  std::vector<std::string> added;
  // CLI11 lists an option's checks only through a non-const getter; nothing is changed.
  auto* listed = const_cast<CLI::Option*>(option);
  for (int index = 0;; ++index) {
    try {
      const std::string description = listed->get_validator(index)->get_description();
      if (!description.empty()) added.push_back(":" + description);
    } catch (const CLI::OptionNotFound&) {
      break;
    }
  }
  std::string name = option->get_type_name();
  for (bool cut = true; cut;) {
    cut = false;
    for (const std::string& suffix : added) {
      if (name.size() > suffix.size() && name.ends_with(suffix)) {
        name.erase(name.size() - suffix.size());
        cut = true;
      }
    }
  }
  return name;
}

std::string NamesOf(const std::set<CLI::Option*>& options) {
  std::string names;
  for (const CLI::Option* option : options) names += (names.empty() ? "" : ", ") + option->get_name();
  return names;
}

}  // namespace

std::string WrapText(const std::string& text, std::size_t width, std::size_t indent) {
  std::string out;
  std::istringstream paragraphs(text);
  bool firstParagraph = true;
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    if (!firstParagraph) out += '\n' + std::string(indent, ' ');
    firstParagraph = false;
    // Words keep the spaces between them as written ("N Bytes  CRC=XXXX") unless a line
    // ends there.
    std::size_t used = 0;
    for (std::size_t end = 0, start; (start = paragraph.find_first_not_of(' ', end)) != std::string::npos;) {
      const std::size_t gap = start - end;
      end = std::min(paragraph.find(' ', start), paragraph.size());
      const std::size_t length = end - start;
      if (used > 0 && used + gap + length > width) {
        out += '\n' + std::string(indent, ' ');
        used = 0;
      } else if (used > 0) {
        out.append(gap, ' ');
        used += gap;
      }
      out.append(paragraph, start, length);
      used += length;
    }
  }
  return out;
}

HelpFormatter::HelpFormatter() { column_width(kDescriptionColumn); }

std::string HelpFormatter::make_option(const CLI::Option* option, bool positional) const {
  // A positional's name is its value's name already ("FILE"); a list of them takes "...".
  if (positional) {
    const bool list = option->get_expected_max() == CLI::detail::expected_max_vector_size;
    return Entry(make_option_name(option, true) + (list ? " ..." : ""), option->get_description());
  }
  return Entry(make_option_name(option, false) + make_option_opts(option), make_option_desc(option));
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  if (!option->get_option_text().empty()) return " " + option->get_option_text();
  if (option->get_type_size() == 0) return {};
  const std::string value = get_label(ValueName(option));
  std::string out = value.empty() ? std::string() : " " + value;
  if (option->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
  return out;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
  std::string description = option->get_description();
  if (const std::set<CLI::Option*> needs = option->get_needs(); !needs.empty()) {
    description += "; only with " + NamesOf(needs);
  }
  if (const std::set<CLI::Option*> excludes = option->get_excludes(); !excludes.empty()) {
    description += "; not with " + NamesOf(excludes);
  }
  if (option->get_required()) description += " (required)";
  return description;
}

std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
  return Entry(command->get_display_name(true), command->get_description());
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  const std::string description = app->get_description();
  return description.empty() ? std::string() : WrapText(description, kLineWidth, 0) + "\n\n";
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  const std::string footer = app->get_footer();
  return footer.empty() ? std::string() : WrapText(footer, kLineWidth, 0) + '\n';
}

}  // namespace zelt::cli
