// libFuzzer entry for the virtual printer's decoder. The first input byte picks how
// the rest is cut into slices; the reports must not depend on the cut.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/report_format.h"
#include "sim/stream_decoder.h"

namespace {

std::vector<std::string> Decode(std::span<const std::uint8_t> input, unsigned cut) {
  std::vector<std::string> lines;
  std::uint64_t bodyBytes = 0;
  zelt::sim::StreamDecoder decoder(
      [&](const zelt::sim::JobReport& report) {
        if (report.number != lines.size() + 1) std::abort();  // numbered in order, none lost
        lines.push_back(zelt::sim::FormatJson(report) + "\n" + zelt::sim::FormatHuman(report));
      },
      [&](std::uint64_t, zelt::sim::JobKind, std::span<const std::uint8_t> bytes) {
        bodyBytes += bytes.size();
      });
  std::size_t at = 0;
  std::size_t step = 0;
  while (at < input.size()) {
    std::size_t n = cut == 0 ? input.size() : 1 + (step++ * 7 + cut) % (cut + 1);
    if (n > input.size() - at) n = input.size() - at;
    decoder.Feed(input.subspan(at, n));
    at += n;
  }
  decoder.EndOfInput();
  decoder.EndOfInput();  // a second silence reports nothing more
  if (decoder.JobsReported() != lines.size() || !decoder.BetweenJobs()) std::abort();
  if (bodyBytes > input.size()) std::abort();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned cut = data[0] % 16;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const std::vector<std::string> whole = Decode(input, 0);
  if (cut != 0 && Decode(input, cut) != whole) {
    std::fprintf(stderr, "reports differ when the input is cut into slices\n");
    std::abort();
  }
  for (const std::string& line : whole) {
    const std::string json = line.substr(0, line.find('\n'));
    for (const char c : json) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();  // JSON lines stay one line
    }
    // Whatever bytes came, the report reads back as JSON: valid UTF-8, nothing cut.
    if (!nlohmann::json::accept(json)) std::abort();
  }
  return 0;
}
