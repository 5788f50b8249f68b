#pragma once

#include <functional>
#include <string>
#include <vector>

#include "transfer/job_host.h"
#include "transfer/job_result.h"

namespace zelt {

// "Initializing the Printer": "^default" CR LF in one write.
JobResult InitializePrinter(JobHost& host);

// "Change Mode": "~~INTERNALCOMMANDCA" CR LF in one write.
JobResult ChangeMode(JobHost& host);

// "SEND": each line followed by CR LF, one write per line.
JobResult SendLines(JobHost& host, const std::vector<std::string>& lines);

enum class ReadSequence {
  Start,  // "continue read": 10 04 0D, pause, 72 6C 0D, pause
  Stop,   // "Stop Read": 0D, pause
};

// "continue read" / "Stop Read". setBusy(true) runs once the port is open and
// setBusy(false) once it is closed again, so the button can be locked meanwhile.
JobResult SendReadSequence(JobHost& host, ReadSequence sequence,
                           const std::function<void(bool busy)>& setBusy = {});

}  // namespace zelt
