#include "direct_commands.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "messages.h"
#include "tcom.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

constexpr auto kReadPause = 300ms;

JobResult SendBlocks(JobHost& host, const char* openFailureText,
                     std::initializer_list<std::string_view> blocks) {
  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), 100)) {
    host.ReportFailure(openFailureText, com.LastErrorText());
    return JobResult::OpenFailed;
  }
  for (std::string_view block : blocks) {
    if (!com.Write(block.data(), block.size())) {
      const std::string reason = com.LastErrorText();
      com.Close();
      host.ReportFailure(kWriteToPortFailed, reason);
      return JobResult::WriteFailed;
    }
  }
  com.Close();
  return JobResult::Done;
}

}  // namespace

JobResult InitializePrinter(JobHost& host) {
  return SendBlocks(host, kOpenPortFailed, {"^default\r\n"});
}

JobResult ChangeMode(JobHost& host) {
  return SendBlocks(host, kCantOpenPort, {"~~INTERNALCOMMANDCA\r\n"});
}

JobResult SendLines(JobHost& host, const std::vector<std::string>& lines) {
  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), 100)) {
    host.ReportFailure(kOpenPortFailed, com.LastErrorText());
    return JobResult::OpenFailed;
  }
  for (const std::string& line : lines) {
    const std::string block = line + "\r\n";
    if (!com.Write(block.data(), block.size())) {
      const std::string reason = com.LastErrorText();
      com.Close();
      host.ReportFailure(kWriteToPortFailed, reason);
      return JobResult::WriteFailed;
    }
  }
  com.Close();
  return JobResult::Done;
}

JobResult SendReadSequence(JobHost& host, ReadSequence sequence,
                           const std::function<void(bool busy)>& setBusy) {
  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), 0)) {
    host.ReportFailure(kOpenPortFailed, com.LastErrorText());
    return JobResult::OpenFailed;
  }
  if (setBusy) setBusy(true);

  static constexpr std::uint8_t kStart1[] = {0x10, 0x04, 0x0D};
  static constexpr std::uint8_t kStart2[] = {0x72, 0x6C, 0x0D};
  static constexpr std::uint8_t kStop[] = {0x0D};

  bool written = true;
  if (sequence == ReadSequence::Start) {
    written = com.Write(kStart1, sizeof kStart1);
    if (written) {
      host.Pause(kReadPause);
      written = com.Write(kStart2, sizeof kStart2);
    }
  } else {
    written = com.Write(kStop, sizeof kStop);
  }
  if (written) host.Pause(kReadPause);

  const std::string reason = written ? std::string() : com.LastErrorText();
  com.Close();
  if (setBusy) setBusy(false);
  if (!written) {
    host.ReportFailure(kWriteToPortFailed, reason);
    return JobResult::WriteFailed;
  }
  return JobResult::Done;
}

}  // namespace zelt
