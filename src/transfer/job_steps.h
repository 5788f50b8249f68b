#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/tcom.h"
#include "transfer/job_host.h"
#include "transfer/job_result.h"
#include "transfer/transfer_host.h"

namespace zelt {

// The port did not open: the job's own message, with the system's reason.
JobResult ReportOpenFailure(JobHost& host, const TCom& com, const char* text);

// A write failed: closes the port and says "Write to port failed" with the reason.
JobResult ReportWriteFailure(JobHost& host, TCom& com);

// A write of a file job failed: as above, also hides the progress window, and the
// reason says how much of the file went out.
JobResult ReportFileWriteFailure(TransferHost& host, TCom& com, std::int64_t bodyBytesSent,
                                 std::int64_t bodySize);

// How a short command goes out.
struct BlockSending {
  const char* openFailureText;
  int timeoutHint = kOpenHintShort;
  std::chrono::milliseconds pauseAfterEach{0};
  // setBusy(true) once the port is open, setBusy(false) once it is closed again.
  std::function<void(bool busy)> setBusy{};
};

// Opens the selected port, writes each block in one write (each followed by the
// pause), closes. Stops at the first write that fails.
JobResult SendBlocks(JobHost& host, const std::vector<std::string>& blocks, const BlockSending& how);

}  // namespace zelt
