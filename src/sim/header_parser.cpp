/*
 * Tells which job begins at the front of the bytes received so far, and how its body is bounded.
 * ClassifyHeader gives the same bytes to every parser; each answers that it needs more, that it
 * matches, or that it does not. Nothing is remembered between calls, so the bytes must be passed
 * again from the same start when more have come. `atEnd` says no more will come, and then no
 * parser asks for more: a recognisable beginning becomes a cut header. A match carries the bytes
 * consumed, the framing and a report, in which malformed fields are noted as problems.
 */
#include "sim/header_parser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zelt::sim {
namespace {

// The D at the end already belongs to the third line, so the scan for the field starts right
// behind it.
constexpr std::string_view kFirmwarePrefix = "~O\r\nKORVI_FW_MARK_STRING,\r\nD";
constexpr std::string_view kFirmwareMark = "KORVI_FW_MARK_STRING";
constexpr std::string_view kDlPrefix = "\n~~INTERNALCOMMANDU,UPDATADLMODE,";
// The font and table prefixes share their first seven bytes; the eighth, ',' or '_', tells them
// apart, so both can never match.
constexpr std::string_view kFontPrefix = "\n~H,TTF,";
constexpr std::string_view kTablePrefix = "\n~H,TTF_TABLE,";
constexpr std::string_view kTogglePrefix = "\x10\x04\r";
constexpr std::string_view kToggleStart = "rl\r";
constexpr std::string_view kInitialiseLine = "^default";
constexpr std::string_view kChangeModeLine = "~~INTERNALCOMMANDCA";
constexpr std::size_t kMaxRadioLine = 16;

HeaderMatch Verdicted(Verdict verdict, std::size_t consumed = 0, Framing framing = Framing::None) {
  HeaderMatch match;
  match.verdict = verdict;
  match.consumed = consumed;
  match.framing = framing;
  return match;
}
HeaderMatch NeedMore() { return Verdicted(Verdict::NeedMore); }
HeaderMatch NoMatch() { return Verdicted(Verdict::NoMatch); }

// Whether `bytes` could still grow into `prefix`, or already starts with it.
enum class PrefixState { Mismatch, Partial, Full };
// Empty input counts as Partial, since it can still become the prefix.
PrefixState ComparePrefix(std::string_view bytes, std::string_view prefix) {
  const std::size_t n = bytes.size() < prefix.size() ? bytes.size() : prefix.size();
  if (bytes.substr(0, n) != prefix.substr(0, n)) return PrefixState::Mismatch;
  return bytes.size() >= prefix.size() ? PrefixState::Full : PrefixState::Partial;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<long> SmallNumber(std::string_view text) {
  // Nine digits stay below the limit of a 32-bit long, so the sum cannot overflow.
  if (!AllDigits(text) || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      // A line feed comes out as \x0A, so control bytes in a received header do not break up the
      // problem text.
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// The size a header declares: a decimal number the sender's signed 32-bit format can
// produce. Anything else is a problem, and the body cannot be framed.
std::optional<std::int64_t> ParseSize(std::string_view text, std::string& problem) {
  if (text.empty()) {
    problem = "size is missing";
    return std::nullopt;
  }
  if (!AllDigits(text)) {
    problem = "size is not a number: \"" + Printable(text) + "\"";
    return std::nullopt;
  }
  // Leading zeros do not count towards the length, and the last digit stays, so "000" is read as
  // 0.
  std::size_t first = 0;
  while (first + 1 < text.size() && text[first] == '0') ++first;
  const std::string_view digits = text.substr(first);
  constexpr std::string_view kInt32Max = "2147483647";
  // With equal lengths, comparing the texts gives the same order as comparing the numbers:
  // "2147483648" is refused before it is computed.
  if (digits.size() > kInt32Max.size() || (digits.size() == kInt32Max.size() && digits > kInt32Max)) {
    problem =
        "size " + std::string(digits.substr(0, 24)) + (digits.size() > 24 ? "..." : "") + " is out of range";
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Finds the header line that follows a file job's prefix: up to `terminator` (CR, or
// CR LF). Returns NeedMore while it may still come, a malformed match when it cannot.
struct FieldScan {
  // Stays NeedMore until the line is settled; a malformed line is a Match with `problem` set, so
  // callers test both.
  Verdict verdict = Verdict::NeedMore;
  // Points into the caller's bytes; what is to be kept must be copied.
  std::string_view field;
  std::size_t consumed = 0;
  std::string problem;
};

FieldScan ScanField(std::string_view bytes, std::size_t start, bool crlf) {
  FieldScan scan;
  const std::size_t cr = bytes.find('\r', start);
  // A CR beyond the limit counts as none. A field of exactly kMaxHeaderField bytes still waits for
  // its CR; one byte more settles it as malformed.
  if (cr == std::string_view::npos || cr - start > kMaxHeaderField) {
    if (bytes.size() - start > kMaxHeaderField) {
      scan.verdict = Verdict::Match;
      scan.problem = "header line has no end within " + std::to_string(kMaxHeaderField) + " bytes";
      scan.field = bytes.substr(start, kMaxHeaderField);
      scan.consumed = start + kMaxHeaderField + 1;
    }
    return scan;
  }
  scan.field = bytes.substr(start, cr - start);
  if (!crlf) {
    scan.verdict = Verdict::Match;
    scan.consumed = cr + 1;
    return scan;
  }
  // The CR is the last byte so far, so the LF may still come.
  if (cr + 1 == bytes.size()) return scan;
  scan.verdict = Verdict::Match;
  if (bytes[cr + 1] == '\n') {
    scan.consumed = cr + 2;
  } else {
    scan.problem = "header line ends in CR without LF";
    scan.consumed = cr + 1;
  }
  return scan;
}

HeaderMatch CutHeader(JobKind kind, std::size_t size) {
  HeaderMatch match = Verdicted(Verdict::Match, size, Framing::Cut);
  match.header.kind = kind;
  match.header.problems.push_back("header cut off");
  return match;
}

// Fills in the framing once the header line is known: a readable size frames the body,
// anything else leaves the rest of the job unframed.
void FrameBody(HeaderMatch& match, std::optional<std::int64_t> size, Framing framing) {
  // A declared size of 0 is readable and frames an empty body; only a missing or bad size ends up
  // here.
  if (!size) {
    match.framing = Framing::Unframed;
    return;
  }
  match.header.declaredSize = *size;
  match.bodySize = static_cast<std::uint64_t>(*size);
  match.framing = framing;
}

HeaderMatch ParseFirmware(std::string_view bytes, bool atEnd) {
  switch (ComparePrefix(bytes, kFirmwarePrefix)) {
    case PrefixState::Mismatch: return NoMatch();
    // "~O" CR LF alone is also a text line; only more than that is a cut header.
    case PrefixState::Partial:
      if (!atEnd) return NeedMore();
      return bytes.size() > 4 ? CutHeader(JobKind::Firmware, bytes.size()) : NoMatch();
    case PrefixState::Full: break;
  }
  FieldScan scan = ScanField(bytes, kFirmwarePrefix.size(), true);
  if (scan.verdict == Verdict::NeedMore) {
    return atEnd ? CutHeader(JobKind::Firmware, bytes.size()) : NeedMore();
  }
  HeaderMatch match = Verdicted(Verdict::Match, scan.consumed);
  JobReport& header = match.header;
  header.kind = JobKind::Firmware;
  header.mark = kFirmwareMark;
  if (!scan.problem.empty()) {
    header.problems.push_back(scan.problem);
    match.framing = Framing::Unframed;
    return match;
  }
  // After the prefix's D, a line "D12,345" leaves "12,345": the D field is 12 and the size 345.
  const std::size_t comma = scan.field.find(',');
  if (comma == std::string_view::npos) {
    header.problems.push_back("firmware header has no comma after the D field");
    match.framing = Framing::Unframed;
    return match;
  }
  // A bad D field is only noted; the body's length hangs on the size alone.
  header.headerField = SmallNumber(scan.field.substr(0, comma));
  if (!header.headerField) header.problems.push_back("D field is not a number");
  std::string problem;
  const auto size = ParseSize(scan.field.substr(comma + 1), problem);
  if (!problem.empty()) header.problems.push_back(problem);
  FrameBody(match, size, Framing::FirmwareBody);
  return match;
}

HeaderMatch ParseDlFirmware(std::string_view bytes, bool atEnd) {
  switch (ComparePrefix(bytes, kDlPrefix)) {
    case PrefixState::Mismatch: return NoMatch();
    case PrefixState::Partial:
      // "\n~" could still be any of the LF headers; beyond it only DL fits.
      if (!atEnd) return NeedMore();
      return bytes.size() > 2 ? CutHeader(JobKind::DlFirmware, bytes.size()) : NoMatch();
    case PrefixState::Full: break;
  }
  FieldScan scan = ScanField(bytes, kDlPrefix.size(), false);
  if (scan.verdict == Verdict::NeedMore) {
    return atEnd ? CutHeader(JobKind::DlFirmware, bytes.size()) : NeedMore();
  }
  HeaderMatch match = Verdicted(Verdict::Match, scan.consumed);
  match.header.kind = JobKind::DlFirmware;
  if (!scan.problem.empty()) {
    match.header.problems.push_back(scan.problem);
    match.framing = Framing::Unframed;
    return match;
  }
  std::string problem;
  const auto size = ParseSize(scan.field, problem);
  if (!problem.empty()) match.header.problems.push_back(problem);
  // Too large a size is reported but still frames the body, so the end of the job is taken from
  // what the header declares.
  if (size && *size > kDlFirmwareLimit) {
    match.header.problems.push_back("declares more than " + std::to_string(kDlFirmwareLimit) +
                                    " bytes, the DL limit");
  }
  FrameBody(match, size, Framing::DlBody);
  return match;
}

// Font and font table share one header shape: slot letter, name, comma, size, CR.
HeaderMatch ParseSlotHeader(std::string_view bytes, bool atEnd, std::string_view prefix, JobKind kind,
                            std::size_t minimumCut) {
  switch (ComparePrefix(bytes, prefix)) {
    case PrefixState::Mismatch: return NoMatch();
    case PrefixState::Partial:
      if (!atEnd) return NeedMore();
      // `minimumCut` is eight bytes for both callers. A font header cut inside its prefix has
      // fewer and is never named, since up to seven bytes could also be a table; "\n~H,TTF_" can
      // only be a table.
      return bytes.size() >= minimumCut ? CutHeader(kind, bytes.size()) : NoMatch();
    case PrefixState::Full: break;
  }
  FieldScan scan = ScanField(bytes, prefix.size(), false);
  if (scan.verdict == Verdict::NeedMore) {
    return atEnd ? CutHeader(kind, bytes.size()) : NeedMore();
  }
  HeaderMatch match = Verdicted(Verdict::Match, scan.consumed);
  JobReport& header = match.header;
  header.kind = kind;
  if (!scan.problem.empty()) {
    header.problems.push_back(scan.problem);
    match.framing = Framing::Unframed;
    return match;
  }
  const std::string_view field = scan.field;
  // The last comma divides, so a name may hold commas: "AFoo,Bar,1200" is slot A, name "Foo,Bar",
  // size 1200.
  const std::size_t comma = field.rfind(',');
  if (field.empty() || comma == std::string_view::npos || comma == 0) {
    header.problems.push_back("header has no slot, name and size");
    match.framing = Framing::Unframed;
    return match;
  }
  header.slot = std::string(1, field[0]);
  // '@' passes too. Any other character is a problem in the report, but the name and size are
  // still read.
  if (!((field[0] >= 'A' && field[0] <= 'Z') || field[0] == '@')) {
    header.problems.push_back("slot letter is not A..Z");
  }
  header.name = std::string(field.substr(1, comma - 1));
  std::string problem;
  const auto size = ParseSize(field.substr(comma + 1), problem);
  if (!problem.empty()) header.problems.push_back(problem);
  FrameBody(match, size, Framing::PlainBody);
  return match;
}

// The radio preset after its 10 04 0D prefix: "key=value" CR lines in a fixed order.
HeaderMatch ParseRadio(std::string_view bytes, bool atEnd) {
  static constexpr std::array<std::string_view, 7> kKeys = {"pw",   "chan", "hop", "txp0",
                                                            "txp1", "txp2", "txp3"};
  HeaderMatch match = Verdicted(Verdict::Match);
  JobReport& header = match.header;
  header.kind = JobKind::RadioPreset;
  RadioSettings& radio = header.radio;
  // Each line must begin exactly where the one before ended; `pos` moves only past lines with the
  // expected key and a CR.
  std::size_t pos = kTogglePrefix.size();
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    const std::string_view rest = bytes.substr(pos);
    const std::string key = std::string(kKeys[k]) + "=";
    const std::size_t cr = rest.find('\r');
    const bool keyFits = ComparePrefix(rest, key) != PrefixState::Mismatch;
    // Fewer than 16 bytes without a CR may still grow into the line, even when only part of the
    // key is there.
    if (keyFits && cr == std::string_view::npos && rest.size() < kMaxRadioLine) {
      if (!atEnd) return NeedMore();
      header.problems.push_back("cut off before its " + std::string(kKeys[k]) + " line");
      match.consumed = bytes.size();
      return match;
    }
    if (!keyFits || cr == std::string_view::npos || cr > kMaxRadioLine || cr < key.size()) {
      // Not the line that must come next: the preset ends here, and the rest is replayed.
      header.problems.push_back("expected its " + std::string(kKeys[k]) + " line");
      match.consumed = pos;
      return match;
    }
    const std::string_view value = rest.substr(key.size(), cr - key.size());
    if (k == 0) {
      // Only whether a password came and has four digits is noted; its text is not put in the
      // report.
      radio.passwordSeen = true;
      radio.passwordWellFormed = value.size() == 4 && AllDigits(value);
      if (!radio.passwordWellFormed) header.problems.push_back("password is not four digits");
    } else {
      const auto number = SmallNumber(value);
      if (!number) header.problems.push_back(std::string(kKeys[k]) + " is not a number");
      if (k == 1) {
        radio.channel = number;
      } else if (k == 2) {
        radio.hop = number;
      } else {
        // An unreadable value is stored as -1, so that the later ones keep their index: txp2 stays
        // at 2.
        radio.txp.push_back(number.value_or(-1));
      }
    }
    pos += cr + 1;
  }
  // Reached only when all seven lines were there, even if a value was bad.
  header.complete = true;
  match.consumed = pos;
  return match;
}

HeaderMatch ParseToggleOrRadio(std::string_view bytes, bool atEnd) {
  switch (ComparePrefix(bytes, kTogglePrefix)) {
    case PrefixState::Mismatch: return NoMatch();
    case PrefixState::Partial: return atEnd ? NoMatch() : NeedMore();
    case PrefixState::Full: break;
  }
  const std::string_view rest = bytes.substr(kTogglePrefix.size());
  HeaderMatch toggle = Verdicted(Verdict::Match, kTogglePrefix.size());
  toggle.header.kind = JobKind::ReadToggle;
  toggle.header.toggle = "prefix";
  // An empty rest would count as the start of "pw=", so it is excluded. A "p" alone already goes
  // to the radio parser, as "rl" and "pw=" differ in the first byte.
  if (ComparePrefix(rest, "pw=") != PrefixState::Mismatch && !rest.empty()) {
    return ParseRadio(bytes, atEnd);
  }
  switch (ComparePrefix(rest, kToggleStart)) {
    case PrefixState::Full:
      toggle.consumed += kToggleStart.size();
      toggle.header.toggle = "start";
      toggle.header.complete = true;
      return toggle;
    case PrefixState::Partial:
      if (!atEnd) return NeedMore();
      // The input ended inside "rl" CR: only the three prefix bytes are consumed, and the rest is
      // left to be classified anew.
      break;
    case PrefixState::Mismatch: break;
  }
  // 10 04 0D that neither the read sequence nor a radio preset follows.
  return toggle;
}

bool IsTextByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes from 0x80 up pass, so text in UTF-8 or another 8-bit encoding counts as text.
  return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
}

HeaderMatch ParseTextLine(std::string_view bytes, bool afterCr, bool atEnd) {
  HeaderMatch match = Verdicted(Verdict::Match);
  match.header.kind = JobKind::TextLine;
  match.header.complete = true;
  if (afterCr && bytes[0] == '\n') {  // its CR was taken for padding
    match.consumed = 1;
    return match;
  }
  // Room for the longest text and its CR LF; at index kMaxTextLine only a CR is still accepted.
  const std::size_t limit = bytes.size() < kMaxTextLine + 2 ? bytes.size() : kMaxTextLine + 2;
  for (std::size_t i = 0; i < limit; ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      if (i + 1 == bytes.size()) return atEnd ? NoMatch() : NeedMore();
      if (bytes[i + 1] != '\n') return NoMatch();
      const std::string_view line = bytes.substr(0, i);
      match.consumed = i + 2;
      match.header.text = std::string(line);
      match.header.received = line.size();
      // The whole line must be equal: "^default " with a blank behind it stays a text line.
      if (line == kInitialiseLine) match.header.kind = JobKind::Initialise;
      if (line == kChangeModeLine) match.header.kind = JobKind::ChangeMode;
      return match;
    }
    if (!IsTextByte(c) || i >= kMaxTextLine) return NoMatch();
  }
  return atEnd ? NoMatch() : NeedMore();
}

}  // namespace

HeaderMatch ClassifyHeader(std::string_view bytes, bool afterCr, bool atEnd) {
  if (bytes.empty()) return atEnd ? NoMatch() : NeedMore();
  // The order matters when several match: a whole firmware header also begins with the text line
  // "~O", and an LF header after a CR also fits the leftover LF. Text therefore comes last.
  const HeaderMatch candidates[] = {
      ParseFirmware(bytes, atEnd),
      ParseDlFirmware(bytes, atEnd),
      ParseSlotHeader(bytes, atEnd, kFontPrefix, JobKind::TrueTypeFont, kFontPrefix.size()),
      ParseSlotHeader(bytes, atEnd, kTablePrefix, JobKind::FontTable, kFontPrefix.size()),
      ParseToggleOrRadio(bytes, atEnd),
      ParseTextLine(bytes, afterCr, atEnd),
  };
  for (const HeaderMatch& candidate : candidates) {
    // Waiting beats matching. After "~O" CR LF the text line already matches, but a firmware
    // header is still possible; the next byte decides, and if it is not K, the text line wins.
    if (candidate.verdict == Verdict::NeedMore) return candidate;
  }
  for (const HeaderMatch& candidate : candidates) {
    if (candidate.verdict == Verdict::Match) return candidate;
  }
  return NoMatch();
}

}  // namespace zelt::sim
