#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sim/header_parser.h"
#include "sim/job_report.h"

namespace zelt::sim {

// Splits what the printer receives into jobs and reports each one. It takes the bytes
// in whatever slices they arrive; a silence (or the end of input) ends the job in
// progress, which is then reported as incomplete with what arrived. Nothing it does
// depends on a declared size beyond counting down to it.
class StreamDecoder {
 public:
  using ReportSink = std::function<void(const JobReport&)>;
  // Body bytes of the job with the given number and kind, in order, as they arrive.
  using BodySink = std::function<void(std::uint64_t number, JobKind kind, std::span<const std::uint8_t>)>;

  explicit StreamDecoder(ReportSink onReport, BodySink onBody = {});

  void Feed(std::span<const std::uint8_t> bytes);
  // The line went quiet or closed: reports the job in progress, complete or not.
  void EndOfInput();

  // No job is in progress and nothing waits to be reported.
  bool BetweenJobs() const { return state_ == State::Between && padding_ == 0; }
  std::uint64_t JobsReported() const { return jobsReported_; }

 private:
  enum class State { Between, Header, FirmwareCrs, Body, Crc, Trailer, Unframed, Raw };

  std::size_t Step(const std::uint8_t* data, std::size_t size);
  std::size_t StepBetween(const std::uint8_t* data);
  std::size_t StepHeader(std::uint8_t byte);
  // The header so far is decided: a job starts with what follows it, or it is raw bytes.
  void EndHeader(const HeaderMatch& match);
  std::size_t StepFirmwareCrs(std::uint8_t byte);
  std::size_t StepBody(const std::uint8_t* data, std::size_t size);
  std::size_t StepCrc(std::uint8_t byte);
  std::size_t StepTrailer(const std::uint8_t* data, std::size_t size);
  std::size_t StepRaw(const std::uint8_t* data, std::size_t size);

  void StartJob(const HeaderMatch& match, bool startsWithLf);
  void StartRaw();
  void EnterBody();
  void AfterBody();
  bool CutRawAtSignature();
  void FlushRaw(std::size_t keep);
  void Replay(std::string_view bytes);
  void DrainReplay();
  void EmitBody(std::span<const std::uint8_t> bytes);
  void Report();
  bool IsFirmwareKind() const;

  ReportSink onReport_;
  BodySink onBody_;
  State state_ = State::Between;
  std::uint64_t padding_ = 0;
  std::string header_;
  bool headerAfterCr_ = false;
  JobReport job_;
  std::uint64_t bodyLeft_ = 0;
  unsigned crsLeft_ = 0;
  std::uint16_t crc_ = 0;
  unsigned crcBytes_ = 0;
  std::uint8_t crcHigh_ = 0;
  std::string raw_;     // raw bytes held back until no job signature can end in them
  std::string replay_;  // bytes to decode again after a change of mind about a header
  std::uint64_t jobsStarted_ = 0;
  std::uint64_t jobsReported_ = 0;
};

}  // namespace zelt::sim
