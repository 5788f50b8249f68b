/*
 * Maps a job's kind to fixed strings and to whether it has a body, and judges a whole report from
 * its fields. The kind functions are stateless switches, so a new kind has to be considered in
 * each.
 */
#include "sim/job_report.h"

namespace zelt::sim {

const char* KindName(JobKind kind) {
  switch (kind) {
    case JobKind::Firmware: return "firmware";
    case JobKind::DlFirmware: return "dl_firmware";
    case JobKind::TrueTypeFont: return "font";
    case JobKind::FontTable: return "font_table";
    case JobKind::Initialise: return "init";
    case JobKind::ChangeMode: return "change_mode";
    case JobKind::RadioPreset: return "radio";
    case JobKind::ReadToggle: return "read_toggle";
    case JobKind::TextLine: return "text";
    case JobKind::Raw: return "raw";
  }
  // Reached only by a value outside the enumerators; with no default above, compilers can warn
  // about a kind left out.
  return "raw";
}

const char* KindTitle(JobKind kind) {
  switch (kind) {
    case JobKind::Firmware: return "firmware";
    case JobKind::DlFirmware: return "DL firmware";
    case JobKind::TrueTypeFont: return "TrueType font";
    case JobKind::FontTable: return "font table";
    case JobKind::Initialise: return "initialise";
    case JobKind::ChangeMode: return "change mode";
    case JobKind::RadioPreset: return "radio preset";
    case JobKind::ReadToggle: return "read toggle";
    case JobKind::TextLine: return "text line";
    case JobKind::Raw: return "raw bytes";
  }
  return "raw bytes";
}

bool HasBody(JobKind kind) {
  switch (kind) {
    case JobKind::Firmware:
    case JobKind::DlFirmware:
    case JobKind::TrueTypeFont:
    case JobKind::FontTable:
    case JobKind::Raw: return true;
    // A new kind lands here silently, so one with a body needs its own case above.
    default: return false;
  }
}

bool JobReport::Ok() const {
  if (!complete || !problems.empty()) return false;
  // An absent CRC fails like a wrong one, and 127 correct trailer bytes fail despite matching
  // CRCs.
  if (kind == JobKind::Firmware || kind == JobKind::DlFirmware) return CrcOk() && TrailerOk();
  return true;
}

}  // namespace zelt::sim
