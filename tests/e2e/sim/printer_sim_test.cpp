/*
 * Runs the virtual printer as a child process and checks what a user sees of it: its reports,
 * messages, exit status, saved bodies and the symbolic links it makes. A test starts the printer
 * on paths in a fresh temporary folder, waits on standard error for "listening on", and writes
 * jobs through the link as a sender would. Reports are then read from standard output. The printer
 * ends by itself after its --jobs count, on a usage or start error, or on SIGTERM. Waiting for its
 * words before the next step is what keeps the tests free of races.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/printer_sim_process.h"
#include "support/printer_streams.h"

namespace zelt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::SimProcess;

// Gives each test its own folder, so links and saved bodies of different tests cannot meet. The
// printer processes are locals of the test bodies, so they are gone before TearDown removes the
// folder.
class PrinterSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/zelt-sim-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Only a path so far: the printer makes the link, or a test puts something in its place first.
    link_ = folder_ / "COM1";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes to the link as a sender does: open, write everything, close.
  static void Send(const fs::path& link, const std::string& bytes) {
    // O_NOCTTY keeps the pseudo-terminal behind the link from becoming the test's controlling
    // terminal.
    const int fd = open(link.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0) << "cannot open " << link;
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A terminal may take only part of the bytes, so the loop goes on from what was accepted.
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  }

  fs::path folder_;
  fs::path link_;
};

TEST_F(PrinterSimTest, VerifiesAFirmwareDownloadThroughItsLinkAndRemovesTheLink) {
  std::string body;
  // 7 is odd, so the low byte runs through all 256 values before it repeats (i = 37 gives 259,
  // kept as 3). The body thus holds zeros, line ends and control bytes, which must come through
  // unchanged.
  for (int i = 0; i < 5000; ++i) body += static_cast<char>((i * 7) & 0xFF);
  body.replace(0, 9, "123456789");
  const fs::path saved = folder_ / "bodies";

  // With --jobs 1 the printer exits by itself after the report, so no signal is needed before
  // Wait.
  SimProcess sim({"--link", link_.string(), "--json", "--jobs", "1", "--save", saved.string()});
  ASSERT_TRUE(sim.WaitFor(true, "listening on " + link_.string())) << sim.err;
  ASSERT_TRUE(fs::is_symlink(link_));

  Send(link_, printer::FirmwareFrame(body));
  ASSERT_TRUE(sim.WaitFor(false, "\n")) << sim.err;
  EXPECT_EQ(sim.Wait(), 0) << sim.err;

  EXPECT_NE(sim.out.find(R"("kind":"firmware","status":"ok")"), std::string::npos) << sim.out;
  EXPECT_NE(sim.out.find(R"("declared":5000,"received":5000)"), std::string::npos) << sim.out;
  EXPECT_NE(sim.out.find(R"("crc_ok":true,"trailer":128,"trailer_ok":true)"), std::string::npos) << sim.out;
  EXPECT_EQ(std::count(sim.out.begin(), sim.out.end(), '\n'), 1) << sim.out;
  std::ifstream file(saved / "job-0001-firmware.bin", std::ios::binary);
  std::stringstream kept;
  kept << file.rdbuf();
  EXPECT_EQ(kept.str(), body);
  // symlink_status looks at the link itself. Plain exists would follow it and also call a dangling
  // link absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

TEST_F(PrinterSimTest, ATerminatedPrinterReportsThePartialJobAndLeavesNoLink) {
  // A stale link of an earlier run is replaced.
  fs::create_symlink("/dev/pts/does-not-exist", link_);
  // The idle time is far longer than the test, so it is the signal that ends the partial job, not
  // the silence after it.
  SimProcess sim({"--link", link_.string(), "--idle-ms", "60000"});
  ASSERT_TRUE(sim.WaitFor(true, "listening on")) << sim.err;

  std::string stream = printer::FirmwareFrame("123456789");
  Send(link_, stream.substr(0, 60));  // the header and part of the body
  // Nothing is printed for an unfinished job that could be waited for, so the printer gets time to
  // read the bytes.
  usleep(300000);
  kill(sim.Pid(), SIGTERM);
  // Wait gives -1 for a process killed by a signal, so 0 shows that the printer caught SIGTERM and
  // exited in order.
  EXPECT_EQ(sim.Wait(), 0) << sim.err;
  EXPECT_NE(sim.out.find("job 1: firmware D0 "), std::string::npos) << sim.out;
  EXPECT_NE(sim.out.find("INCOMPLETE"), std::string::npos) << sim.out;
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

// A body that cannot be saved: the job is still reported, with the reason, and the
// printer goes on with the next job.
TEST_F(PrinterSimTest, ASaveThatFailsSaysWhyAndStillReportsTheJob) {
  const fs::path saved = folder_ / "bodies";
  fs::create_directories(saved / "job-0001-firmware.bin");  // a folder where the file goes
  SimProcess sim({"--link", link_.string(), "--jobs", "2", "--idle-ms", "200", "--save", saved.string()});
  ASSERT_TRUE(sim.WaitFor(true, "listening on")) << sim.err;
  const std::string stream = printer::FirmwareFrame("123456789");
  Send(link_, stream);
  // The first report must be out before the second job is sent, which keeps the two jobs apart.
  ASSERT_TRUE(sim.WaitFor(false, "\n")) << sim.err;
  Send(link_, stream);
  EXPECT_EQ(sim.Wait(), 0) << sim.err;
  sim.WaitFor(false, "saved as");
  EXPECT_NE(sim.out.find("job 1: firmware D0 "), std::string::npos) << sim.out;
  EXPECT_NE(sim.out.find("-> OK, "), std::string::npos) << sim.out;
  EXPECT_NE(sim.out.find(", not saved: cannot write " + (saved / "job-0001-firmware.bin").string() +
                         ": Is a directory\n"),
            std::string::npos)
      << sim.out;
  // The failed save still used up its number: the second body is job-0002.
  EXPECT_NE(sim.out.find("saved as " + (saved / "job-0002-firmware.bin").string() + "\n"), std::string::npos)
      << sim.out;
}

TEST_F(PrinterSimTest, NegativeOrMalformedNumbersAreWrongUsage) {
  for (const std::vector<std::string>& option : {std::vector<std::string>{"--jobs", "-1"},
                                                 {"--jobs", "1.5"},
                                                 {"--jobs", "x"},
                                                 {"--idle-ms", "-5"},
                                                 {"--baud", "-9600"}}) {
    SCOPED_TRACE(option[0] + " " + option[1]);
    // The link is valid, so the number is the only thing wrong with the command line.
    std::vector<std::string> args = {"--link", link_.string()};
    args.insert(args.end(), option.begin(), option.end());
    SimProcess sim(args);
    EXPECT_EQ(sim.Wait(), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  }
}

TEST_F(PrinterSimTest, RefusesToReplaceAFileThatIsNotALink) {
  std::ofstream(link_) << "keep me";
  SimProcess sim({"--link", link_.string()});
  // Status 1 is a failure at run time, unlike the 2 of wrong usage.
  EXPECT_EQ(sim.Wait(), 1);
  // Wait collects only standard output, so the message on standard error has to be read here.
  sim.WaitFor(true, "\n", 500ms);
  EXPECT_NE(sim.err.find("not a symbolic link"), std::string::npos) << sim.err;
  std::ifstream file(link_);
  std::string text;
  std::getline(file, text);
  EXPECT_EQ(text, "keep me");
}

// A fault that cannot happen on the printer asked for, or names no link of it, is wrong
// usage, said before any link is made.
TEST_F(PrinterSimTest, AFaultThatDoesNotFitIsWrongUsage) {
  const std::string link = link_.string();
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--link", link, "--fault", "refuse"}, "refuse needs a network printer"},
      {{"--link", link, "--fault", "reset@10"}, "reset needs a network printer"},
      {{"--listen", "127.0.0.1:0", "--fault", "cts-off"}, "no clear-to-send line"},
      {{"--link", link, "--fault", "/elsewhere=vanish"}, "/elsewhere is none of the --link paths"},
      {{"--link", link, "--fault", "vanish", "--fault", "slow:0.5"}, "already has a fault"},
      {{"--link", link, "--fault", "vanish:forever"}, "the duration must be"},
      {{"--link", link, "--fault-seed", "-1", "--fault", "random"}, "--fault-seed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    SimProcess sim(c.args);
    EXPECT_EQ(sim.Wait(), 2);
    sim.WaitFor(true, c.says, 500ms);
    EXPECT_NE(sim.err.find(c.says), std::string::npos) << sim.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  }
}

// A random fault is drawn again from the same seed, each link of several its own; a
// fault named for one link holds there; a link that vanishes is gone from its path
// until it comes back there.
TEST_F(PrinterSimTest, FaultsAreRepeatableAndPerLinkAndALinkVanishesAndComesBack) {
  const fs::path second = folder_ / "COM2";
  const auto drawn = [&] {
    // The fault without a path goes to the first link, and the one named for the second link holds
    // there.
    SimProcess sim({"--link", link_.string(), "--link", second.string(), "--fault", "random", "--fault-seed",
                    "12345", "--fault", second.string() + "=vanish:400ms"});
    EXPECT_TRUE(sim.WaitFor(true, link_.string() + ": fault ")) << sim.err;
    EXPECT_TRUE(sim.WaitFor(true, second.string() + ": fault vanish:400ms strikes")) << sim.err;
    // This has to run within the 400 ms that the link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(second)));
    EXPECT_TRUE(sim.WaitFor(true, second.string() + ": fault vanish:400ms is over")) << sim.err;
    // Unlike the check above, this follows the link, so its target must exist too.
    EXPECT_TRUE(fs::exists(second));  // a new pseudo-terminal at the same path
    kill(sim.Pid(), SIGTERM);
    EXPECT_EQ(sim.Wait(), 0) << sim.err;
    // Cuts out the first link's fault line up to its line end. Both runs use the same folder, so
    // the lines can be compared whole.
    const auto start = sim.err.find(link_.string() + ": fault ");
    return sim.err.substr(start, sim.err.find('\n', start) - start);
  };
  const std::string first = drawn();
  EXPECT_EQ(drawn(), first);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(second)));
}

}  // namespace
}  // namespace zelt::test

namespace zelt::test {
namespace {

// Several printers in one process: each link reports its own jobs, named by its link,
// and a stop removes every link.
TEST_F(PrinterSimTest, SeveralLinksReportEachJobWithItsLink) {
  const fs::path second = folder_ / "COM2";
  SimProcess sim({"--link", link_.string(), "--link", second.string(), "--json", "--idle-ms", "100"});
  ASSERT_TRUE(sim.WaitFor(true, "listening on " + second.string())) << sim.err;
  ASSERT_TRUE(sim.WaitFor(true, "listening on " + link_.string())) << sim.err;

  Send(second, std::string(printer::kInitialise));
  // Waiting for this report before the other link gets its job fixes the order of the two reports
  // checked below.
  ASSERT_TRUE(sim.WaitFor(false, "\n")) << sim.err;
  Send(link_, printer::FirmwareFrame("123456789"));
  // This may return in the middle of the line; Wait reads the rest.
  ASSERT_TRUE(sim.WaitFor(false, "\"kind\":\"firmware\"")) << sim.out;
  kill(sim.Pid(), SIGTERM);
  EXPECT_EQ(sim.Wait(), 0) << sim.err;

  std::istringstream lines(sim.out);
  std::vector<std::string> reports;
  for (std::string line; std::getline(lines, line);) reports.push_back(line);
  ASSERT_EQ(reports.size(), 2u) << sim.out;
  // rfind from position 0 can match only at the start, so this checks that the line begins with
  // its link.
  EXPECT_EQ(reports[0].rfind("{\"link\":\"" + second.string() + "\",", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find("\"kind\":\"init\""), std::string::npos) << reports[0];
  EXPECT_EQ(reports[1].rfind("{\"link\":\"" + link_.string() + "\",", 0), 0u) << reports[1];
  EXPECT_NE(reports[1].find("\"crc_ok\":true"), std::string::npos) << reports[1];
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(second)));
}

}  // namespace
}  // namespace zelt::test
