#include "app/core/bench_settings.h"

#include "app/core/bench_setup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "dashboard/dashboard_access.h"
#include "util/ascii_case.h"
#include "util/decimal_seconds.h"
#include "util/file_path.h"
#include "util/private_file.h"
#include "util/quoted_text.h"

namespace zelt::app {
namespace {

constexpr const char* kSection = "line";

// The jobs by the names the section (and `zelt-dl`) gives them.
std::optional<WindowJob> JobNamed(const std::string& name) {
  for (const WindowJob job : BenchJobs()) {
    BenchChoice probe;
    probe.job = job;
    if (BenchCommandName(probe) == name) return job;
  }
  return std::nullopt;
}

std::optional<int> ParseInt(const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// "TA" to "TZ", as `zelt-dl --slot` and the main window's list name them.
std::optional<int> ParseSlot(const std::string& text) {
  if (text.size() != 2 || text[0] != 'T' || text[1] < 'A' || text[1] > 'Z') return std::nullopt;
  return text[1] - 'A';
}

std::string Trim(const std::string& text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  const auto end =
      std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
  return {begin, end};
}

// The section name of a "[name]" line (comments and spaces around allowed), lower case;
// nothing for any other line.
std::optional<std::string> SectionOf(const std::string& line) {
  std::string text = Trim(line);
  const auto comment = text.find_first_of(";#");
  if (comment != std::string::npos) text = Trim(text.substr(0, comment));
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  return LowerCase(Trim(text.substr(1, text.size() - 2)));
}

class SectionReader {
 public:
  explicit SectionReader(const Settings& settings) : settings_(settings) {}

  KeptBenchChoice Read() {
    // Each printer on its own line of the file, so a problem names that line.
    std::string printers;
    int linesTaken = 0;
    for (const SettingsLine& line : settings_.productionLine) {
      line_ = &line;
      if (line.key == "printer") {
        printers.append(static_cast<std::size_t>(std::max(0, line.line - 1 - linesTaken)), '\n');
        printers += line.value + "\n";
        linesTaken = line.line;
      } else {
        Set(line.key, line.value);
      }
    }
    if (!printers.empty()) {
      try {
        kept_.choice.printers = ParsePrintersText(printers, Source());
      } catch (const PrinterListError& error) {
        kept_.problems.push_back(error.what());
      }
    }
    return std::move(kept_);
  }

 private:
  std::string Source() const {
    return settings_.sourcePath.empty() ? std::string("the settings file") : settings_.sourcePath;
  }

  void Refuse(const std::string& expected) {
    kept_.problems.push_back(Source() + ":" + std::to_string(line_->line) + ": [line] " + line_->key +
                             ": expected " + expected);
  }

  void Set(const std::string& key, const std::string& value) {
    BenchChoice& choice = kept_.choice;
    if (key == "job") {
      if (const auto job = JobNamed(value)) choice.job = *job;
      else Refuse("firmware, dl-firmware, font, table, raw, init or change-mode");
    } else if (key == "use_recipe") {
      if (value == "yes" || value == "no") choice.runsRecipe = value == "yes";
      else Refuse("yes or no");
    } else if (key == "file") {
      choice.file = value;
    } else if (key == "recipe") {
      choice.recipe = value;
    } else if (key == "slot") {
      if (const auto slot = ParseSlot(value)) choice.slot = *slot;
      else Refuse("a slot from TA to TZ");
    } else if (key == "chunk_size") {
      if (const auto size = ParseInt(value, 1, 1 << 30)) choice.chunkSize = *size;
      else Refuse("a positive number of bytes");
    } else if (key == "mode") {
      if (value == "bench" || value == "station") choice.station = value == "station";
      else Refuse("bench or station");
    } else if (key == "retries") {
      if (const auto retries = ParseInt(value, 0, recipe::kMaxRetries)) choice.retries.retries = *retries;
      else Refuse("a number from 0 to " + std::to_string(recipe::kMaxRetries));
    } else if (key == "retry_delay") {
      if (const auto delay = ParseDecimalSeconds(value, recipe::kMaxRetryDelaySeconds)) {
        choice.retries.delaySeconds = *delay;
      } else {
        Refuse("a number of seconds from 0 to 60");
      }
    } else if (key == "log_dir") {
      choice.logDir = value;
    } else if (key == "dashboard") {
      if (value == "yes" || value == "no") choice.dashboard.serve = value == "yes";
      else Refuse("yes or no");
    } else if (key == "dashboard_address") {
      if (dashboard::ParseDashboardAddress(value).address) choice.dashboard.address = value;
      else Refuse("[HOST:]PORT");
    }
    // Other keys are a later version's: left for it.
  }

  const Settings& settings_;
  const SettingsLine* line_ = nullptr;
  KeptBenchChoice kept_;
};

}  // namespace

std::string BenchSettingsSection(const BenchChoice& choice) {
  std::ostringstream out;
  const auto put = [&out](const char* key, const std::string& value) {
    if (!value.empty()) out << key << " = " << SettingsValueText(value) << "\n";
  };
  out << "[" << kSection << "]\n";
  // A printers file's line, its words quoted where they need it: as it is, not quoted again.
  for (const PrinterSpec& printer : choice.printers) out << "printer = " << PrintersFileLine(printer) << "\n";
  // The main window's job and the recipe are both kept: the operator may go back to either.
  BenchChoice windowJob = choice;
  windowJob.runsRecipe = false;
  put("job", BenchCommandName(windowJob));
  put("file", choice.file);
  put("use_recipe", choice.runsRecipe ? "yes" : "no");
  put("recipe", choice.recipe);
  put("slot", std::string("T") + static_cast<char>('A' + std::clamp(choice.slot, 0, 25)));
  put("chunk_size", std::to_string(choice.chunkSize));
  put("mode", choice.station ? "station" : "bench");
  // Retries the window could not read (a field left empty, a delay that is no number) are
  // not kept: the next window starts from the default instead of a problem.
  if (choice.retries.retries >= 0 && choice.retries.retries <= recipe::kMaxRetries) {
    put("retries", std::to_string(choice.retries.retries));
  }
  if (choice.retries.delaySeconds >= 0 && choice.retries.delaySeconds <= recipe::kMaxRetryDelaySeconds) {
    std::ostringstream delay;
    delay << choice.retries.delaySeconds;
    put("retry_delay", delay.str());
  }
  put("log_dir", choice.logDir);
  put("dashboard", choice.dashboard.serve ? "yes" : "no");
  put("dashboard_address", choice.dashboard.address);
  return out.str();
}

KeptBenchChoice ReadKeptBenchChoice(const Settings& settings) { return SectionReader(settings).Read(); }

std::string WithBenchSection(const std::string& text, const std::string& section) {
  std::istringstream lines(text);
  std::string kept;
  std::string line;
  bool inSection = false;
  while (std::getline(lines, line)) {
    if (const auto name = SectionOf(line)) inSection = *name == kSection;
    if (!inSection) kept += line + "\n";
  }
  // One blank line before the section, however the file ended.
  while (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\n\n") == 0) kept.pop_back();
  if (!kept.empty()) kept += "\n";
  return kept + section;
}

std::string KeepBenchChoice(const std::string& path, const BenchChoice& choice) {
  std::error_code error;
  std::filesystem::path file = FilePath(path);
  // A link (a settings file kept with the user's other dotfiles) stays a link.
  if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::symlink) {
    file = std::filesystem::weakly_canonical(file, error);
    if (error) return "Cannot keep the settings in \"" + path + "\": " + error.message();
  }
  std::string text;
  if (std::filesystem::exists(file, error)) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    if (!in) return "Cannot read the settings file \"" + path + "\" to keep the settings in it";
    text = read.str();
  }
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) return "Cannot make the folder of \"" + path + "\": " + error.message();

  // Written whole beside it, then put in its place: a crash leaves the old file.
  const std::string written = PathText(file) + ".new";
  {
    PrivateFile out(written, false);
    out << WithBenchSection(text, BenchSettingsSection(choice));
    out.Flush();
    if (!out.Good()) {
      const std::string why = out.OpenProblem().empty() ? std::string("a write failed") : out.OpenProblem();
      std::filesystem::remove(FilePath(written), error);
      return "Cannot write \"" + written + "\": " + why;
    }
  }
  std::filesystem::rename(FilePath(written), file, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(FilePath(written), ignored);
    return "Cannot replace the settings file \"" + path + "\": " + error.message();
  }
  return {};
}

}  // namespace zelt::app
