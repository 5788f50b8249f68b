#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/job_report.h"

namespace zelt::sim {

// "ok", "incomplete" or "failed".
const char* StatusWord(const JobReport& report);

// The register as the sender shows it: upper-case hexadecimal without leading zeros.
std::string CrcText(std::uint16_t crc);

// What the running printer knows about a job beyond the decoded bytes.
struct ReportExtras {
  std::string savedPath;           // where --save kept the body
  std::string saveError;           // why --save could not keep it
  std::optional<double> seconds;   // from the job's first read to its report
  std::optional<double> lineIdle;  // of those, the time the paced line waited for the sender
  std::string link;                // the link's path when the printer has several; leads the line
};

// One line for a person, without a line break.
std::string FormatHuman(const JobReport& report, const ReportExtras& extras = {});

// One JSON object, without a line break. The password of a radio preset never appears.
std::string FormatJson(const JobReport& report, const ReportExtras& extras = {});

}  // namespace zelt::sim
