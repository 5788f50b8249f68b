/*
 * Sends TrueType fonts, font code tables and raw files to the printer. Slots and names are checked
 * and the file is loaded before the port opens, so a refused job writes nothing to the printer.
 * The two font jobs open the port, pause, and write a header byte by byte; the raw file job opens
 * it without writing a header. All three then pass the same TCom to SendBodyAfterReopen, which
 * opens the port again, sends the body with the settings of that job and closes the port.
 */
#include "transfer/font_jobs.h"

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "port/tcom.h"
#include "transfer/file_loading.h"
#include "transfer/job_body_settings.h"
#include "transfer/job_steps.h"
#include "transfer/messages.h"
#include "transfer/printer_name.h"
#include "transfer/send_file_body.h"
#include "util/file_path.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

constexpr auto kHeaderPause = 50ms;
constexpr std::int64_t kGaugeMaxAfterFont = 128;

JobResult Refuse(TransferHost& host, const std::string& text) {
  host.ReportFailure(text, {});
  return JobResult::Refused;
}

// No selection is a valid choice, so -1 to 25 pass and, for example, 26 gives the refusal text.
std::optional<std::string> SlotProblem(int slotIndex) {
  if (slotIndex >= kNoSlot && slotIndex < kSlotCount) return std::nullopt;
  return "The slot must be TA to TZ, not index " + std::to_string(slotIndex);
}

std::string FontHeaderTooLong(std::size_t length) {
  return "The font entry name is too long for the printer: its font header would take " +
         std::to_string(length) + " characters, and the printer takes at most " +
         std::to_string(kMaxFontHeaderLength);
}

bool WriteEachByte(TCom& com, const std::string& text) {
  for (const char c : text) {
    if (!com.WriteByte(static_cast<std::uint8_t>(c))) return false;
  }
  return true;
}

// After the header (if any): the second open, the progress window and the body.
// `beforeBodyMessage` is shown once the port is open again, before the progress window.
JobResult SendBodyAfterReopen(TransferHost& host, TCom& com, const std::vector<std::uint8_t>& body,
                              const SendFileBodySettings& settings, std::optional<std::int64_t> gaugeMaxAfter,
                              const char* beforeBodyMessage = nullptr) {
  // The callers have opened com once already. For the font jobs the header is out by now, so an
  // open failure reported here does not mean that the printer received nothing.
  if (!com.Open(host.SelectedPortCode(), kOpenHintNone)) return ReportOpenFailure(host, com, kOpenPortFailed);
  if (beforeBodyMessage) host.ShowMessage(beforeBodyMessage);

  const auto size = static_cast<std::int64_t>(body.size());
  host.ShowProgress();
  host.SetProgressMax(size);
  // The register starts at 0 and the resulting CRC is not read, because these jobs append none.
  const SendFileBodyResult sent = SendFileBody(com, host, body, settings, 0);
  // Applied before the check of the result, so the gauge's maximum changes after a failed body
  // too.
  if (gaugeMaxAfter) host.SetProgressMax(*gaugeMaxAfter);
  if (!sent.written) return ReportFileWriteFailure(host, com, sent.bytesSent, size);
  if (!com.Close()) return ReportFileWriteFailure(host, com, size, size);
  host.HideProgress();
  return JobResult::Done;
}

// A size that cannot be had gives nullopt, which makes the caller skip its early check and not
// fail the job.
std::optional<std::int64_t> SizeOnDisk(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(FilePath(path), error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

}  // namespace

// Meant for -1 to 25, which the jobs ensure through SlotProblem: 65 - 1 is 64, the at sign, and 65
// + 25 is 90, 'Z'.
char SlotLetter(int slotIndex) { return static_cast<char>(static_cast<unsigned char>(65 + slotIndex)); }

std::optional<int> ParseSlot(const std::string& text) {
  std::string letter = text;
  // The T is dropped only from two-character text: "tc" becomes "c", slot 2, while "T" alone stays
  // a letter and gives slot 19.
  if (letter.size() == 2 && (letter[0] == 'T' || letter[0] == 't')) letter.erase(0, 1);
  if (letter.size() != 1) return std::nullopt;
  const char c = letter[0];
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return std::nullopt;
}

std::string FontHeader(char slotLetter, const std::string& entryName, std::int64_t size) {
  // Everything but the name and the size's digits takes 12 characters, control characters and slot
  // letter included. With kMaxFontHeaderLength at 71, a five-digit size therefore leaves 54
  // characters for the name.
  return std::string("\r\n~H,TTF,") + slotLetter + entryName + "," + std::to_string(size) + "\r";
}

std::string FontTableHeader(char slotLetter, const std::string& tableName, std::int64_t size) {
  return std::string("\r\n~H,TTF_TABLE,") + slotLetter + tableName + "," + std::to_string(size) + "\r";
}

std::string TableName(const std::string& path) {
  // Cut from the program's own text, not through the system's form: on Windows that
  // form would turn bytes that are no UTF-8 into U+FFFD and the check would pass them.
  constexpr bool kWindowsPaths = std::filesystem::path::preferred_separator == '\\';
  constexpr std::string_view kSeparators = kWindowsPaths ? "\\/:" : "/";
  // "fonts/a.b.bin" ends up as "a.b"; ".bin" ends up empty, because its only dot is the first
  // character.
  std::string name = path.substr(path.find_last_of(kSeparators) + 1);  // npos + 1: the whole path
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

JobResult DownloadTrueTypeFont(TransferHost& host, const FontChoice& choice, int slotIndex) {
  // Tested before the slot, so an empty choice is Cancelled without a message even when the slot
  // is out of range.
  if (choice.name.empty() || choice.path.empty()) return JobResult::Cancelled;
  if (const auto problem = SlotProblem(slotIndex)) return Refuse(host, *problem);
  if (const auto problem = PrinterNameProblem("font entry name", choice.name)) return Refuse(host, *problem);
  const char letter = SlotLetter(slotIndex);
  // A name that does not fit is refused from the size on disk, before the file is read.
  if (const auto size = SizeOnDisk(choice.path)) {
    const std::size_t length = FontHeader(letter, choice.name, *size).size();
    if (length > kMaxFontHeaderLength) return Refuse(host, FontHeaderTooLong(length));
  }
  // The file is read before the port opens: a file that cannot be read never holds it.
  const auto file = host.LoadFile(choice.path, kMaxDownloadFileSize);
  const std::vector<std::uint8_t>& body = *file;
  const auto size = static_cast<std::int64_t>(body.size());
  // Built from the loaded bytes, since the size on disk may have been unavailable or may have
  // changed by the time of the load. A size with more digits makes the header longer, so the limit
  // is checked again.
  const std::string header = FontHeader(letter, choice.name, size);
  if (header.size() > kMaxFontHeaderLength) return Refuse(host, FontHeaderTooLong(header.size()));

  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), kOpenHintNone)) return ReportOpenFailure(host, com, kOpenPortFailed);
  host.Pause(kHeaderPause);
  if (!WriteEachByte(com, header)) return ReportFileWriteFailure(host, com, 0, size);
  return SendBodyAfterReopen(host, com, body, kTrueTypeFontBodySettings, kGaugeMaxAfterFont);
}

JobResult DownloadFontTable(TransferHost& host, int slotIndex) {
  // Checked before the file dialog, so the operator is not asked for a file that a bad slot would
  // refuse anyway.
  if (const auto problem = SlotProblem(slotIndex)) return Refuse(host, *problem);
  const auto path = host.ChooseFile(kFontTableFilter);
  if (!path) return JobResult::Cancelled;
  const std::string name = TableName(*path);
  if (const auto problem = PrinterNameProblem("table name (the file's name)", name)) {
    return Refuse(host, *problem);
  }
  // The limit applies to the name alone here, not to the whole header as in DownloadTrueTypeFont:
  // 71 characters pass and 72 are refused.
  if (name.size() > kMaxTableNameLength) {
    return Refuse(
        host, "The table name '" + name + "' is too long for the printer: " + std::to_string(name.size()) +
                  " characters, and the printer takes at most " + std::to_string(kMaxTableNameLength));
  }

  const auto file = host.LoadFile(*path, kMaxDownloadFileSize);
  const std::vector<std::uint8_t>& body = *file;
  const auto size = static_cast<std::int64_t>(body.size());
  const std::string header = FontTableHeader(SlotLetter(slotIndex), name, size);
  TCom com(host.Link());
  if (!com.Open(host.SelectedPortCode(), kOpenHintNone)) return ReportOpenFailure(host, com, kOpenPortFailed);
  host.Pause(kHeaderPause);
  if (!WriteEachByte(com, header)) return ReportFileWriteFailure(host, com, 0, size);
  // No gauge maximum is passed, so the gauge keeps the file's size after the body; only the
  // TrueType job changes it.
  return SendBodyAfterReopen(host, com, body, kFontCodeTableBodySettings, std::nullopt);
}

JobResult DownloadRawFile(TransferHost& host) {
  const auto path = host.ChooseFile(kRawFileFilter);
  if (!path) return JobResult::Cancelled;

  const auto file = host.LoadFile(*path, kMaxDownloadFileSize);
  const std::vector<std::uint8_t>& body = *file;
  TCom com(host.Link());
  // Nothing is written under this first open. SendBodyAfterReopen opens the port again and shows
  // kRawFileReady before the first body byte goes out.
  if (!com.Open(host.SelectedPortCode(), kOpenHintNone)) return ReportOpenFailure(host, com, kOpenPortFailed);
  return SendBodyAfterReopen(host, com, body, kBinaryFileBodySettings, std::nullopt, kRawFileReady);
}

}  // namespace zelt
