/*
 * Sends short commands to the printer, either fixed or supplied by the caller. Each function only
 * builds the list of blocks and the options, then hands both to SendBlocks and returns its
 * JobResult unchanged.
 */
#include "transfer/direct_commands.h"

#include <chrono>

#include "transfer/job_steps.h"
#include "transfer/messages.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

constexpr auto kReadPause = 300ms;

}  // namespace

JobResult InitializePrinter(JobHost& host) {
  return SendBlocks(host, {"^default\r\n"}, {.openFailureText = kOpenPortFailed});
}

JobResult ChangeMode(JobHost& host) {
  return SendBlocks(host, {"~~INTERNALCOMMANDCA\r\n"}, {.openFailureText = kCantOpenPort});
}

// The line ending is added here, so callers pass bare lines; an empty string goes out as a lone CR
// LF.
JobResult SendLines(JobHost& host, const std::vector<std::string>& lines) {
  std::vector<std::string> blocks;
  blocks.reserve(lines.size());
  for (const std::string& line : lines) blocks.push_back(line + "\r\n");
  return SendBlocks(host, blocks, {.openFailureText = kOpenPortFailed});
}

JobResult SendReadSequence(JobHost& host, ReadSequence sequence,
                           const std::function<void(bool busy)>& setBusy) {
  const std::vector<std::string> blocks = sequence == ReadSequence::Start
                                              ? std::vector<std::string>{"\x10\x04\r", "rl\r"}
                                              : std::vector<std::string>{"\r"};
  // The pause is asked for after each block, the last one included: twice for Start, 600 ms in
  // all, and once for Stop.
  return SendBlocks(host, blocks,
                    {.openFailureText = kOpenPortFailed,
                     .timeoutHint = kOpenHintNone,
                     .pauseAfterEach = kReadPause,
                     .setBusy = setBusy});
}

}  // namespace zelt
