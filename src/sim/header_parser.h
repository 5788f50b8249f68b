#pragma once

#include <cstdint>
#include <string_view>

#include "sim/job_report.h"

namespace zelt::sim {

// How the bytes after a recognised header are framed.
enum class Framing {
  None,          // the header is the whole job (text lines, commands, radio, toggles)
  FirmwareBody,  // two CRs, body of the declared size, CRC-16 register, trailer 0..127
  DlBody,        // body of the declared size, CRC-16 register, trailer 0..127
  PlainBody,     // body of the declared size
  Unframed,      // the size could not be read: everything up to the next silence
  Cut,           // the input ended inside the header
};

enum class Verdict { NeedMore, Match, NoMatch };

struct HeaderMatch {
  Verdict verdict = Verdict::NoMatch;
  std::size_t consumed = 0;  // header bytes; what follows belongs to the next step
  Framing framing = Framing::None;
  std::uint64_t bodySize = 0;
  JobReport header;  // kind and header fields (number, padding and body left to the caller)
};

// The most a header may take before it counts as malformed or as raw bytes.
inline constexpr std::size_t kMaxHeaderField = 200;
inline constexpr std::size_t kMaxTextLine = 1024;
// A DL firmware image is at most this large.
inline constexpr std::int64_t kDlFirmwareLimit = 131072;

// Classifies the bytes at the start of a job. `afterCr` says carriage returns came
// just before (so a lone LF ends an empty text line); `atEnd` says no more bytes will
// come for this job, so a cut-off header is reported rather than waited for.
HeaderMatch ClassifyHeader(std::string_view bytes, bool afterCr, bool atEnd);

// Signatures that start a file job; a run of raw bytes is cut where one appears.
// Each ends in a comma, so a scanner needs to look only at commas.
inline constexpr std::string_view kFirmwareSignature = "~O\r\nKORVI_FW_MARK_STRING,";
inline constexpr std::string_view kJobSignatures[] = {
    kFirmwareSignature,
    "\n~~INTERNALCOMMANDU,UPDATADLMODE,",
    "\n~H,TTF,",
    "\n~H,TTF_TABLE,",
};
inline constexpr std::size_t kLongestSignature = 33;

}  // namespace zelt::sim
