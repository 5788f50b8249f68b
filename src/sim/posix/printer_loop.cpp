#include "sim/posix/printer_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sim/body_saver.h"
#include "sim/line_pacer.h"
#include "sim/posix/pty_link.h"
#include "sim/posix/stop_signals.h"
#include "sim/posix/tcp_listener.h"
#include "sim/report_format.h"
#include "sim/stream_decoder.h"

namespace zelt::sim {
namespace {

using Clock = std::chrono::steady_clock;

void PrintLine(std::string line) {
  // One write a report: the printers of one process never interleave their lines.
  static std::mutex mutex;
  line += '\n';
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// With several links each report names its link: "LINK: job 1: ..." or {"link":...}.
std::string Tagged(const std::string& report, const std::string& link, bool json) {
  if (link.empty()) return report;
  if (json && !report.empty() && report.front() == '{') {
    return "{\"link\":" + JsonString(link) + "," + report.substr(1);
  }
  return link + ": " + report;
}

int Loop(const SimOptions& options, PrinterInput& input, StopSignals& stop, const std::string& tag) {
  std::unique_ptr<BodySaver> saver;
  if (!options.saveFolder.empty()) {
    // Several printers keep their bodies apart: DIR/<link's name>/.
    const std::string folder =
        tag.empty() ? options.saveFolder
                    : options.saveFolder + "/" + std::filesystem::path(tag).filename().string();
    saver = std::make_unique<BodySaver>(folder);
  }

  // A job's time runs from the read that brought its first byte to its report.
  // A job that a silence ends was over when its last byte had been read.
  Clock::time_point jobStart = Clock::now();
  Clock::time_point lastRead = jobStart;
  bool silence = false;
  auto endOfInput = [&](StreamDecoder& decoder) {
    silence = true;
    decoder.EndOfInput();
    silence = false;
  };
  std::uint64_t printed = 0;
  auto onReport = [&](const JobReport& report) {
    if (options.jobs > 0 && printed >= options.jobs) return;  // --jobs: the rest go unseen
    ++printed;
    ReportExtras extras;
    if (saver) {
      const SavedBody saved = saver->Finish(report);
      extras.savedPath = saved.path.string();
      extras.saveError = saved.error;
    }
    const Clock::time_point now = silence ? lastRead : Clock::now();
    extras.seconds = std::chrono::duration<double>(now - jobStart).count();
    jobStart = now;
    PrintLine(
        Tagged(options.json ? FormatJson(report, extras) : FormatHuman(report, extras), tag, options.json));
  };
  StreamDecoder::BodySink onBody;
  if (saver) {
    onBody = [&](std::uint64_t number, JobKind kind, std::span<const std::uint8_t> bytes) {
      saver->Write(number, kind, bytes);
    };
  }
  StreamDecoder decoder(onReport, onBody);
  LinePacer pacer(options.baud);
  std::vector<std::uint8_t> buffer(pacer.SliceSize());
  const auto idle = std::chrono::milliseconds(options.idleMs);
  Clock::time_point lastByte = Clock::now();
  auto enoughJobs = [&] { return options.jobs > 0 && decoder.JobsReported() >= options.jobs; };

  std::fprintf(stderr, "zelt-printer-sim: listening on %s\n", input.Where().c_str());
  std::fflush(stderr);

  while (!enoughJobs()) {
    int timeout = -1;
    if (!decoder.BetweenJobs()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lastByte + idle - Clock::now());
      timeout = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd fds[2] = {{input.Fd(), POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "zelt-printer-sim: poll failed: %s\n", std::strerror(errno));
      return 1;
    }
    if (stop.Raised() || fds[1].revents != 0) break;
    if (ready == 0) {
      endOfInput(decoder);
      continue;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t got = input.Read(buffer.data(), buffer.size());
    if (got < 0) {
      std::fprintf(stderr, "zelt-printer-sim: reading the line failed: %s\n", std::strerror(errno));
      return 1;
    }
    if (got == 0) continue;
    lastByte = Clock::now();
    if (decoder.BetweenJobs()) jobStart = lastByte;
    decoder.Feed({buffer.data(), static_cast<std::size_t>(got)});
    pacer.Pace(static_cast<std::size_t>(got));
    lastRead = Clock::now();
  }
  // Stopped or done: a job still arriving is reported with what came.
  if (!enoughJobs()) endOfInput(decoder);
  return 0;
}

}  // namespace

int RunPrinter(const SimOptions& options) {
  try {
    StopSignals stop;
    if (options.listen) {
      TcpListener listener(*options.listen, options.baud);
      return Loop(options, listener, stop, {});
    }
    if (options.linkPaths.size() == 1) {
      PtyLink link(options.linkPaths.front());
      return Loop(options, link, stop, {});
    }
    // Every link is made before any printer listens, so a link that cannot be made
    // fails the whole run at once.
    std::vector<std::unique_ptr<PtyLink>> links;
    for (const std::string& path : options.linkPaths) links.push_back(std::make_unique<PtyLink>(path));
    std::vector<int> results(links.size(), 0);
    std::vector<std::thread> printers;
    for (std::size_t i = 0; i < links.size(); ++i) {
      printers.emplace_back([&, i] { results[i] = Loop(options, *links[i], stop, links[i]->LinkPath()); });
    }
    for (std::thread& printer : printers) printer.join();
    return *std::max_element(results.begin(), results.end());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelt-printer-sim: %s\n", error.what());
    return 1;
  }
}

}  // namespace zelt::sim
