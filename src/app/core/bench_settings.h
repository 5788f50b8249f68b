#pragma once

#include <string>
#include <vector>

#include "app/core/bench_run.h"
#include "port/settings.h"

namespace zelt::app {

// The production line window's last choice, kept in the settings file's [line] section:
// the printers, the job, its file or recipe, slot, chunk size, bench or station, retries,
// the log folder and the dashboard's address. The dashboard's token is never written:
// the file is plain text, and the command line keeps tokens out of anything others may
// read too.

// The section as the file keeps it, "[line]" first.
std::string BenchSettingsSection(const BenchChoice& choice);

// The choice the settings' [line] section kept. A value that cannot be read leaves the
// default in its place and a problem naming the file, line and key.
struct KeptBenchChoice {
  BenchChoice choice;
  std::vector<std::string> problems;
};
KeptBenchChoice ReadKeptBenchChoice(const Settings& settings);

// A settings file's text with its [line] section replaced by `section` (at the end),
// every other line kept as it was.
std::string WithBenchSection(const std::string& text, const std::string& section);

// Writes the choice into the settings file at `path` (made, with its folder, when
// missing), the file's other sections kept; a symbolic link keeps pointing at the file
// it names. Returns why it could not, with the system's reason; empty when written.
std::string KeepBenchChoice(const std::string& path, const BenchChoice& choice);

}  // namespace zelt::app
