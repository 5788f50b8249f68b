#include "transfer/job_steps.h"

#include <algorithm>

#include "transfer/messages.h"
#include "util/line_breaks.h"

namespace zelt {

JobResult ReportOpenFailure(JobHost& host, const TCom& com, const char* text) {
  host.ReportFailure(text, com.LastErrorText());
  return JobResult::OpenFailed;
}

JobResult ReportWriteFailure(JobHost& host, TCom& com) {
  const std::string reason = WithoutTrailingLineBreaks(com.LastErrorText());
  com.Close();
  host.ReportFailure(kWriteToPortFailed, reason);
  return JobResult::WriteFailed;
}

JobResult ReportFileWriteFailure(TransferHost& host, TCom& com, std::int64_t bodyBytesSent,
                                 std::int64_t bodySize) {
  // What a network printer never acknowledged did not reach it, however much the
  // system took; the bytes it lacks are the last ones.
  if (const auto unacknowledged = static_cast<std::int64_t>(com.Unacknowledged()); unacknowledged > 0) {
    bodyBytesSent -= std::min(bodyBytesSent, unacknowledged);
    host.SetProgress(bodyBytesSent);
  }
  const std::string reason = WithoutTrailingLineBreaks(com.LastErrorText()) + " (" +
                             std::to_string(bodyBytesSent) + " of " + std::to_string(bodySize) +
                             " bytes of the file went out)";
  com.Close();
  host.HideProgress();
  host.ReportFailure(kWriteToPortFailed, reason);
  return JobResult::WriteFailed;
}

JobResult SendBlocks(JobHost& host, const std::vector<std::string>& blocks, const BlockSending& how) {
  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), how.timeoutHint)) {
    return ReportOpenFailure(host, com, how.openFailureText);
  }
  if (how.setBusy) how.setBusy(true);
  JobResult result = JobResult::Done;
  for (const std::string& block : blocks) {
    if (!com.Write(block.data(), block.size())) {
      result = ReportWriteFailure(host, com);
      break;
    }
    if (how.pauseAfterEach.count() > 0) host.Pause(how.pauseAfterEach);
  }
  if (result == JobResult::Done && !com.Close()) result = ReportWriteFailure(host, com);
  com.Close();
  if (how.setBusy) how.setBusy(false);
  return result;
}

}  // namespace zelt
