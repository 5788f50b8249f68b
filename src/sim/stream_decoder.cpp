/*
 * Cuts a byte stream into jobs with a state machine: Feed hands each slice to Step, whose handler
 * for state_ returns how many bytes it used. A header is gathered byte by byte until
 * ClassifyHeader decides it; StartJob or StartRaw then sets up job_, and unused header bytes go to
 * replay_, which is decoded before newer input. Report delivers job_ and returns to Between, where
 * carriage returns are counted until the next header. EndOfInput closes whatever is still open.
 */
#include "sim/stream_decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "transfer/checksums/crc16.h"

namespace zelt::sim {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr unsigned kTrailerLength = 128;
// Raw bytes are passed on in blocks of about this size.
constexpr std::size_t kRawFlushSize = 64 * 1024;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

StreamDecoder::StreamDecoder(ReportSink onReport, BodySink onBody)
    : onReport_(std::move(onReport)), onBody_(std::move(onBody)) {}

void StreamDecoder::Feed(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    i += Step(bytes.data() + i, bytes.size() - i);
    DrainReplay();
  }
}

void StreamDecoder::DrainReplay() {
  while (!replay_.empty()) {
    // Step may queue new bytes while these are decoded, so the queue is emptied into a local
    // string first.
    const std::string bytes = std::move(replay_);
    replay_.clear();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
      i += Step(data + i, bytes.size() - i);
      if (!replay_.empty()) {  // a newer replay comes before the rest of this one
        // With "xyz" in hand, a step that uses x and queues "q" leaves "qyz" for the next round,
        // which keeps the stream in order.
        replay_.append(bytes, i);
        break;
      }
    }
  }
}

void StreamDecoder::Replay(std::string_view bytes) { replay_.append(bytes); }

std::size_t StreamDecoder::Step(const std::uint8_t* data, std::size_t size) {
  switch (state_) {
    case State::Between: return StepBetween(data);
    case State::Header: return StepHeader(data[0]);
    case State::FirmwareCrs: return StepFirmwareCrs(data[0]);
    case State::Body: return StepBody(data, size);
    case State::Crc: return StepCrc(data[0]);
    case State::Trailer: return StepTrailer(data, size);
    // Nothing in the stream ends an unframed job: it takes every slice whole until EndOfInput.
    case State::Unframed:
      job_.received += size;
      EmitBody({data, size});
      return size;
    case State::Raw: return StepRaw(data, size);
  }
  return size;
}

std::size_t StreamDecoder::StepBetween(const std::uint8_t* data) {
  if (data[0] == kCr) {
    ++padding_;
    return 1;
  }
  state_ = State::Header;
  header_.clear();
  headerAfterCr_ = padding_ > 0;
  return StepHeader(data[0]);
}

std::size_t StreamDecoder::StepHeader(std::uint8_t byte) {
  header_.push_back(static_cast<char>(byte));
  const HeaderMatch match = ClassifyHeader(header_, headerAfterCr_, false);
  if (match.verdict == Verdict::NeedMore) return 1;
  EndHeader(match);
  return 1;
}

// The first match.consumed bytes belong to the header and the rest is decoded again in the state
// StartJob left: of 10 bytes with 7 consumed, the last 3 are replayed. Without a match all of them
// are replayed as raw bytes.
void StreamDecoder::EndHeader(const HeaderMatch& match) {
  const std::string header = std::move(header_);
  header_.clear();
  if (match.verdict == Verdict::Match) {
    StartJob(match, header[0] == '\n');
    Replay(std::string_view(header).substr(match.consumed));
  } else {
    StartRaw();
    Replay(header);
  }
}

void StreamDecoder::StartJob(const HeaderMatch& match, bool startsWithLf) {
  job_ = match.header;
  job_.number = ++jobsStarted_;
  // A header that starts with CR LF had its CR counted as padding.
  job_.padding = padding_ > 0 && startsWithLf ? padding_ - 1 : padding_;
  padding_ = 0;
  bodyLeft_ = match.bodySize;
  crc_ = kCrc16Start;
  crcBytes_ = 0;
  switch (match.framing) {
    case Framing::None:
    case Framing::Cut: Report(); return;
    case Framing::FirmwareBody:
      crsLeft_ = 2;
      state_ = State::FirmwareCrs;
      return;
    case Framing::DlBody:
    case Framing::PlainBody: EnterBody(); return;
    case Framing::Unframed: state_ = State::Unframed; return;
  }
}

void StreamDecoder::StartRaw() {
  job_ = JobReport{};
  job_.kind = JobKind::Raw;
  job_.number = ++jobsStarted_;
  job_.padding = padding_;
  job_.complete = true;  // raw bytes announce no size: whatever came is the whole job
  padding_ = 0;
  raw_.clear();
  state_ = State::Raw;
}

std::size_t StreamDecoder::StepFirmwareCrs(std::uint8_t byte) {
  if (byte == kCr) {
    if (--crsLeft_ == 0) EnterBody();
    return 1;
  }
  // The job goes on despite the missing carriage return; returning 0 makes the caller's loop offer
  // the same byte again in the new state.
  job_.problems.push_back("header not followed by two carriage returns");
  EnterBody();
  return 0;  // the byte belongs to the body
}

void StreamDecoder::EnterBody() {
  // An empty body has to end here: StepBody runs only when a byte arrives, which would delay the
  // job's end until then.
  if (bodyLeft_ == 0) {
    AfterBody();
  } else {
    state_ = State::Body;
  }
}

bool StreamDecoder::IsFirmwareKind() const {
  return job_.kind == JobKind::Firmware || job_.kind == JobKind::DlFirmware;
}

std::size_t StreamDecoder::StepBody(const std::uint8_t* data, std::size_t size) {
  // With 10 bytes left and 16 at hand, 10 are used and the other 6 go to the next state.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bodyLeft_, size));
  const std::span<const std::uint8_t> part(data, n);
  if (IsFirmwareKind()) crc_ = Crc16Update(crc_, part);
  EmitBody(part);
  job_.received += n;
  bodyLeft_ -= n;
  if (bodyLeft_ == 0) AfterBody();
  return n;
}

void StreamDecoder::AfterBody() {
  if (IsFirmwareKind()) {
    job_.crcComputed = crc_;
    state_ = State::Crc;
    return;
  }
  job_.complete = true;
  Report();
}

// The first byte waits in crcHigh_, since the two may come in different slices: 0x12 then 0x34
// gives 0x1234.
std::size_t StreamDecoder::StepCrc(std::uint8_t byte) {
  if (crcBytes_++ == 0) {
    crcHigh_ = byte;
    return 1;
  }
  // The register goes out high byte first.
  job_.crcReceived = static_cast<std::uint16_t>((crcHigh_ << 8) | byte);
  state_ = State::Trailer;
  return 1;
}

// The trailer counts up from 0 to 127, so each byte should equal its own position. Only the first
// mismatch is kept: 0, 1, 7, 3 sets trailerFirstBad to 2, and counting goes on. Bytes past the
// 128th are left for the next job.
std::size_t StreamDecoder::StepTrailer(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && job_.trailerReceived < kTrailerLength) {
    if (data[i] != job_.trailerReceived && !job_.trailerFirstBad) {
      job_.trailerFirstBad = job_.trailerReceived;
    }
    ++job_.trailerReceived;
    ++i;
  }
  if (job_.trailerReceived == kTrailerLength) {
    job_.complete = true;
    Report();
  }
  return i;
}

std::size_t StreamDecoder::StepRaw(const std::uint8_t* data, std::size_t size) {
  // Only a comma can end a job signature, so the bytes are taken up to each comma.
  const void* comma = std::memchr(data, ',', size);
  const std::size_t n =
      comma ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(comma) - data) + 1 : size;
  raw_.append(reinterpret_cast<const char*>(data), n);
  job_.received += n;
  if (comma && CutRawAtSignature()) return n;
  // A signature may be split between slices, so the tail that could be its start stays in raw_.
  if (raw_.size() >= kRawFlushSize) FlushRaw(kLongestSignature);
  return n;
}

// A file job's header inside raw bytes ends the raw job just before it.
bool StreamDecoder::CutRawAtSignature() {
  for (const std::string_view signature : kJobSignatures) {
    if (!std::string_view(raw_).ends_with(signature)) continue;
    raw_.resize(raw_.size() - signature.size());
    job_.received -= signature.size();
    // Carriage returns just before the signature are the next job's padding, not raw data: for
    // "abc", two of them and a signature, received ends at 3 and padding_ at 2.
    std::uint64_t crs = 0;
    while (!raw_.empty() && raw_.back() == static_cast<char>(kCr)) {
      raw_.pop_back();
      --job_.received;
      ++crs;
    }
    // The body goes out before Report, which clears the number and kind that EmitBody passes on.
    FlushRaw(0);
    if (job_.received > 0) {
      Report();
    } else {  // nothing came before the signature: no raw job after all
      --jobsStarted_;
      job_ = JobReport{};
      state_ = State::Between;
    }
    padding_ = crs;
    Replay(signature);
    return true;
  }
  return false;
}

void StreamDecoder::FlushRaw(std::size_t keep) {
  if (raw_.size() <= keep) return;
  const std::size_t flush = raw_.size() - keep;
  EmitBody(AsBytes(std::string_view(raw_).substr(0, flush)));
  raw_.erase(0, flush);
}

void StreamDecoder::EmitBody(std::span<const std::uint8_t> bytes) {
  if (onBody_ && !bytes.empty()) onBody_(job_.number, job_.kind, bytes);
}

void StreamDecoder::Report() {
  // State and count change before the callback, so a sink that asks the decoder sees the job as
  // finished.
  state_ = State::Between;
  ++jobsReported_;
  if (onReport_) onReport_(job_);
  job_ = JobReport{};
}

// One pass may not be enough: an undecided header can turn into raw bytes, which the next pass
// drains and reports. The loop ends in Between, once leftover padding is reported too.
void StreamDecoder::EndOfInput() {
  for (;;) {
    DrainReplay();
    switch (state_) {
      case State::Between:
        if (padding_ > 0) {
          // A lone CR is the stop-read command; more are a run of raw carriage returns.
          job_ = JobReport{};
          job_.number = ++jobsStarted_;
          job_.complete = true;
          if (padding_ == 1) {
            job_.kind = JobKind::ReadToggle;
            job_.toggle = "stop";
          } else {
            job_.kind = JobKind::Raw;
            job_.received = padding_;
            // The run is sent in blocks, so a long count needs no equally large buffer: 5000 goes
            // out as 4096 and 904.
            const std::string crs(4096, static_cast<char>(kCr));
            for (std::uint64_t left = padding_; left > 0;) {
              const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, crs.size()));
              EmitBody(AsBytes(std::string_view(crs).substr(0, n)));
              left -= n;
            }
          }
          padding_ = 0;
          Report();
        }
        return;
      case State::Header: {
        EndHeader(ClassifyHeader(header_, headerAfterCr_, true));
        break;
      }
      case State::Raw:
        FlushRaw(0);
        Report();
        break;
      case State::Body:
        // AfterBody did not run, so the checksum of the part that came is stored here.
        if (IsFirmwareKind()) job_.crcComputed = crc_;
        [[fallthrough]];
      case State::FirmwareCrs:
      case State::Crc:
      case State::Trailer:
      case State::Unframed:
        job_.complete = false;
        Report();
        break;
    }
  }
}

}  // namespace zelt::sim
