/*
 * Decodes the bytes it is given into jobs and prints a report line for each, up to the number
 * asked for. Take feeds the decoder, which hands body bytes to the saver and calls back Report;
 * EndOfInput lets it finish a job cut off by silence. WaitMilliseconds tells the caller how long
 * that silence may still last. The clock fields shared by these methods decide the time a job is
 * said to have taken.
 */
#include "sim/simulated_printer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>

#include "sim/report_format.h"

namespace zelt::sim {
namespace {

void PrintLine(std::string line) {
  // One write a report: the printers of one process never interleave their lines.
  static std::mutex mutex;
  line += '\n';
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

std::unique_ptr<BodySaver> MakeSaver(const SimOptions& options, const std::string& tag) {
  if (options.saveFolder.empty()) return nullptr;
  // Several printers keep their bodies apart: DIR/<link's name>/.
  const std::string folder = tag.empty()
                                 ? options.saveFolder
                                 : options.saveFolder + "/" + std::filesystem::path(tag).filename().string();
  return std::make_unique<BodySaver>(folder);
}

// The sink keeps a bare pointer, so the saver must outlive the decoder that calls it.
StreamDecoder::BodySink BodySinkOf(BodySaver* saver) {
  if (saver == nullptr) return {};
  return [saver](std::uint64_t number, JobKind kind, std::span<const std::uint8_t> bytes) {
    saver->Write(number, kind, bytes);
  };
}

}  // namespace

SimulatedPrinter::SimulatedPrinter(const SimOptions& options, std::string tag)
    : options_(options),
      tag_(std::move(tag)),
      saver_(MakeSaver(options, tag_)),
      decoder_([this](const JobReport& report) { Report(report); }, BodySinkOf(saver_.get())),
      pacer_(options.baud) {}

// Gives -1, poll's value for no time limit, between jobs. With idleMs at 500 and the last byte 120
// ms ago it gives 380; once the time has passed it gives 0, because a negative value would wait
// without end.
int SimulatedPrinter::WaitMilliseconds() const {
  if (decoder_.BetweenJobs()) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      lastByte_ + std::chrono::milliseconds(options_.idleMs) - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

void SimulatedPrinter::Take(std::span<const std::uint8_t> bytes) {
  lastByte_ = Clock::now();
  // Asked before Feed, which may end this job or begin another.
  const bool jobStarts = decoder_.BetweenJobs();
  if (jobStarts) jobStart_ = lastByte_;
  decoder_.Feed(bytes);
  pacer_.Pace(bytes.size());
  if (jobStarts) pacer_.TakeIdle();  // the silence before a job is not the job's
  lastRead_ = Clock::now();
}

// The pause must not count as silence from the sender, which would end the job in progress.
void SimulatedPrinter::PauseOver() {
  lastByte_ = Clock::now();
  pacer_.ReaderBackAt(lastByte_);
}

void SimulatedPrinter::EndOfInput() {
  silence_ = true;
  decoder_.EndOfInput();
  silence_ = false;
}

bool SimulatedPrinter::EnoughJobs() const {
  return options_.jobs > 0 && decoder_.JobsReported() >= options_.jobs;
}

void SimulatedPrinter::Report(const JobReport& report) {
  if (options_.jobs > 0 && printed_ >= options_.jobs) return;  // --jobs: the rest go unseen
  ++printed_;
  ReportExtras extras;
  extras.link = tag_;  // with several links each report names its own
  if (saver_) {
    const SavedBody saved = saver_->Finish(report);
    extras.savedPath = saved.path.string();
    extras.saveError = saved.error;
  }
  // A job ended by silence is timed to the last read, so the idle wait is not added to it.
  const Clock::time_point now = silence_ ? lastRead_ : Clock::now();
  extras.seconds = std::chrono::duration<double>(now - jobStart_).count();
  if (options_.baud > 0) extras.lineIdle = std::chrono::duration<double>(pacer_.TakeIdle()).count();
  // A further job in the same read is timed from here, since Take sets the start at most once per
  // read.
  jobStart_ = now;
  PrintLine(options_.json ? FormatJson(report, extras) : FormatHuman(report, extras));
}

}  // namespace zelt::sim
