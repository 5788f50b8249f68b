/*
 * Turns the text of a TOML recipe into a checked list of steps, or throws RecipeError at the first
 * problem. LoadRecipe reads the recipe from disk and supplies a reader that refuses anything but
 * regular files; ParseRecipe hands both to a Parser, which shields the text, lets toml++ parse it,
 * checks the top-level keys and turns each [[step]] table into a RecipeStep. A StepReader checks
 * the keys of one step and words its refusals, while the Parser keeps the bytes and digest of the
 * files read, so steps naming the same path share one copy. Text that comes back from toml++
 * passes through Unshielded before it is stored or shown.
 */
#include "recipe/recipe_parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <variant>

#include <toml++/toml.h>

#include "recipe/toml_shield.h"
#include "transfer/file_loading.h"
#include "transfer/firmware_jobs.h"
#include "transfer/font_jobs.h"
#include "transfer/job_body_settings.h"
#include "transfer/printer_name.h"
#include "util/file_path.h"
#include "util/overloaded.h"
#include "util/sha256.h"

namespace zelt::recipe {
namespace {

// Known at compile time: the preferred separator is a backslash on Windows and a slash on POSIX
// systems.
constexpr bool kWindowsPaths = std::filesystem::path::preferred_separator == '\\';

// Messages print this line, and the steps store it as an int, hence the cast from toml++'s
// unsigned line type.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Keeps the separator, so that Resolve can append a file name directly: "recipes/bench.toml" gives
// "recipes/", and a bare "bench.toml" gives an empty text. On Windows the colon also cuts, so
// "C:bench.toml" gives "C:".
std::string Folder(const std::string& path) {
  const auto cut = path.find_last_of(kWindowsPaths ? "\\/:" : "/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A SHA-256 is 32 bytes, two hex digits each. Both letter cases pass, which is why File lowers the
// pin before comparing it. The unsigned char matters: isxdigit is undefined for negative values.
bool IsHexDigest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The inner cast keeps tolower defined for bytes above 127, which are negative where char is
// signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A text value as the recipe wrote it (toml++ read it shielded).
std::optional<std::string> TextOf(const toml::node& node) {
  // value_exact converts nothing: a number or a boolean gives none, while an empty text is still a
  // value. Callers that need a non-empty text check that themselves.
  const auto text = node.value_exact<std::string>();
  if (!text) return std::nullopt;
  return Unshielded(*text);
}

class Parser {
 public:
  // The reader is kept by reference and must outlive the Parser; ParseRecipe meets this by using
  // the Parser within a single expression.
  Parser(const std::string& recipePath, const RecipeFileReader& readFile)
      : path_(recipePath), folder_(Folder(recipePath)), readFile_(readFile) {}

  Recipe Parse(std::string_view text) {
    const ShieldedToml shielded = ShieldForToml(text);
    // Lines count from 1, so a value above 0 means a refusal. It is raised before toml++ sees the
    // text.
    if (shielded.refusedLine > 0) {
      throw RecipeError(path_ + ":" + std::to_string(shielded.refusedLine) +
                        ": holds a character of the private-use plane U+F0000 to U+FFFFF (as it is or "
                        "as an escape), which a recipe cannot hold");
    }
    toml::table root;
    try {
      root = toml::parse(shielded.text, path_);
    } catch (const toml::parse_error& error) {
      // toml++ words its message from the shielded text, so the message is turned back before
      // anyone reads it.
      throw RecipeError(path_ + ":" + std::to_string(error.source().begin.line) + ": " +
                        Unshielded(error.description()));
    }
    Recipe recipe;
    recipe.path = path_;
    for (auto&& [key, node] : root) {
      const std::string name = Unshielded(key.str());
      // Refusing other keys makes a misspelling such as "prodcut" an error rather than a value
      // silently dropped.
      if (name != "format" && name != "product" && name != "step") {
        Fail(LineOf(node), name, "unknown key (a recipe holds format, product and [[step]] tables)");
      }
    }
    const toml::node* format = root.get("format");
    if (format == nullptr) Fail(1, "format", "missing: the recipe's first line is format = 1");
    // value_exact accepts only a TOML integer: 1.0 and "1" are both refused.
    const auto number = format->value_exact<std::int64_t>();
    if (!number || *number < 1) Fail(LineOf(*format), "format", "must be a whole number from 1");
    if (*number > kRecipeFormat) {
      Fail(LineOf(*format), "format",
           std::to_string(*number) + " is newer than this zelt-dl reads (" + std::to_string(kRecipeFormat) +
               ")");
    }
    // The two checks above leave a number from 1 to kRecipeFormat, so the narrowing cannot change
    // it.
    recipe.format = static_cast<int>(*number);
    // The product is optional; without it the field stays empty.
    if (const toml::node* product = root.get("product")) {
      const auto text = TextOf(*product);
      if (!text) Fail(LineOf(*product), "product", "must be text");
      recipe.product = *text;
    }
    const toml::node* steps = root.get("step");
    // A single [step] table or a plain value is no array, so `list` is null while `steps` is not.
    // That tells a wrongly written key from an absent one, which is reported separately below.
    const toml::array* list = steps ? steps->as_array() : nullptr;
    if (steps != nullptr && (list == nullptr || !list->is_array_of_tables())) {
      Fail(LineOf(*steps), "step", "must be [[step]] tables");
    }
    if (list == nullptr || list->empty()) Fail(1, "step", "the recipe has no [[step]]");
    for (std::size_t i = 0; i < list->size(); ++i) {
      // Each element is known to be a table by now, so as_table cannot give null. Steps are
      // numbered from 1 in messages.
      recipe.steps.push_back(ParseStep(*list->get(i)->as_table(), static_cast<int>(i + 1)));
    }
    return recipe;
  }

 private:
  // Being noreturn, it lets callers use a pointer or an optional right after the check that fails
  // on it.
  [[noreturn]] void Fail(int line, const std::string& key, const std::string& problem) const {
    throw RecipeError(path_ + ":" + std::to_string(line) + ": " + key + ": " + problem);
  }
  // An empty `job` leaves out the brackets, for refusals raised before the job is known:
  // "bench.toml:4: step 1, job: missing (...)".
  [[noreturn]] void FailStep(int line, int number, const std::string& job, const std::string& key,
                             const std::string& problem) const {
    std::string where = "step " + std::to_string(number);
    if (!job.empty()) where += " (" + job + ")";
    throw RecipeError(path_ + ":" + std::to_string(line) + ": " + where + ", " + key + ": " + problem);
  }

  // Reads the keys of one [[step]] table for its job; every refusal names the step.
  class StepReader {
   public:
    // Holds references to the parser and the table, so it must not outlive the ParseStep call that
    // makes it.
    StepReader(const Parser& parser, const toml::table& table, int number, int line, std::string_view job)
        : parser_(parser), table_(table), number_(number), line_(line), job_(job) {}

    // Refuses a key the job does not take; `refused`: keys that have a reason of their own.
    void Only(const std::set<std::string>& takes,
              const std::map<std::string, std::string>& refused = {}) const {
      // toml++ keeps a table sorted by key, so of several unknown keys the first by name is
      // reported, not the first in the recipe.
      for (auto&& [key, node] : table_) {
        const std::string name = Unshielded(key.str());
        // `job` passes for every step, because ParseStep has already read it to choose the job.
        if (name == "job" || takes.count(name) > 0) continue;
        if (const auto reason = refused.find(name); reason != refused.end())
          FailAt(node, name, reason->second);
        // The set is sorted, so a table step's message reads "it takes file, sha256, slot",
        // whatever order the caller listed them in.
        std::string list;
        for (const std::string& option : takes) list += (list.empty() ? "" : ", ") + option;
        FailAt(node, name,
               "unknown key for " + job_ + (list.empty() ? " (it takes none)" : " (it takes " + list + ")"));
      }
    }

    // A key the job needs; its absence is told at the step's header.
    const toml::node& Needed(const std::string& key, const std::string& hint = {}) const {
      const toml::node* node = table_.get(key);
      if (node == nullptr) Fail(key, "missing" + (hint.empty() ? std::string() : " (" + hint + ")"));
      return *node;
    }

    // With no fallback the key is required. Only the type is checked here; the range is the
    // caller's to check, on the full 64-bit value.
    std::int64_t Integer(const std::string& key, std::optional<std::int64_t> fallback) const {
      const toml::node* node = table_.get(key);
      if (node == nullptr) {
        if (!fallback) Fail(key, "missing");
        return *fallback;
      }
      const auto value = node->value_exact<std::int64_t>();
      if (!value) FailAt(*node, key, "must be a whole number");
      return *value;
    }

    // The result counts from 0, so TB is stored as 1. A value that is not text gets the same
    // refusal, without a quoted value.
    int Slot() const {
      const toml::node& slot = Needed("slot", "TA to TZ");
      const auto text = TextOf(slot);
      const auto index = text ? ParseSlot(*text) : std::nullopt;
      if (!index) {
        FailAt(slot, "slot",
               "must be TA to TZ (or A to Z)" + (text ? ", not '" + *text + "'" : std::string()));
      }
      return *index;
    }

    // The step's file, read (at most `limit` bytes) and matched against its SHA-256.
    PinnedFile File(std::int64_t limit, const std::string& missing = "missing") const {
      // Both keys are checked in full before anything is read, so a missing or malformed pin is
      // reported without opening the file.
      const toml::node* file = table_.get("file");
      if (file == nullptr) Fail("file", missing);
      const auto name = TextOf(*file);
      if (!name || name->empty()) FailAt(*file, "file", "must be a file name");
      const toml::node* sha = table_.get("sha256");
      if (sha == nullptr) Fail("sha256", "missing: every file is pinned by its SHA-256");
      const auto pinned = TextOf(*sha);
      if (!pinned || !IsHexDigest(*pinned)) FailAt(*sha, "sha256", "must be 64 hex digits");

      PinnedFile result;
      result.line = LineOf(*file);
      // This resolved path is also the name the job later opens and the one RunRecipeSteps looks
      // the pinned bytes up by, so all of them must use this same string.
      result.path = parser_.Resolve(*name);
      // A pointer, because a reference could not be set inside the try block. It points into the
      // parser's map, whose entries stay in place when others are added.
      const ReadOnce* read = nullptr;
      try {
        read = &parser_.ReadPinned(result.path, limit);
      } catch (const FileReadError& error) {
        // Only FileReadError becomes a refusal of the `file` key; other exceptions pass through
        // unchanged.
        FailAt(*file, "file", error.what());
      }
      result.bytes = read->bytes;
      if (read->digest != Lower(*pinned)) {
        FailAt(*sha, "sha256",
               *name + " does not match: its SHA-256 is " + read->digest + ", the recipe pins " +
                   Lower(*pinned));
      }
      return result;
    }

    // A font step's font: a file the recipe pins, or an installed font's entry name.
    std::variant<FontFile, InstalledFont> FontSource() const {
      const toml::node* file = table_.get("file");
      const toml::node* font = table_.get("font");
      if (file != nullptr && font != nullptr) FailAt(*font, "font", "give either file or font, not both");
      // Also taken when both keys are absent: File then reports `file` as missing, with a hint
      // that shows both forms.
      if (font == nullptr) {
        return FontFile{File(kMaxDownloadFileSize, "missing (file = \"Body.ttf\" or font = \"entry name\")"),
                        {}};
      }
      const auto name = TextOf(*font);
      if (!name || name->empty()) FailAt(*font, "font", "must be an installed font's entry name");
      // Only lets `sha256` through for every font step, since the file form needs it, so the
      // installed form has to refuse it here.
      if (const toml::node* sha = table_.get("sha256")) {
        FailAt(*sha, "sha256", "an installed font is not pinned; name a .ttf file to pin it");
      }
      return InstalledFont{*name, LineOf(*font)};
    }

    // Refuses the step at the line of `key`, or of the step's header when it is absent.
    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const {
      const toml::node* node = table_.get(key);
      parser_.FailStep(node != nullptr ? LineOf(*node) : line_, number_, job_, key, problem);
    }
    // Takes the node itself, so a wrong text inside a `lines` list spread over several lines is
    // reported at its own line rather than at the key's.
    [[noreturn]] void FailAt(const toml::node& node, const std::string& key,
                             const std::string& problem) const {
      parser_.FailStep(LineOf(node), number_, job_, key, problem);
    }

   private:
    const Parser& parser_;
    const toml::table& table_;
    int number_;
    int line_;
    std::string job_;
  };

  // JobNamed supplies the job with its defaults, the visitor below fills that same object in
  // place, and it is then moved into the step.
  RecipeStep ParseStep(const toml::table& table, int number) {
    const int line = LineOf(table);
    const toml::node* jobKey = table.get("job");
    if (jobKey == nullptr) FailStep(line, number, "", "job", "missing (" + JobNameList() + ")");
    const auto name = TextOf(*jobKey);
    std::optional<RecipeJob> job = name ? JobNamed(*name) : std::nullopt;
    if (!job) {
      FailStep(LineOf(*jobKey), number, "", "job",
               "unknown job" + (name ? " '" + *name + "'" : "") + " (" + JobNameList() + ")");
    }
    // `job` was found, so `name` holds a text and can be dereferenced.
    const StepReader keys(*this, table, number, line, *name);
    // Each job takes its command's options, checked as its command checks them before a
    // port opens.
    std::visit(
        Overloaded{
            [&](FirmwareStep& step) {
              keys.Only({"file", "sha256", "chunk-size"});
              step.file = keys.File(kMaxDownloadFileSize);
              const std::int64_t size = keys.Integer("chunk-size", kDefaultFirmwareChunkSize);
              // Compared while still 64 bits wide: 4294967297 cast to int first would typically
              // become 1 and pass.
              if (size < 1 || size > kMaxChunkSize) {
                keys.Fail("chunk-size", "must be 1 to " + std::to_string(kMaxChunkSize) + " bytes");
              }
              step.chunkSize = static_cast<int>(size);
            },
            [&](DlFirmwareStep& step) {
              keys.Only({"file", "sha256"});
              step.file = keys.File(kDlFirmwareLimit);
              // The limit given to File counts only when the file is actually read. If an earlier
              // raw step named the same path, the bytes come from the map as read under that
              // step's limit, so the size is checked again.
              if (static_cast<std::int64_t>(step.file.bytes->size()) > kDlFirmwareLimit) {
                keys.Fail("file", step.file.path + " holds " + std::to_string(step.file.bytes->size()) +
                                      " bytes; a DL-mode image takes at most " +
                                      std::to_string(kDlFirmwareLimit));
              }
            },
            [&](FontStep& step) {
              keys.Only({"file", "font", "slot", "sha256"});
              step.source = keys.FontSource();
              step.slot = keys.Slot();
            },
            [&](TableStep& step) {
              keys.Only({"file", "slot", "sha256"});
              step.file = keys.File(kMaxDownloadFileSize);
              step.slot = keys.Slot();
              // The table's name comes from the file's path, not from a key of its own, so a name
              // the printer would refuse is reported at `file`.
              const std::string tableName = TableName(step.file.path);
              if (const auto problem = PrinterNameProblem("table name (the file's name)", tableName)) {
                keys.Fail("file", *problem);
              }
              if (tableName.size() > kMaxTableNameLength) {
                keys.Fail("file", "the table name '" + tableName + "' is longer than the printer's " +
                                      std::to_string(kMaxTableNameLength) + " characters");
              }
            },
            [&](RawStep& step) {
              keys.Only({"file", "sha256"});
              step.file = keys.File(kMaxDownloadFileSize);
            },
            [&](InitStep&) { keys.Only({}); },
            [&](ChangeModeStep&) { keys.Only({}); },
            [&](SendStep& step) {
              keys.Only({"lines"});
              const toml::node& node = keys.Needed("lines", "lines = [\"^default\"]");
              // A bare text such as lines = "^default" is not an array, gives null and is refused.
              const toml::array* lines = node.as_array();
              if (lines == nullptr || lines->empty()) {
                keys.FailAt(node, "lines", "must be a list of one or more texts");
              }
              for (const toml::node& entry : *lines) {
                const auto text = TextOf(entry);
                if (!text) keys.FailAt(entry, "lines", "must be a list of texts");
                step.lines.push_back(*text);
              }
            },
            [&](RadioStep& step) {
              keys.Only({"channel"},
                        {{"password",
                          "the password stays in the settings file ([radio] password), never in a recipe"}});
              // No fallback: a radio step without a channel is refused rather than given a
              // default.
              const std::int64_t channel = keys.Integer("channel", std::nullopt);
              if (channel != 0 && channel != 25 && channel != 49) {
                keys.Fail("channel", "must be 0, 25 or 49");
              }
              step.channel = static_cast<int>(channel);
            },
            [&](PauseStep& step) {
              keys.Only({"seconds"});
              const toml::node& node = keys.Needed("seconds");
              const auto seconds = node.value<double>();  // 2 and 2.5 alike
              // Written as a negated range so that TOML's nan is refused too: every comparison
              // with nan is false, and testing for below 0 or above the limit would let it
              // through.
              if (!seconds || !(*seconds >= 0 && *seconds <= kMaxPauseSeconds)) {
                keys.FailAt(node, "seconds",
                            "must be a number of seconds from 0 to " +
                                std::to_string(static_cast<int>(kMaxPauseSeconds)));
              }
              step.seconds = *seconds;
            },
        },
        *job);
    return RecipeStep{line, std::move(*job)};
  }

  struct ReadOnce {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string digest;
  };

  // The file at `path`, read and hashed once however many steps name it.
  const ReadOnce& ReadPinned(const std::string& path, std::int64_t limit) const {
    // Keyed by the path's exact text, so "a.bin" and "./a.bin" are read separately. `limit`
    // applies only to the first read, and a read that throws stores nothing. The reader must not
    // return null, as its result is hashed at once.
    auto known = read_.find(path);
    if (known == read_.end()) {
      const auto bytes = readFile_(path, limit);
      known = read_.emplace(path, ReadOnce{bytes, Sha256Hex(*bytes)}).first;
    }
    return known->second;
  }

  // With the recipe "recipes/bench.toml", the file "fw/app.bin" becomes "recipes/fw/app.bin". An
  // absolute path, or a recipe given without a folder, leaves the name as written.
  std::string Resolve(const std::string& file) const {
    if (folder_.empty() || FilePath(file).is_absolute()) return file;
    return folder_ + file;
  }

  std::string path_;
  std::string folder_;
  const RecipeFileReader& readFile_;
  // Mutable because StepReader reaches ReadPinned through a const Parser.
  mutable std::map<std::string, ReadOnce> read_;
};

}  // namespace

// The Parser and its map are gone on return; the steps keep the file bytes alive through their
// shared pointers.
Recipe ParseRecipe(std::string_view text, const std::string& recipePath, const RecipeFileReader& readFile) {
  return Parser(recipePath, readFile).Parse(text);
}

Recipe LoadRecipe(const std::string& recipePath, const std::function<bool()>& stopRequested) {
  std::vector<std::uint8_t> text;
  // Nothing is parsed yet, so these two refusals carry no line number.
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
        // Asked before the file is opened, because opening a pipe can wait forever. A link is
        // followed to its target. A path that does not exist, or cannot be queried, falls through
        // to LoadWholeFile.
        if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
          throw FileReadError("\"" + path +
                              "\" is not a regular file (a device, a pipe or a folder): a "
                              "recipe pins only regular files");
        }
        return std::make_shared<const std::vector<std::uint8_t>>(LoadWholeFile(path, limit, stopRequested));
      });
}

}  // namespace zelt::recipe
