/*
 * Reads a list of bench URLs from a text file and gives up at the first line that is not one.
 * ReadBenchesFile loads the whole file and passes its text to ParseBenchesText, which cuts, trims
 * and checks it line by line. A non-empty `problem` means failure, and the file's path is put in
 * front of it.
 */
#include "dashboard/benches_file.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "dashboard/station_url.h"
#include "util/file_path.h"

namespace zelt::dashboard {
namespace {

std::string Trimmed(const std::string& text) {
  // The file is opened in binary mode, so a CRLF line still ends in \r here.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

BenchesFileRead ParseBenchesText(const std::string& text) {
  BenchesFileRead read;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // A URL holds no #: the bench's page is its address alone.
    const std::string url = Trimmed(line.substr(0, line.find('#')));
    // Skipped lines count too: `continue` still runs ++number.
    if (url.empty()) continue;
    if (const StationUrlParse parsed = ParseStationUrl(url); !parsed.station) {
      // The line itself is not repeated: it may hold a token.
      return {{}, "line " + std::to_string(number) + ": " + parsed.problem};
    }
    read.urls.push_back(url);
  }
  if (read.urls.empty()) read.problem = "names no bench";
  return read;
}

BenchesFileRead ReadBenchesFile(const std::string& path) {
  std::ifstream file(FilePath(path), std::ios::binary);
  if (!file) return {{}, "cannot read \"" + path + "\""};
  BenchesFileRead read =
      ParseBenchesText({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
  if (!read.problem.empty()) read.problem = "\"" + path + "\" " + read.problem;
  return read;
}

}  // namespace zelt::dashboard
