/*
 * Ties the main window's button names to the jobs they start, and works out the changing captions
 * of Button5 and Button13. JobOfButton searches the static table that ButtonJobs hands out, so the
 * names there must match the control table's exactly.
 */
#include "app/core/button_jobs.h"

#include <algorithm>

namespace zelt::app {

const std::vector<ButtonJob>& ButtonJobs() {
  static const std::vector<ButtonJob> jobs = {
      {"Button1", WindowJob::Firmware, true},
      {"Button2", WindowJob::DlFirmware, true},
      {"Button3", WindowJob::TrueTypeFont, true},
      {"Button4", WindowJob::FontTable, true},
      {"Button5", WindowJob::RepeatedFirmware, true},
      {"Button6", WindowJob::CrcTest, false},
      {"Button7", WindowJob::Nothing, false},
      {"Button8", WindowJob::ChangeMode, true},
      {"Button9", WindowJob::RawFile, true},
      {"Button10", WindowJob::RadioChannel00, true},
      {"Button11", WindowJob::RadioChannel25, true},
      {"Button12", WindowJob::RadioChannel49, true},
      {"Button13", WindowJob::ReadSequence, true},
      {"SendButton", WindowJob::SendLines, true},
      {"Button14", WindowJob::InitializePrinter, true},
  };
  return jobs;
}

std::optional<ButtonJob> JobOfButton(std::string_view button) {
  const auto& jobs = ButtonJobs();
  const auto found =
      std::find_if(jobs.begin(), jobs.end(), [button](const ButtonJob& job) { return job.button == button; });
  if (found == jobs.end()) return std::nullopt;
  return *found;
}

// The number shown is one above the argument: pass 0 gives "Continue 1".
std::string ContinueCaption(int pass) { return "Continue " + std::to_string(pass + 1); }

// The caption itself holds the toggle's state: only an exact "Stop Read" means stop, and any other
// text means start.
bool ReadButtonStops(std::string_view caption) { return caption == kStopReadCaption; }

std::string_view ReadButtonCaptionAfter(bool stopped) {
  return stopped ? kContinueReadCaption : kStopReadCaption;
}

}  // namespace zelt::app
