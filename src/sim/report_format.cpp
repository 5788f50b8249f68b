/*
 * Turns a job report into one line, either text for a person or a JSON object. Both formatters
 * choose their fields by job kind through the same small predicates, and take the status word and
 * the CRC text from the same functions, so the two outputs agree. Nothing is stored between calls.
 */
#include "sim/report_format.h"

#include <cstdio>
#include <string>

#include "util/json_line.h"
#include "util/utf8_text.h"

namespace zelt::sim {
namespace {

// Printable text for a human line: control bytes and invalid UTF-8 as \xNN.
std::string HumanText(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // A length of zero means that no valid sequence starts here, and the byte is escaped: 0xFF
    // becomes \xFF.
    if (const std::size_t length = Utf8SequenceLength(bytes, i)) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    // Braces make a string of two characters; with parentheses the backslash would be taken as a
    // count, giving 92 copies of the byte.
    out += (byte == '"' || byte == '\\') ? std::string{'\\', static_cast<char>(byte)} : escaped;
    ++i;
  }
  return out + "\"";
}

// These groups decide the fields in both outputs. In the human line, a kind that matches no branch
// gets only its byte count.
bool IsFirmware(JobKind kind) { return kind == JobKind::Firmware || kind == JobKind::DlFirmware; }
bool IsSlotJob(JobKind kind) { return kind == JobKind::TrueTypeFont || kind == JobKind::FontTable; }
bool IsLine(JobKind kind) {
  return kind == JobKind::TextLine || kind == JobKind::Initialise || kind == JobKind::ChangeMode;
}

// Gives "1200/4096 bytes", or "1200/? bytes" when no size was declared; a declared size of 0 is
// shown as 0.
std::string SizeText(const JobReport& report) {
  std::string text = std::to_string(report.received) + "/";
  text += report.declaredSize ? std::to_string(*report.declaredSize) : "?";
  return text + " bytes";
}

// Uses only the fact that a password was seen, so its value cannot reach the line. An unknown
// channel shows as "?", while a missing hop or txp is left out.
std::string RadioText(const RadioSettings& radio) {
  std::string text = "channel ";
  text += radio.channel ? std::to_string(*radio.channel) : "?";
  if (radio.passwordSeen) text += ", password ****";
  if (radio.hop) text += ", hop " + std::to_string(*radio.hop);
  if (!radio.txp.empty()) {
    text += ", txp";
    for (const long value : radio.txp) text += " " + std::to_string(value);
  }
  return text;
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

// Ok is asked first, so "failed" means a job that came complete but is not Ok.
const char* StatusWord(const JobReport& report) {
  if (report.Ok()) return "ok";
  return report.complete ? "failed" : "incomplete";
}

// 0x0A3F gives "A3F" and 0 gives "0"; a 16-bit value needs four digits at most, which fit the
// buffer.
std::string CrcText(std::uint16_t crc) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(crc));
  return text;
}

std::string FormatHuman(const JobReport& report, const ReportExtras& extras) {
  std::string line = extras.link.empty() ? std::string() : extras.link + ": ";
  line += "job " + std::to_string(report.number) + ": " + KindTitle(report.kind);
  const JobKind kind = report.kind;
  if (IsFirmware(kind)) {
    if (report.headerField) line += " D" + std::to_string(*report.headerField);
    line += " " + SizeText(report);
    if (report.crcComputed && report.crcReceived) {
      line += ", CRC=" + CrcText(*report.crcComputed);
      line += report.CrcOk() ? " matches" : " but received " + CrcText(*report.crcReceived);
    } else {
      line += ", no CRC";
    }
    // A trailer with no wrong byte that still does not pass TrailerOk shows its count alone, such
    // as 64/128.
    if (report.trailerReceived == 0) {
      line += ", no trailer";
    } else if (report.trailerFirstBad) {
      line += ", trailer wrong at byte " + std::to_string(*report.trailerFirstBad);
    } else {
      line += ", trailer " + std::to_string(report.trailerReceived) + "/128";
      if (report.TrailerOk()) line += " ok";
    }
  } else if (IsSlotJob(kind)) {
    if (!report.slot.empty()) line += " slot " + HumanText(report.slot);
    // After a slot the name is printed even when empty, as "", so its absence can be seen.
    if (!report.name.empty() || !report.slot.empty()) line += " " + HumanText(report.name);
    line += " " + SizeText(report);
  } else if (IsLine(kind)) {
    line += " " + HumanText(report.text);
  } else if (kind == JobKind::RadioPreset) {
    line += " " + RadioText(report.radio);
  } else if (kind == JobKind::ReadToggle) {
    line += " " + report.toggle;
  } else {
    line += ", " + std::to_string(report.received) + " bytes";
  }
  std::string status = StatusWord(report);
  // Works because StatusWord returns only letters from a to z: 'o' is 111, and 111 - 97 + 65 gives
  // 79, 'O'. A word with a space or hyphen would be garbled.
  for (char& c : status) c = static_cast<char>(c - 'a' + 'A');
  line += " -> " + status;
  if (!report.problems.empty()) {
    line += " (";
    for (std::size_t i = 0; i < report.problems.size(); ++i) {
      if (i > 0) line += "; ";
      line += report.problems[i];
    }
    line += ")";
  }
  if (extras.seconds) line += ", " + SecondsText(*extras.seconds) + " s";
  if (extras.lineIdle) line += " (line idle " + SecondsText(*extras.lineIdle) + " s)";
  // An error wins over a path, so the line never gives both.
  if (!extras.saveError.empty()) {
    line += ", not saved: " + extras.saveError;
  } else if (!extras.savedPath.empty()) {
    line += ", saved as " + extras.savedPath;
  }
  return line;
}

std::string FormatJson(const JobReport& report, const ReportExtras& extras) {
  JsonObject json;
  const JobKind kind = report.kind;
  if (!extras.link.empty()) json["link"] = ValidUtf8(extras.link);
  json["job"] = report.number;
  json["kind"] = KindName(kind);
  json["status"] = StatusWord(report);
  json["ok"] = report.Ok();
  json["complete"] = report.complete;
  json["padding"] = report.padding;
  if (IsFirmware(kind) || IsSlotJob(kind)) {
    // null marks a job that declared no size; for kinds outside these groups the key is missing.
    json["declared"] = report.declaredSize ? JsonObject(*report.declaredSize) : JsonObject(nullptr);
  }
  json["received"] = report.received;
  if (kind == JobKind::Firmware) {
    json["mark"] = ValidUtf8(report.mark);
    if (report.headerField) json["d"] = *report.headerField;
  }
  if (IsFirmware(kind)) {
    // The CRC values are left out when absent, but crc_ok and trailer_ok are present for every
    // firmware job, so a reader can test them without looking for the key.
    if (report.crcComputed) json["crc"] = CrcText(*report.crcComputed);
    if (report.crcReceived) json["crc_received"] = CrcText(*report.crcReceived);
    json["crc_ok"] = report.CrcOk();
    json["trailer"] = report.trailerReceived;
    json["trailer_ok"] = report.TrailerOk();
    if (report.trailerFirstBad) json["trailer_first_bad"] = *report.trailerFirstBad;
  }
  if (IsSlotJob(kind)) {
    json["slot"] = ValidUtf8(report.slot);
    json["name"] = ValidUtf8(report.name);
  }
  if (IsLine(kind)) json["text"] = ValidUtf8(report.text);
  if (kind == JobKind::ReadToggle) json["toggle"] = report.toggle;
  if (kind == JobKind::RadioPreset) {
    JsonObject radio;
    if (report.radio.channel) radio["channel"] = *report.radio.channel;
    if (report.radio.passwordSeen) radio["password"] = "****";
    if (report.radio.hop) radio["hop"] = *report.radio.hop;
    radio["txp"] = report.radio.txp;
    json["radio"] = std::move(radio);
  }
  // Starts as an array, so a job without problems gives [] and not null.
  JsonObject problems = JsonObject::array();
  for (const std::string& problem : report.problems) problems.push_back(ValidUtf8(problem));
  json["problems"] = std::move(problems);
  if (extras.seconds) json["seconds"] = JsonSeconds(*extras.seconds);
  if (extras.lineIdle) json["line_idle"] = JsonSeconds(*extras.lineIdle);
  if (!extras.saveError.empty()) {
    json["save_error"] = ValidUtf8(extras.saveError);
  } else if (!extras.savedPath.empty()) {
    json["saved"] = ValidUtf8(extras.savedPath);
  }
  return JsonLine(json);
}

}  // namespace zelt::sim
