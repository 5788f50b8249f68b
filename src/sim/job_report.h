#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelt::sim {

// What the printer recognised at the start of a job.
enum class JobKind {
  Firmware,
  DlFirmware,
  TrueTypeFont,
  FontTable,
  Initialise,
  ChangeMode,
  RadioPreset,
  ReadToggle,
  TextLine,
  Raw,
};

// Stable machine name of a kind (the "kind" field of a JSON report).
const char* KindName(JobKind kind);
// The kind as a person reads it.
const char* KindTitle(JobKind kind);
// Whether the kind carries a file body (kept by --save).
bool HasBody(JobKind kind);

struct RadioSettings {
  std::optional<long> channel;
  bool passwordSeen = false;        // the password itself is never kept
  bool passwordWellFormed = false;  // four decimal digits
  std::optional<long> hop;
  std::vector<long> txp;  // txp0..txp3 in the order they came
};

// One job as the printer received it.
struct JobReport {
  std::uint64_t number = 0;  // 1 for the first job since start
  JobKind kind = JobKind::Raw;
  bool complete = false;              // every byte the job announces has arrived
  std::vector<std::string> problems;  // malformed or unexpected content

  std::uint64_t padding = 0;  // carriage returns before the job

  // Jobs with a header and a body.
  std::optional<std::int64_t> declaredSize;  // only when the header's size is a number
  std::uint64_t received = 0;                // body bytes (for raw bytes and text: all bytes)
  std::string slot;                          // font slot letter
  std::string name;                          // font entry name or table name

  // Firmware header fields.
  std::string mark;                 // the mark string of the firmware header
  std::optional<long> headerField;  // the number after D in the firmware header

  // Firmware and DL firmware check values.
  std::optional<std::uint16_t> crcComputed;  // over the body bytes that arrived
  std::optional<std::uint16_t> crcReceived;  // the two bytes after the body
  unsigned trailerReceived = 0;              // of 128
  std::optional<unsigned> trailerFirstBad;   // index of the first wrong trailer byte

  // Text line, initialise, change mode: the line without CR LF.
  std::string text;
  // Read toggle: "start" (10 04 0D, 72 6C 0D), "stop" (0D) or "prefix" (10 04 0D alone).
  std::string toggle;
  RadioSettings radio;

  bool CrcOk() const { return crcComputed && crcReceived && *crcComputed == *crcReceived; }
  bool TrailerOk() const { return trailerReceived == 128 && !trailerFirstBad; }
  // Arrived whole, well formed, and its checks (where it has any) pass.
  bool Ok() const;
};

}  // namespace zelt::sim
