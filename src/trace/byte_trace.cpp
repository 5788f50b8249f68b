/*
 * Writes what happened on a link as timed lines of one file: the event methods word their text and
 * pass it to Event, which adds the time and holds the mutex while it writes and flushes. A failed
 * write or flush does not throw; NoteError keeps the first errno and later lines are still tried.
 * Failure flushes what is buffered and tells whether anything was lost, so it belongs after the
 * last event.
 */
#include "trace/byte_trace.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "trace/trace_format.h"
#include "trace/trace_targets.h"
#include "util/private_file.h"

namespace zelt::trace {
namespace {

// Writes come many a second: the file is flushed at most this often for them, at once
// for everything else, so a trace of a run that was killed still ends close to the end.
constexpr auto kWriteFlushInterval = std::chrono::milliseconds(250);

// TraceTime's 12 characters and the two spaces after it, so that dumped bytes line up under the
// event's text.
const std::string kBytesIndent(14, ' ');

// Values without a name are shown as numbers: parity 3 reads "parity 3".
std::string LineText(const LineSettings& settings) {
  static constexpr const char* kParity[] = {"no parity", "odd parity", "even parity"};
  static constexpr const char* kStopBits[] = {"1 stop bit", "1.5 stop bits", "2 stop bits"};
  return std::to_string(settings.BaudRate) + " baud, " + std::to_string(settings.ByteSize) + " data bits, " +
         (settings.Parity < 3 ? kParity[settings.Parity] : "parity " + std::to_string(settings.Parity)) +
         ", " +
         (settings.StopBits < 3 ? kStopBits[settings.StopBits]
                                : "stop bits " + std::to_string(settings.StopBits));
}

std::string Failed(const std::string& reason) { return reason.empty() ? " failed" : " failed: " + reason; }

}  // namespace

ByteTrace::ByteTrace(const std::string& path, Clock& clock, Clock::TimePoint start, bool full)
    : path_(path),
      clock_(clock),
      full_(full),
      start_(start),
      lastFlush_(start),
      file_(nullptr, &std::fclose) {
  // Opening empties the file, so what it holds has to be checked before.
  if (const std::string problem = TraceOverwriteProblem(path); !problem.empty()) {
    throw std::runtime_error(problem);
  }
  std::string why;
  file_.reset(OpenPrivateFile(path, false, why));
  if (!file_) throw std::runtime_error("Cannot write the trace \"" + path + "\": " + why);
}

void ByteTrace::NoteError() {
  // A stdio call may fail without setting errno; callers clear it first, so 0 means no reason was
  // given and EIO stands in, keeping error_ non-zero.
  if (error_ == 0) error_ = errno ? errno : EIO;
}

void ByteTrace::Event(const std::string& text, bool flushNow) {
  const Clock::TimePoint now = clock_.Now();
  const std::string line =
      TraceTime(std::chrono::duration<double>(now - start_).count()) + "  " + text + '\n';
  std::lock_guard lock(mutex_);
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) NoteError();
  // A successful write 100 ms after the last flush stays buffered; one at 250 ms or later flushes
  // both.
  if (flushNow || now - lastFlush_ >= kWriteFlushInterval) {
    errno = 0;
    if (std::fflush(file_.get()) != 0) NoteError();
    lastFlush_ = now;
  }
}

void ByteTrace::Note(const std::string& text) { Event(text); }

void ByteTrace::Opened(const std::string& device, bool opened, const std::string& reason) {
  Event("open " + device + (opened ? "" : Failed(reason)));
}

void ByteTrace::Closed(bool acknowledged, const std::string& reason) {
  Event(acknowledged ? "close" : "close: not every byte was acknowledged" + Failed(reason));
}

void ByteTrace::LineSet(const LineSettings& settings, bool set, const std::string& reason) {
  Event("line " + LineText(settings) + (set ? "" : Failed(reason)));
}

void ByteTrace::ClearToSend(bool on) { Event(on ? "clear-to-send on" : "clear-to-send off: waiting"); }

void ByteTrace::Wrote(const std::uint8_t* data, std::size_t count, std::size_t accepted, bool written,
                      const std::string& reason) {
  std::string text = "write " + std::to_string(accepted) + (accepted == 1 ? " byte" : " bytes");
  if (!written) text += " of " + std::to_string(count) + Failed(reason);
  text += '\n';
  // What went out; of a failed write only the part the device took.
  text += TraceBytes(data, accepted, full_, kBytesIndent, SecretBytes(data, accepted));
  // Event adds the line end itself. With nothing accepted the dump is empty, and this takes off
  // the newline added above.
  text.pop_back();
  Event(text, !written);
}

void ByteTrace::Message(const std::string& text) { Event("message: " + text); }

void ByteTrace::End(const std::string& outcome) { Event("end: " + outcome); }

std::optional<std::string> ByteTrace::Failure() {
  std::lock_guard lock(mutex_);
  // What is still buffered must reach the file before the trace can be called whole.
  errno = 0;
  if (std::fflush(file_.get()) != 0) NoteError();
  if (error_ == 0) return std::nullopt;
  return "Cannot write the trace \"" + path_ + "\": lines are missing: " + std::strerror(error_);
}

}  // namespace zelt::trace
