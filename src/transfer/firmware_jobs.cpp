/*
 * Sends firmware images to the printer in three ways: once, over and over, or as a DL-mode image.
 * Each job has the host choose a file, loads it before opening the port, and then writes carriage
 * returns and a header, the body through SendFileBody, the CRC register and a 128-byte trailer.
 * The first two jobs share SendFirmwareStream, while the DL job writes its own sequence in larger
 * blocks. A step that fails to write ends the job through ReportFileWriteFailure with the count of
 * body bytes sent so far.
 */
#include "transfer/firmware_jobs.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "port/tcom.h"
#include "transfer/checksums/crc16.h"
#include "transfer/file_loading.h"
#include "transfer/job_body_settings.h"
#include "transfer/job_steps.h"
#include "transfer/messages.h"
#include "transfer/send_file_body.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

// Byte i holds the value i, so the trailer runs from 0 to 127.
std::array<std::uint8_t, 128> Trailer() {
  std::array<std::uint8_t, 128> trailer{};
  for (int i = 0; i < 128; ++i) trailer[i] = static_cast<std::uint8_t>(i);
  return trailer;
}

// Writes of one job: each step is cut as the job cuts it, and the first failure
// stops the job.
class JobWriter {
 public:
  explicit JobWriter(TCom& com) : com_(com) {}

  // Once a write has failed, ok_ stays false and the short circuit keeps later calls from reaching
  // the port.
  bool Block(const void* data, std::size_t count) { return ok_ = ok_ && com_.Write(data, count); }
  bool Block(const std::string& text) { return Block(text.data(), text.size()); }
  bool EachByte(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < count && ok_; ++i) ok_ = com_.WriteByte(bytes[i]);
    return ok_;
  }
  bool EachByte(const std::string& text) { return EachByte(text.data(), text.size()); }

 private:
  TCom& com_;
  bool ok_ = true;
};

void ShowNewProgress(TransferHost& host, std::int64_t size) {
  host.ShowProgress();
  host.SetProgressColor(GaugeColor::Blue);
  host.SetProgressMax(size);
  host.SetProgress(0);
}

// Header, body, CRC and trailer of "Download Firmware" and of each "Continue" pass,
// every byte outside the body in a write of its own.
JobResult SendFirmwareStream(TransferHost& host, TCom& com, const std::vector<std::uint8_t>& body,
                             const SendFileBodySettings& settings, bool showCrc) {
  // The port must be open on entry. On Done it is still open and the progress window still shown;
  // the callers close the one and hide the other.
  const auto size = static_cast<std::int64_t>(body.size());
  JobWriter writer(com);
  if (!writer.EachByte(std::string(20, '\r')) || !writer.EachByte(FirmwareHeader(size)) ||
      !writer.EachByte(std::string(2, '\r'))) {
    return ReportFileWriteFailure(host, com, 0, size);
  }
  ShowNewProgress(host, size);
  // Only the body is handed over along with the start register, so the header and the trailer stay
  // out of the CRC.
  const SendFileBodyResult sent = SendFileBody(com, host, body, settings, kCrc16Start);
  if (!sent.written) return ReportFileWriteFailure(host, com, sent.bytesSent, size);

  // High byte first: a register of 0x12AB goes out as 12 AB.
  const std::uint8_t crcBytes[2] = {static_cast<std::uint8_t>(sent.crc >> 8),
                                    static_cast<std::uint8_t>(sent.crc & 0xFF)};
  // The body is out by now, so a failure from here on reports the full size as sent.
  if (!writer.EachByte(crcBytes, 2)) return ReportFileWriteFailure(host, com, size, size);
  host.SetJobCrc(sent.crc);
  if (showCrc) host.SetStatusLine(host.StatusText() + "  CRC=" + CrcText(sent.crc));
  const auto trailer = Trailer();
  if (!writer.EachByte(trailer.data(), trailer.size())) return ReportFileWriteFailure(host, com, size, size);
  return JobResult::Done;
}

}  // namespace

std::string FirmwareHeader(std::int64_t size) {
  return "~O\r\nKORVI_FW_MARK_STRING,\r\nD0," + std::to_string(size) + "\r\n";
}

std::string DlFirmwareHeader(std::int64_t size) {
  return "\r\n~~INTERNALCOMMANDU,UPDATADLMODE," + std::to_string(size) + "\r";
}

// An empty body leaves the register at its start value, 0xFFFF.
std::uint16_t FirmwareCrc(std::span<const std::uint8_t> body) { return Crc16Update(kCrc16Start, body); }

// 0x0A3F becomes "A3F" and 0 becomes "0"; the longest text, four digits and the terminator, fits
// the buffer.
std::string CrcText(std::uint16_t crc) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(crc));
  return text;
}

// std::stoi stops at the first character it cannot use, so the count it used must match the whole
// length: "12ab" uses 2 of 4 and is refused, as is "12 " with its trailing blank. Leading blanks
// and a sign are accepted, so "-5" returns -5, which DownloadFirmware then refuses by its range.
// Empty text and numbers too large for an int make stoi throw and end in the same
// invalid_argument.
int ParseChunkSize(const std::string& text) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) {
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  }
  return value;
}

JobResult DownloadFirmware(TransferHost& host, int chunkSize) {
  if (chunkSize < 1 || chunkSize > kMaxChunkSize) {
    host.ReportFailure("The chunk size must be 1 to " + std::to_string(kMaxChunkSize) + " bytes, not " +
                           std::to_string(chunkSize),
                       {});
    return JobResult::Refused;
  }
  const auto path = host.ChooseFile(kFirmwareFilter);
  if (!path) return JobResult::Cancelled;

  // The file is read before the port opens: a file that cannot be read never holds it.
  const auto file = host.LoadFile(*path, kMaxDownloadFileSize);
  const std::vector<std::uint8_t>& body = *file;
  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), kOpenHintShort)) {
    return ReportOpenFailure(host, com, kOpenPortFailed);
  }
  const SendFileBodySettings settings = FirmwareBodySettings(chunkSize);
  const JobResult result = SendFirmwareStream(host, com, body, settings, true);
  if (result != JobResult::Done) return result;
  const auto size = static_cast<std::int64_t>(body.size());
  // A failed Close counts as a failed write although the whole stream was written, so Done also
  // means that the port closed properly.
  if (!com.Close()) return ReportFileWriteFailure(host, com, size, size);
  host.HideProgress();
  return JobResult::Done;
}

JobResult DownloadFirmwareRepeatedly(TransferHost& host, const std::function<void(int pass)>& onPass,
                                     int* passesDone) {
  // Set before the first return, so a cancelled choice leaves 0 and not the caller's old value.
  if (passesDone) *passesDone = 0;
  const auto path = host.ChooseFile(kFirmwareFilter);
  if (!path) return JobResult::Cancelled;

  TCom com(host.Link());
  int completed = 0;
  for (int pass = 1;; ++pass) {
    if (onPass) onPass(pass);
    const auto file = host.LoadFile(*path, kMaxDownloadFileSize);
    const std::vector<std::uint8_t>& body = *file;
    // This is the only exit that reaches the verdict below the loop; a failed write or close
    // returns its own result at once.
    if (!com.Open(host.SelectedPortCode(), kOpenHintShort)) break;
    host.Pause(50ms);
    const JobResult result = SendFirmwareStream(host, com, body, kContinueBodySettings, false);
    if (result != JobResult::Done) return result;
    const auto size = static_cast<std::int64_t>(body.size());
    if (!com.Close()) return ReportFileWriteFailure(host, com, size, size);
    host.HideProgress();
    // Counted only after Close succeeded, so a pass that fails partway is left out.
    if (passesDone) *passesDone = ++completed;
    host.Pause(3000ms);
  }
  // The failure is reported even if the run then counts as Done. When the third open fails after
  // two whole passes, the result is Done, unless com gave up on clear-to-send; with no whole pass
  // it is OpenFailed.
  host.ReportFailure(kOpenPortFailed, com.LastErrorText());
  // The next printer being absent ends the run; one that is there but never ready fails it.
  return completed > 0 && !com.GaveUpOnClearToSend() ? JobResult::Done : JobResult::OpenFailed;
}

JobResult DownloadDlFirmware(TransferHost& host) {
  const auto path = host.ChooseFile(kDlFirmwareFilter);
  if (!path) return JobResult::Cancelled;

  // A regular file over the limit is refused from its size; a pipe or a device as soon
  // as more than the limit came.
  std::shared_ptr<const std::vector<std::uint8_t>> file;
  try {
    // Only the size limit becomes a refusal here; other load errors pass on to the caller.
    file = host.LoadFile(*path, kDlFirmwareLimit);
  } catch (const FileTooLargeError& error) {
    host.ReportFailure(kDlTooLarge, error.what());
    return JobResult::Refused;
  }
  const std::vector<std::uint8_t>& body = *file;
  const auto size = static_cast<std::int64_t>(body.size());
  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), kOpenHintShort)) {
    return ReportOpenFailure(host, com, kCantOpenPort);
  }
  // Unlike in SendFirmwareStream, the header, the CRC and the trailer each go out as one write.
  // The progress window appears after the first 5 carriage returns, and 20 more follow the pause,
  // ahead of the header.
  JobWriter writer(com);
  if (!writer.Block(std::string(5, '\r'))) return ReportFileWriteFailure(host, com, 0, size);
  ShowNewProgress(host, size);
  host.Pause(50ms);
  if (!writer.Block(std::string(20, '\r')) || !writer.Block(DlFirmwareHeader(size))) {
    return ReportFileWriteFailure(host, com, 0, size);
  }
  const SendFileBodyResult sent = SendFileBody(com, host, body, kDlFirmwareBodySettings, kCrc16Start);
  if (!sent.written) return ReportFileWriteFailure(host, com, sent.bytesSent, size);
  const std::uint8_t crcBytes[2] = {static_cast<std::uint8_t>(sent.crc >> 8),
                                    static_cast<std::uint8_t>(sent.crc & 0xFF)};
  const auto trailer = Trailer();
  if (!writer.Block(crcBytes, 2) || !writer.Block(trailer.data(), trailer.size())) {
    return ReportFileWriteFailure(host, com, size, size);
  }
  // Recorded once the CRC and the trailer are both out, whereas SendFirmwareStream records it
  // before the trailer.
  host.SetJobCrc(sent.crc);
  if (!com.Close()) return ReportFileWriteFailure(host, com, size, size);
  host.StartCountdown();
  return JobResult::Done;
}

}  // namespace zelt
