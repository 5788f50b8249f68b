#include "sim/posix/printer_run.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

namespace zelt::sim {
namespace {

// What waiting on the link brought.
enum class Wait { Bytes, Silence, Nothing, Stop, Failed };

// Waits for bytes on the link (unless `reading` is false), a stop signal, or
// `timeoutMs` of silence (-1: for ever).
Wait WaitForInput(const PrinterInput& input, bool reading, const StopSignals& stop, int timeoutMs) {
  pollfd fds[2] = {{stop.Fd(), POLLIN, 0}, {input.Fd(), POLLIN, 0}};
  const int ready = poll(fds, reading ? 2 : 1, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return Wait::Nothing;
    std::fprintf(stderr, "zelt-printer-sim: poll failed: %s\n", std::strerror(errno));
    return Wait::Failed;
  }
  if (stop.Raised() || fds[0].revents != 0) return Wait::Stop;
  if (ready == 0) return Wait::Silence;
  if (!reading || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return Wait::Nothing;
  return Wait::Bytes;
}

// The sooner of two waits in milliseconds, -1 standing for none.
int Sooner(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

PrinterRun::PrinterRun(const SimOptions& options, PrinterInput& input, StopSignals& stop,
                       const std::string& tag, std::optional<Fault> fault)
    : options_(options),
      input_(input),
      stop_(stop),
      tag_(tag),
      printer_(options, tag),
      faults_(fault),
      buffer_(printer_.SliceSize()),
      // A fraction of the line rate; without --baud, of a 115200 baud line.
      slowPacer_(fault && fault->kind == FaultKind::Slow
                     ? static_cast<long>((options.baud > 0 ? options.baud : 115200) * fault->fraction)
                     : 0) {}

PrinterRun::~PrinterRun() {
  if (record_ != nullptr) std::fclose(record_);
}

int PrinterRun::Run() {
  if (!OpenRecord()) return 1;
  std::fprintf(stderr, "zelt-printer-sim: listening on %s\n", input_.Where().c_str());
  std::fflush(stderr);
  if (faults_.Planned()) Tell("fault " + FaultText(*faults_.Planned()));
  while (!printer_.EnoughJobs()) {
    if (!FollowFault()) return 1;
    const bool reading = Reading();
    // A pause the printer makes itself never ends the job that is arriving.
    const bool ownPause = faults_.HoldingBackTheSender();
    const int timeout = Sooner(ownPause ? -1 : printer_.WaitMilliseconds(),
                               faults_.MillisecondsToEnd(FaultSchedule::Clock::now()));
    const Wait wait = WaitForInput(input_, reading, stop_, timeout);
    if (wait == Wait::Failed) return 1;
    if (wait == Wait::Stop) {
      // What reached the printer's buffers counts as received, read or not, also on
      // connections it had not taken yet.
      input_.HoldSender(true);
      do {
        if (!TakeWhatWaits()) return 1;
      } while (input_.TakeWaitingConnection());
      break;
    }
    if (wait == Wait::Silence && !ownPause && printer_.WaitMilliseconds() == 0) printer_.EndOfInput();
    if (wait == Wait::Bytes && !ReadOnce()) return 1;
  }
  // Stopped or done: a job still arriving is reported with what came.
  if (!printer_.EnoughJobs()) printer_.EndOfInput();
  return 0;
}

void PrinterRun::Tell(const std::string& text) const {
  const std::string prefix = tag_.empty() ? std::string() : tag_ + ": ";
  std::fprintf(stderr, "zelt-printer-sim: %s%s\n", prefix.c_str(), text.c_str());
  std::fflush(stderr);
}

bool PrinterRun::Reading() const {
  if (!input_.Present()) return false;
  if (faults_.Striking(FaultKind::StopReading)) return false;
  // A connection is taken, then never read.
  if (faults_.Striking(FaultKind::NeverRead)) return !input_.Connected();
  return true;
}

// Reads what came into the printer; false when reading failed.
bool PrinterRun::ReadOnce() {
  const ssize_t got = input_.Read(buffer_.data(), faults_.ReadLimit(buffer_.size()));
  if (got < 0) {
    std::fprintf(stderr, "zelt-printer-sim: reading the line failed: %s\n", std::strerror(errno));
    return false;
  }
  if (got == 0) return true;
  const auto count = static_cast<std::size_t>(got);
  if (!Took(count)) return false;
  if (faults_.Striking(FaultKind::Slow)) slowPacer_.Pace(count);
  return true;
}

bool PrinterRun::Took(std::size_t count) {
  if (record_ != nullptr &&
      (std::fwrite(buffer_.data(), 1, count, record_) != count || std::fflush(record_) != 0)) {
    Tell("cannot write " + recordPath_ + ": " + std::strerror(errno));
    return false;
  }
  printer_.Take({buffer_.data(), count});
  faults_.Received(count);
  return true;
}

// --record: with several links each has its file, PATH-<link's name>.
bool PrinterRun::OpenRecord() {
  if (options_.recordPath.empty()) return true;
  recordPath_ = options_.recordPath;
  if (!tag_.empty()) recordPath_ += "-" + std::filesystem::path(tag_).filename().string();
  record_ = std::fopen(recordPath_.c_str(), "wb");
  if (record_ == nullptr) Tell("cannot write " + recordPath_ + ": " + std::strerror(errno));
  return record_ != nullptr;
}

// Takes what is already on its way to the printer, and no more: a sender that keeps
// writing would keep it going. Then the sender's count of what went out is the count of
// what came when the link goes or the printer stops. A pseudo-terminal's sender is held
// by now, so all it has written is taken, also what the system still holds on the way
// in; a network sender cannot be held, so what has arrived when this starts is taken.
bool PrinterRun::TakeWhatWaits() {
  if (!input_.Present() || !input_.Connected()) return true;
  const bool heldSender = input_.CanHoldSender();
  int waiting = 0;
  if (!heldSender && ioctl(input_.Fd(), FIONREAD, &waiting) != 0) return true;
  // The system hands the held sender's bytes on in steps; a short quiet ends them.
  constexpr int kQuietMs = 20;
  while (heldSender || waiting > 0) {
    pollfd ready{input_.Fd(), POLLIN, 0};
    if (poll(&ready, 1, heldSender ? kQuietMs : 0) <= 0 || (ready.revents & POLLIN) == 0) return true;
    const std::size_t most =
        heldSender ? buffer_.size() : std::min(buffer_.size(), static_cast<std::size_t>(waiting));
    const ssize_t got = input_.Read(buffer_.data(), most);
    if (got < 0) return errno == EIO;  // the sender has closed its side
    if (got == 0) return true;
    if (!Took(static_cast<std::size_t>(got))) return false;
    waiting -= static_cast<int>(got);
  }
  return true;
}

// Makes the fault strike or end when its time has come; false on a failure. It is told
// once done, so whoever waits for the message finds the printer in its new state.
bool PrinterRun::FollowFault() {
  const FaultSchedule::Step step = faults_.Advance(FaultSchedule::Clock::now());
  if (step == FaultSchedule::Step::None) return true;
  const Fault& fault = *faults_.Planned();
  const bool strike = step == FaultSchedule::Step::Strike;
  try {
    if (!Strike(fault, strike)) return false;
  } catch (const std::exception& error) {
    Tell(error.what());
    return false;
  }
  if (!strike && FaultSchedule::HoldsBackTheSender(fault.kind)) printer_.PauseOver();
  Tell("fault " + FaultText(fault) + (strike ? " strikes after " : " is over after ") +
       std::to_string(faults_.BytesReceived()) + " bytes");
  return true;
}

// `strike` false: the fault ends.
bool PrinterRun::Strike(const Fault& fault, bool strike) {
  switch (fault.kind) {
    case FaultKind::CtsOff: input_.HoldSender(strike); break;
    case FaultKind::Vanish:
    case FaultKind::Refuse:
      if (!strike) {
        input_.Appear();
        break;
      }
      // The sender is held first, so nothing it writes after the last read is lost
      // unseen (a link only; a network sender's bytes may still come until the close).
      input_.HoldSender(true);
      if (!TakeWhatWaits()) return false;
      input_.Vanish();
      break;
    case FaultKind::Reset:
      if (!strike) break;
      if (!TakeWhatWaits()) return false;
      input_.ResetConnection();
      break;
    case FaultKind::NoClose: input_.KeepEndedConnections(strike); break;
    case FaultKind::StopReading:
    case FaultKind::NeverRead:
    case FaultKind::Slow: break;  // Reading() and ReadOnce() see to these
  }
  return true;
}

}  // namespace zelt::sim
