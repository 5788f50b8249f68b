// Every job against every fault of the virtual printer, on a pseudo-terminal and on
// TCP, holding zelt-dl to the same promises each time: it ends within its time-outs
// plus a second, its exit status and message say what happened with the system's
// reason, its "N of M bytes" is what the printer received, nothing arrives twice, the
// port is free afterwards, the next job on the same printer arrives byte for byte, and
// a pause the printer makes itself never splits a job in its report.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/printer_sim_process.h"
#include "e2e/zelt_dl_fixture.h"
#include "sim/fault_spec.h"

namespace zelt::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const fs::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";  // fonts-dejavu-core

// zelt-dl's time-outs in these runs (connect, stall, drain): a run ends within the
// job's own time on a printer that behaves, the fault's time, these and a second.
constexpr auto kTimeouts = 3s;
// The printer reads at this rate (a slow fault takes a fraction of it): fast enough
// for the matrix, slow enough that a job is still arriving when a fault strikes.
constexpr const char* kBaud = "8000000";

enum class Transport { Pty, Tcp };

struct Job {
  const char* name;
  std::vector<std::string> args;  // FILE stands for the job's file
  std::size_t fileSize;           // 0: no file (a direct command); kFontFile: the font
};

constexpr std::size_t kFontFile = static_cast<std::size_t>(-1);

// Each job's name is also in tests/e2e/CMakeLists.txt, which runs the matrix job by job.
const Job kJobs[] = {
    {"firmware", {"firmware", "FILE"}, 20000},
    {"dl_firmware", {"dl-firmware", "FILE"}, 5000},
    {"font", {"font", "FILE", "--slot", "TD"}, kFontFile},
    {"table", {"table", "FILE", "--slot", "TC"}, 1300},
    {"raw", {"raw", "FILE"}, 30000},
    {"command", {"send", "^XA", "^XZ"}, 0},
};

struct FaultCase {
  const char* name;
  Transport transport;
  const char* spec;
  // What the message must say when the job did not get through: the system's reason.
  const char* reason;
  // The printer takes jobs again once the fault is over (or at once): the next job
  // must get through.
  bool ends;
  // The printer drops a connection it has taken bytes on. TCP cannot tell the sender
  // exactly what the printer got then: the printer's system acknowledges bytes before
  // the printer reads them (those in its receive buffer are lost with the connection,
  // and a sender that had all its bytes acknowledged has succeeded), and it may have
  // read bytes whose acknowledgement the system was still holding back (delayed
  // acknowledgement) when the reset went out. So "N of M" counts what the printer
  // acknowledged, which can differ from what it read by what was in flight, and the exit
  // status says whether everything was acknowledged. The other promises hold as ever.
  bool dropsConnection = false;
  // A write to a serial port has no time limit (a printer out of paper takes the rest
  // once it is refilled), so the operator ends the wait: Ctrl-C after the time-outs must
  // end the run within a second, with what went out told.
  bool waitsForTheOperator = false;
};

const FaultCase kFaults[] = {
    {"cts_off_for_a_time", Transport::Pty, "cts-off@64:300ms", "", true},
    {"cts_off_for_good", Transport::Pty, "cts-off@64", "Interrupted", false, false, true},
    {"stop_reading_for_a_time", Transport::Pty, "stop-reading@64:300ms", "", true},
    {"stop_reading_for_good", Transport::Pty, "stop-reading@64", "Interrupted", false, false, true},
    {"vanish_and_come_back", Transport::Pty, "vanish@64:300ms", "Input/output error", true},
    {"vanish_before_the_job", Transport::Pty, "vanish:300ms", "No such file or directory", true},
    {"vanish_for_good", Transport::Pty, "vanish@64", "Input/output error", false},
    {"slow", Transport::Pty, "slow:0.5", "", true},
    {"stop_reading_for_a_time", Transport::Tcp, "stop-reading@64:300ms", "", true},
    {"stop_reading_for_good", Transport::Tcp, "stop-reading@64", "stopped taking data", false},
    {"vanish_and_come_back", Transport::Tcp, "vanish@64:300ms", "(closed or lost the connection|refused)",
     true, true},
    {"vanish_for_good", Transport::Tcp, "vanish@64", "(closed or lost the connection|refused)", false, true},
    {"slow", Transport::Tcp, "slow:0.5", "", true},
    {"refuse_for_a_time", Transport::Tcp, "refuse:300ms", "refused", true},
    {"never_read_for_a_time", Transport::Tcp, "never-read:300ms", "", true},
    {"never_read_for_good", Transport::Tcp, "never-read", "stopped taking data", false},
    {"reset", Transport::Tcp, "reset@64", "(reset by peer|closed or lost the connection)", true, true},
    {"no_close", Transport::Tcp, "no-close", "", true},
};

void PrintTo(const Job& job, std::ostream* out) { *out << job.name; }
void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << (fault.transport == Transport::Pty ? "pty " : "tcp ") << fault.spec;
}

// The virtual printer of one case, keeping every byte it reads in a file.
class Printer {
 public:
  Printer(Transport transport, const fs::path& folder, const std::string& name, const std::string& fault)
      : record_(folder / (name + ".rec")) {
    std::vector<std::string> args = {"--record", record_.string(), "--idle-ms", "200", "--baud", kBaud};
    if (transport == Transport::Pty) {
      device_ = (folder / name).string();
      args.insert(args.end(), {"--link", device_});
    } else {
      args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    }
    if (!fault.empty()) args.insert(args.end(), {"--fault", fault});
    sim_.emplace(args);
    std::smatch match;
    if (!sim_->WaitFor(true, "listening on ") || !sim_->WaitFor(true, "\n") ||
        !std::regex_search(sim_->err, match, std::regex("listening on (\\S+)"))) {
      device_.clear();
    } else if (transport == Transport::Tcp) {
      device_ = "tcp://" + match[1].str();
    }
  }

  const std::string& Device() const { return device_; }
  std::string Received() const { return ReadFile(record_); }
  SimProcess& Sim() { return *sim_; }

  // What came once the printer has read all it will: its record stops growing.
  std::string Settled() {
    std::string now = Received();
    for (int quiet = 0; quiet < 3;) {
      std::this_thread::sleep_for(100ms);
      std::string later = Received();
      quiet = later.size() == now.size() ? quiet + 1 : 0;
      now = std::move(later);
    }
    return now;
  }

  // Stops the printer; what reached its buffers is read first.
  std::string Stopped() {
    kill(sim_->Pid(), SIGTERM);
    EXPECT_EQ(sim_->Wait(10s), 0) << sim_->err;
    return Received();
  }

 private:
  fs::path record_;
  std::string device_;
  std::optional<SimProcess> sim_;
};

// What a job sends to a printer that behaves, how long it takes there and what the
// printer reports of it.
struct Reference {
  std::string stream;
  std::chrono::milliseconds took{};
  std::vector<std::string> reports;
};

// The printer's reports without their times: "job 1: raw bytes, 30000 bytes -> OK".
std::vector<std::string> ReportsIn(const std::string& out) {
  std::vector<std::string> reports;
  const std::regex report(R"(^job \d+: .* -> [A-Z]+)");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, report)) reports.push_back(match[0]);
  }
  return reports;
}

// The printer's reports once it has made `count` of them, or after 5 s.
std::vector<std::string> ReportsOnceThere(SimProcess& sim, std::size_t count) {
  const auto deadline = SteadyClock::now() + 5s;
  while (ReportsIn(sim.out).size() < count && SteadyClock::now() < deadline)
    sim.WaitFor(false, "\x01", 100ms);
  return ReportsIn(sim.out);
}

class FaultMatrixTest : public ZeltDlTest, public ::testing::WithParamInterface<std::tuple<Job, FaultCase>> {
 protected:
  void SetUp() override {
    ZeltDlTest::SetUp();
    // The DL firmware job ends with its countdown, run here in five short ticks: what
    // the matrix checks is the stream and the exit, not the operator's five seconds.
    env_["ZELT_TEST_COUNTDOWN_TICK_MS"] = "20";
  }

  // The job's arguments against `device`.
  std::vector<std::string> JobArgs(const Job& job, Transport transport, const std::string& device) {
    std::vector<std::string> args = {"--quiet", "--connect-timeout", "1", "--stall-timeout",
                                     "1",       "--drain-timeout",   "1"};
    if (transport == Transport::Pty) {
      env_["ZELT_PORT_COM1"] = device;
      args.insert(args.end(), {"--port", "COM1"});
    } else {
      args.insert(args.end(), {"--device", device});
    }
    for (const std::string& arg : job.args) args.push_back(arg == "FILE" ? FilePath(job) : arg);
    return args;
  }

  // The job's file: the same name and bytes in every case, so its stream is too.
  std::string FilePath(const Job& job) {
    if (job.fileSize == kFontFile) return kFont.string();
    const fs::path path = folder_ / (std::string(job.name) + ".bin");
    if (!fs::exists(path)) File(path.filename().string(), Pattern(job.fileSize));
    return path.string();
  }

  std::string FileBytes(const Job& job) {
    return job.fileSize == 0 ? std::string() : ReadFile(FilePath(job));
  }

  ChildResult Timed(std::vector<std::string> args, std::chrono::milliseconds& took,
                    bool interruptAfterTimeouts = false) {
    ChildRun run;
    run.args = std::move(args);
    if (interruptAfterTimeouts) {
      run.whileRunning = [](pid_t child) {
        std::this_thread::sleep_for(kTimeouts);
        kill(child, SIGINT);
      };
    }
    run.timeout = 30s;
    const auto start = SteadyClock::now();
    ChildResult result = Run(std::move(run));
    took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return result;
  }

  // Made once for each job and transport in this process.
  const Reference& ReferenceOf(const Job& job, Transport transport) {
    static std::map<std::pair<std::string, Transport>, Reference> made;
    const auto key = std::make_pair(std::string(job.name), transport);
    if (const auto found = made.find(key); found != made.end()) return found->second;
    Printer good(transport, folder_, "reference", "");
    EXPECT_FALSE(good.Device().empty()) << good.Sim().err;
    Reference reference;
    const ChildResult result = Timed(JobArgs(job, transport, good.Device()), reference.took);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    reference.stream = good.Stopped();
    reference.reports = ReportsIn(good.Sim().out);
    EXPECT_FALSE(reference.stream.empty());
    EXPECT_FALSE(reference.reports.empty()) << good.Sim().out;
    return made[key] = reference;
  }
};

TEST_P(FaultMatrixTest, KeepsItsPromises) {
  const auto& [job, fault] = GetParam();
  if (job.fileSize == kFontFile) {
    ASSERT_TRUE(fs::exists(kFont)) << "install fonts-dejavu-core";
  }
  const sim::ParsedFault parsed = sim::ParseFault(fault.spec);
  ASSERT_TRUE(parsed.choice.fault.has_value()) << parsed.problem;
  const sim::Fault& planned = *parsed.choice.fault;
  const std::chrono::milliseconds lasts = planned.lasts.value_or(0ms);

  const Reference& reference = ReferenceOf(job, fault.transport);
  ASSERT_FALSE(HasFailure());
  const std::string& stream = reference.stream;

  Printer printer(fault.transport, folder_, "printer", fault.spec);
  ASSERT_FALSE(printer.Device().empty()) << printer.Sim().err;
  // A fault at the start has struck before the job begins.
  if (planned.offset == 0 && planned.kind != sim::FaultKind::Slow &&
      planned.kind != sim::FaultKind::NoClose) {
    ASSERT_TRUE(printer.Sim().WaitFor(true, "strikes")) << printer.Sim().err;
  }
  std::chrono::milliseconds took{};
  const ChildResult result =
      Timed(JobArgs(job, fault.transport, printer.Device()), took, fault.waitsForTheOperator);
  SCOPED_TRACE(result.err);
  EXPECT_FALSE(result.timedOut) << "zelt-dl hangs";
  // A slow printer stretches the job by the inverse of its fraction.
  const auto jobTime =
      std::chrono::duration_cast<std::chrono::milliseconds>(reference.took / planned.fraction);
  EXPECT_LE(took, jobTime + lasts + kTimeouts + 1s) << "zelt-dl took " << took.count() << " ms";

  // What the printer got, once it has read all it will. A fault at an offset the job
  // does not reach never strikes: the job must simply get through.
  const bool struck = printer.Sim().WaitFor(true, "strikes", 300ms);
  if (struck && fault.ends && (planned.lasts || planned.kind == sim::FaultKind::Reset)) {
    ASSERT_TRUE(printer.Sim().WaitFor(true, "is over", 5s)) << printer.Sim().err;
  }
  const std::string received = fault.ends ? printer.Settled() : printer.Stopped();

  // Nothing twice, nothing made up: what came is the start of the stream.
  ASSERT_LE(received.size(), stream.size());
  EXPECT_TRUE(received == stream.substr(0, received.size())) << "the printer got other bytes than the job's";

  if (received.size() < stream.size() && !(fault.dropsConnection && result.exitCode == 0)) {
    EXPECT_EQ(result.exitCode, 1) << received.size() << " of " << stream.size() << " bytes came";
  } else if (!fault.dropsConnection) {
    EXPECT_EQ(result.exitCode, 0) << "every byte came, yet zelt-dl says it failed";
  }
  if (result.exitCode != 0) {
    EXPECT_TRUE(std::regex_search(result.err, std::regex(fault.reason))) << "the reason is missing";
  }
  // A pause the printer makes itself (reading nothing, clear-to-send off, reading
  // slowly), longer than its --idle-ms, is no silence of the sender's: a job that came
  // whole is reported whole, as the printer that behaves reports it.
  if (received == stream && !fault.dropsConnection) {
    EXPECT_EQ(ReportsOnceThere(printer.Sim(), reference.reports.size()), reference.reports)
        << printer.Sim().out;
  }

  // A failure once the file has begun tells how many of its bytes went out: those
  // the printer got.
  std::smatch count;
  if (!fault.dropsConnection &&
      std::regex_search(result.err, count, std::regex("\\((\\d+) of (\\d+) bytes of the file went out\\)"))) {
    const std::string file = FileBytes(job);
    const std::size_t fileStart = stream.rfind(file);
    ASSERT_NE(fileStart, std::string::npos);
    EXPECT_EQ(std::stoull(count[2]), file.size());
    const std::size_t ofFile = std::min(file.size(), received.size() - std::min(received.size(), fileStart));
    EXPECT_EQ(std::stoull(count[1]), ofFile) << "of the file, the printer got " << ofFile << " bytes";
  }

  // The port is free, and a printer that is back takes the next job byte for byte (the
  // firmware job after the DL firmware job, which would add its five-second countdown).
  if (!fault.ends) {
    // The printer is gone for good by now; the next run is told so, not that the port
    // is in use.
    const ChildResult again = Run(JobArgs(job, fault.transport, printer.Device()));
    EXPECT_EQ(again.exitCode, 1) << again.err;
    EXPECT_FALSE(Contains(again.err, "in use")) << again.err;
    return;
  }
  const Job& next = std::string(job.name) == "dl_firmware" ? kJobs[0] : job;
  const Reference& nextReference = ReferenceOf(next, fault.transport);
  const std::size_t before = received.size();
  const ChildResult again = Run(JobArgs(next, fault.transport, printer.Device()));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_FALSE(Contains(again.err, "in use")) << again.err;
  const std::string after = printer.Settled();
  ASSERT_GE(after.size(), before);
  EXPECT_TRUE(after.substr(before) == nextReference.stream)
      << after.size() - before << " bytes came of " << nextReference.stream.size();
}

std::string CaseName(const ::testing::TestParamInfo<FaultMatrixTest::ParamType>& info) {
  const auto& [job, fault] = info.param;
  return std::string(job.name) + (fault.transport == Transport::Pty ? "_pty_" : "_tcp_") + fault.name;
}

INSTANTIATE_TEST_SUITE_P(EveryJobAndFault, FaultMatrixTest,
                         ::testing::Combine(::testing::ValuesIn(kJobs), ::testing::ValuesIn(kFaults)),
                         CaseName);

}  // namespace
}  // namespace zelt::test
