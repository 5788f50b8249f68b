#include "recipe/recipe_parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include <toml++/toml.h>

#include "recipe/toml_shield.h"
#include "transfer/file_loading.h"
#include "transfer/firmware_jobs.h"
#include "transfer/font_jobs.h"
#include "transfer/job_body_settings.h"
#include "transfer/printer_name.h"
#include "util/file_path.h"
#include "util/sha256.h"

namespace zelt::cli {
namespace {

constexpr bool kWindowsPaths = std::filesystem::path::preferred_separator == '\\';

// The keys each job takes besides `job`: its command's options.
const std::map<std::string, std::set<std::string>>& JobKeys() {
  static const std::map<std::string, std::set<std::string>> keys = {
      {"firmware", {"file", "sha256", "chunk-size"}},
      {"dl-firmware", {"file", "sha256"}},
      {"font", {"file", "font", "slot", "sha256"}},
      {"table", {"file", "slot", "sha256"}},
      {"raw", {"file", "sha256"}},
      {"init", {}},
      {"change-mode", {}},
      {"send", {"lines"}},
      {"radio", {"channel"}},
      {"pause", {"seconds"}},
  };
  return keys;
}

std::string JobList() {
  return "firmware, dl-firmware, font, table, raw, init, change-mode, send, radio or pause";
}

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

std::string Folder(const std::string& path) {
  const auto cut = path.find_last_of(kWindowsPaths ? "\\/:" : "/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool IsHexDigest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A text value as the recipe wrote it (toml++ read it shielded).
std::optional<std::string> TextOf(const toml::node& node) {
  const auto text = node.value_exact<std::string>();
  if (!text) return std::nullopt;
  return Unshielded(*text);
}

class Parser {
 public:
  Parser(const std::string& recipePath, const RecipeFileReader& readFile)
      : path_(recipePath), folder_(Folder(recipePath)), readFile_(readFile) {}

  Recipe Parse(std::string_view text) {
    const ShieldedToml shielded = ShieldForToml(text);
    if (shielded.refusedLine > 0) {
      throw RecipeError(path_ + ":" + std::to_string(shielded.refusedLine) +
                        ": holds a character of the private-use plane U+F0000 to U+FFFFF (as it is or "
                        "as an escape), which a recipe cannot hold");
    }
    toml::table root;
    try {
      root = toml::parse(shielded.text, path_);
    } catch (const toml::parse_error& error) {
      throw RecipeError(path_ + ":" + std::to_string(error.source().begin.line) + ": " +
                        Unshielded(error.description()));
    }
    Recipe recipe;
    recipe.path = path_;
    for (auto&& [key, node] : root) {
      const std::string name = Unshielded(key.str());
      if (name != "format" && name != "product" && name != "step") {
        Fail(LineOf(node), name, "unknown key (a recipe holds format, product and [[step]] tables)");
      }
    }
    const toml::node* format = root.get("format");
    if (format == nullptr) Fail(1, "format", "missing: the recipe's first line is format = 1");
    const auto number = format->value_exact<std::int64_t>();
    if (!number || *number < 1) Fail(LineOf(*format), "format", "must be a whole number from 1");
    if (*number > kRecipeFormat) {
      Fail(LineOf(*format), "format",
           std::to_string(*number) + " is newer than this zelt-dl reads (" + std::to_string(kRecipeFormat) +
               ")");
    }
    recipe.format = static_cast<int>(*number);
    if (const toml::node* product = root.get("product")) {
      const auto text = TextOf(*product);
      if (!text) Fail(LineOf(*product), "product", "must be text");
      recipe.product = *text;
    }
    const toml::node* steps = root.get("step");
    const toml::array* list = steps ? steps->as_array() : nullptr;
    if (steps != nullptr && (list == nullptr || !list->is_array_of_tables())) {
      Fail(LineOf(*steps), "step", "must be [[step]] tables");
    }
    if (list == nullptr || list->empty()) Fail(1, "step", "the recipe has no [[step]]");
    for (std::size_t i = 0; i < list->size(); ++i) {
      recipe.steps.push_back(ParseStep(*list->get(i)->as_table(), static_cast<int>(i + 1)));
    }
    return recipe;
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& key, const std::string& problem) const {
    throw RecipeError(path_ + ":" + std::to_string(line) + ": " + key + ": " + problem);
  }
  [[noreturn]] void FailStep(int line, int number, const std::string& job, const std::string& key,
                             const std::string& problem) const {
    std::string where = "step " + std::to_string(number);
    if (!job.empty()) where += " (" + job + ")";
    throw RecipeError(path_ + ":" + std::to_string(line) + ": " + where + ", " + key + ": " + problem);
  }

  RecipeStep ParseStep(const toml::table& table, int number) {
    RecipeStep step;
    step.line = LineOf(table);
    const toml::node* job = table.get("job");
    if (job == nullptr) FailStep(step.line, number, "", "job", "missing (" + JobList() + ")");
    const auto name = TextOf(*job);
    const auto known = name ? JobKeys().find(*name) : JobKeys().end();
    if (known == JobKeys().end()) {
      FailStep(LineOf(*job), number, "", "job",
               "unknown job" + (name ? " '" + *name + "'" : "") + " (" + JobList() + ")");
    }
    step.job = *name;
    const auto fail = [&](const toml::node& node, const std::string& key, const std::string& problem) {
      FailStep(LineOf(node), number, step.job, key, problem);
    };
    for (auto&& [key, node] : table) {
      const std::string keyName = Unshielded(key.str());
      if (keyName == "job" || known->second.count(keyName) > 0) continue;
      if (step.job == "radio" && keyName == "password") {
        fail(node, keyName, "the password stays in the settings file ([radio] password), never in a recipe");
      }
      std::string takes;
      for (const std::string& option : known->second) takes += (takes.empty() ? "" : ", ") + option;
      fail(
          node, keyName,
          "unknown key for " + step.job + (takes.empty() ? " (it takes none)" : " (it takes " + takes + ")"));
    }

    const auto integer = [&](const char* key, std::optional<std::int64_t> fallback) -> std::int64_t {
      const toml::node* node = table.get(key);
      if (node == nullptr) {
        if (!fallback) FailStep(step.line, number, step.job, key, "missing");
        return *fallback;
      }
      const auto value = node->value_exact<std::int64_t>();
      if (!value) fail(*node, key, "must be a whole number");
      return *value;
    };

    if (step.job == "firmware" || step.job == "dl-firmware" || step.job == "table" || step.job == "raw" ||
        step.job == "font") {
      ReadFile(table, number, step);
    }
    if (step.job == "font" || step.job == "table") {
      const toml::node* slot = table.get("slot");
      if (slot == nullptr) FailStep(step.line, number, step.job, "slot", "missing (TA to TZ)");
      const auto text = TextOf(*slot);
      const auto index = text ? ParseSlot(*text) : std::nullopt;
      if (!index)
        fail(*slot, "slot",
             "must be TA to TZ (or A to Z)" + (text ? ", not '" + *text + "'" : std::string()));
      step.slot = *index;
    }
    if (step.job == "firmware") {
      const std::int64_t size = integer("chunk-size", kDefaultFirmwareChunkSize);
      if (size < 1 || size > kMaxChunkSize) {
        fail(*table.get("chunk-size"), "chunk-size",
             "must be 1 to " + std::to_string(kMaxChunkSize) + " bytes");
      }
      step.chunkSize = static_cast<int>(size);
    }
    if (step.job == "dl-firmware" && static_cast<std::int64_t>(step.bytes->size()) > kDlFirmwareLimit) {
      fail(*table.get("file"), "file",
           step.file + " holds " + std::to_string(step.bytes->size()) +
               " bytes; a DL-mode image takes at most " + std::to_string(kDlFirmwareLimit));
    }
    if (step.job == "table") {
      const std::string tableName = TableName(step.file);
      if (const auto problem = PrinterNameProblem("table name (the file's name)", tableName)) {
        fail(*table.get("file"), "file", *problem);
      }
      if (tableName.size() > kMaxTableNameLength) {
        fail(*table.get("file"), "file",
             "the table name '" + tableName + "' is longer than the printer's " +
                 std::to_string(kMaxTableNameLength) + " characters");
      }
    }
    if (step.job == "radio") {
      const std::int64_t channel = integer("channel", std::nullopt);
      if (channel != 0 && channel != 25 && channel != 49)
        fail(*table.get("channel"), "channel", "must be 0, 25 or 49");
      step.channel = static_cast<int>(channel);
    }
    if (step.job == "send") {
      const toml::node* node = table.get("lines");
      if (node == nullptr) FailStep(step.line, number, step.job, "lines", "missing (lines = [\"^default\"])");
      const toml::array* lines = node->as_array();
      if (lines == nullptr || lines->empty()) fail(*node, "lines", "must be a list of one or more texts");
      for (const toml::node& line : *lines) {
        const auto text = TextOf(line);
        if (!text) fail(line, "lines", "must be a list of texts");
        step.lines.push_back(*text);
      }
    }
    if (step.job == "pause") {
      const toml::node* node = table.get("seconds");
      if (node == nullptr) FailStep(step.line, number, step.job, "seconds", "missing");
      const auto seconds = node->value<double>();  // 2 and 2.5 alike
      if (!seconds || !(*seconds >= 0 && *seconds <= kMaxPauseSeconds)) {
        fail(*node, "seconds",
             "must be a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxPauseSeconds)));
      }
      step.seconds = *seconds;
    }
    return step;
  }

  // The step's file (or, for a font, an installed font's entry name), read and matched
  // against its SHA-256.
  void ReadFile(const toml::table& table, int number, RecipeStep& step) {
    const toml::node* file = table.get("file");
    const toml::node* font = table.get("font");
    const toml::node* sha = table.get("sha256");
    const auto fail = [&](const toml::node& node, const std::string& key, const std::string& problem) {
      FailStep(LineOf(node), number, step.job, key, problem);
    };
    if (file != nullptr && font != nullptr) fail(*font, "font", "give either file or font, not both");
    if (font != nullptr) {
      const auto name = TextOf(*font);
      if (!name || name->empty()) fail(*font, "font", "must be an installed font's entry name");
      step.font = *name;
      step.fileLine = LineOf(*font);
      if (sha != nullptr) fail(*sha, "sha256", "an installed font is not pinned; name a .ttf file to pin it");
      return;
    }
    if (file == nullptr) {
      FailStep(step.line, number, step.job, "file",
               step.job == "font" ? "missing (file = \"Body.ttf\" or font = \"entry name\")" : "missing");
    }
    const auto name = TextOf(*file);
    if (!name || name->empty()) fail(*file, "file", "must be a file name");
    if (sha == nullptr)
      FailStep(step.line, number, step.job, "sha256", "missing: every file is pinned by its SHA-256");
    const auto pinned = TextOf(*sha);
    if (!pinned || !IsHexDigest(*pinned)) fail(*sha, "sha256", "must be 64 hex digits");

    step.fileLine = LineOf(*file);
    step.file = Resolve(*name);
    auto known = read_.find(step.file);
    if (known == read_.end()) {
      std::shared_ptr<const std::vector<std::uint8_t>> bytes;
      try {
        bytes = readFile_(step.file, step.job == "dl-firmware" ? kDlFirmwareLimit : kMaxDownloadFileSize);
      } catch (const FileReadError& error) {
        fail(*file, "file", error.what());
      }
      known = read_.emplace(step.file, ReadOnce{bytes, Sha256Hex(*bytes)}).first;
    }
    step.bytes = known->second.bytes;
    if (known->second.digest != Lower(*pinned)) {
      fail(*sha, "sha256",
           *name + " does not match: its SHA-256 is " + known->second.digest + ", the recipe pins " +
               Lower(*pinned));
    }
  }

  std::string Resolve(const std::string& file) const {
    if (folder_.empty() || FilePath(file).is_absolute()) return file;
    return folder_ + file;
  }

  struct ReadOnce {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string digest;
  };

  std::string path_;
  std::string folder_;
  const RecipeFileReader& readFile_;
  std::map<std::string, ReadOnce> read_;
};

}  // namespace

std::string RecipeStep::Label() const {
  if (job == "font" || job == "table") return job + " " + std::string(1, SlotLetter(slot));
  return job;
}

std::string Recipe::StepTitle(std::size_t index) const {
  return std::to_string(index + 1) + "/" + std::to_string(steps.size()) + " " + steps[index].Label();
}

Recipe ParseRecipe(std::string_view text, const std::string& recipePath, const RecipeFileReader& readFile) {
  return Parser(recipePath, readFile).Parse(text);
}

Recipe LoadRecipe(const std::string& recipePath, const std::function<bool()>& stopRequested) {
  std::vector<std::uint8_t> text;
  try {
    text = LoadWholeFile(recipePath, kMaxRecipeSize, stopRequested);
  } catch (const FileTooLargeError&) {
    throw RecipeError(recipePath + ": the recipe is larger than " + std::to_string(kMaxRecipeSize) +
                      " bytes (1 MiB), the most a recipe may be");
  } catch (const FileReadError& error) {
    throw RecipeError(error.what());
  }
  return ParseRecipe(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), recipePath,
      [&stopRequested](const std::string& path, std::int64_t limit) {
        std::error_code error;
        const auto status = std::filesystem::status(FilePath(path), error);
        if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
          throw FileReadError("\"" + path +
                              "\" is not a regular file (a device, a pipe or a folder): a "
                              "recipe pins only regular files");
        }
        return std::make_shared<const std::vector<std::uint8_t>>(LoadWholeFile(path, limit, stopRequested));
      });
}

}  // namespace zelt::cli
