#pragma once

#include <string>
#include <vector>

namespace zelt::dashboard {

// `zelt-dl dashboard --benches FILE`: one bench's URL a line, as the bench printed it,
// with its ?token=; blank lines and text after # are skipped. The tokens stay out of the
// process list, which every user of the machine can read.
struct BenchesFileRead {
  std::vector<std::string> urls;
  std::string problem;  // the file cannot be read, or which line is no bench's URL and why
};
BenchesFileRead ReadBenchesFile(const std::string& path);

// The same from the file's text.
BenchesFileRead ParseBenchesText(const std::string& text);

}  // namespace zelt::dashboard
