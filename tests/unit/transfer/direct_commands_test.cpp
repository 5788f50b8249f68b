/*
 * Runs the short printer commands against a fake port and compares the exact bytes, their division
 * into writes and what the user is told. Each test builds a link first and then a host on its
 * context with a port code. A command's bytes end up in link.device, its pauses and failure
 * messages in host.events, and the system's error text in host.reasons. Faults are set on the
 * device before the command runs, because the command opens, writes and closes within one call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_os_port.h"
#include "support/recording_host.h"
#include "transfer/direct_commands.h"

namespace zelt {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Writes = std::vector<Bytes>;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(DirectCommands, EachCommandSendsItsBytesInItsWritesAndCloses) {
  struct Case {
    const char* name;
    std::function<JobResult(JobHost&)> job;
    // One entry for each write, so the right bytes joined or cut differently still fail.
    Writes writes;
    std::vector<std::string> events;
  } cases[] = {
      {"init", InitializePrinter, {{0x5E, 0x64, 0x65, 0x66, 0x61, 0x75, 0x6C, 0x74, 0x0D, 0x0A}}, {}},
      {"change mode", ChangeMode, {B("~~INTERNALCOMMANDCA\r\n")}, {}},
      {"send three lines",
       [](JobHost& h) {
         // An empty line is not skipped: it goes out as a write of its own, holding just 0D 0A.
         return SendLines(h, {"A", "", "B"});
       },
       {{0x41, 0x0D, 0x0A}, {0x0D, 0x0A}, {0x42, 0x0D, 0x0A}},
       {}},
      {"send nothing", [](JobHost& h) { return SendLines(h, {}); }, {}, {}},
      {"continue read",
       [](JobHost& h) { return SendReadSequence(h, ReadSequence::Start); },
       {{0x10, 0x04, 0x0D}, {0x72, 0x6C, 0x0D}},
       {"pause 300", "pause 300"}},
      {"stop read",
       [](JobHost& h) { return SendReadSequence(h, ReadSequence::Stop); },
       {{0x0D}},
       {"pause 300"}},
  };
  for (const auto& c : cases) {
    // A new link for each case, so the opens, writes and closes counted below belong to that case
    // alone.
    test::FakeLink link;
    test::RecordingHost host(link.context, 2);
    // Sending no lines is a success too, and still opens and closes the port.
    EXPECT_EQ(c.job(host), JobResult::Done) << c.name;
    EXPECT_EQ(link.device.opened, std::vector<std::string>{"COM2"}) << c.name;
    EXPECT_EQ(link.device.writes, c.writes) << c.name;
    EXPECT_EQ(host.events, c.events) << c.name;
    EXPECT_FALSE(link.device.isOpen) << c.name;
    EXPECT_EQ(link.device.closes, 1) << c.name;
  }
  // 19 characters of command and the two line end bytes.
  EXPECT_EQ(B("~~INTERNALCOMMANDCA\r\n").size(), 21u);
}

TEST(DirectCommands, OpenFailureShowsTheCommandsOwnMessageAndSendsNothing) {
  struct Case {
    const char* name;
    std::function<JobResult(JobHost&)> job;
    std::string message;
  } cases[] = {
      {"init", InitializePrinter, "failure: Open port failed"},
      {"change mode", ChangeMode, "failure: Can't open port"},
      {"send", [](JobHost& h) { return SendLines(h, {"x"}); }, "failure: Open port failed"},
      {"read", [](JobHost& h) { return SendReadSequence(h, ReadSequence::Start); },
       "failure: Open port failed"},
  };
  for (const auto& c : cases) {
    test::FakeLink link;
    link.device.opens = false;
    link.device.errorText = "No such file or directory";
    test::RecordingHost host(link.context, 2);
    EXPECT_EQ(c.job(host), JobResult::OpenFailed) << c.name;
    // The event carries the command's own wording, which differs between commands, while the
    // system's text goes separately into reasons.
    EXPECT_EQ(host.events, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(host.reasons, std::vector<std::string>{"No such file or directory"}) << c.name;
    EXPECT_TRUE(link.device.writes.empty()) << c.name;
  }
}

TEST(DirectCommands, ANegativePortCodeIsAnOpenFailure) {
  test::FakeLink link;
  // The device is left willing to open, so the failure comes from the port code alone.
  test::RecordingHost host(link.context, -1);
  EXPECT_EQ(InitializePrinter(host), JobResult::OpenFailed);
  EXPECT_EQ(host.events, std::vector<std::string>{"failure: Open port failed"});
}

TEST(DirectCommands, AFailedWriteStopsTheCommandClosesThePortAndSaysSo) {
  test::FakeLink link;
  // Writes are numbered from 0, so 1 lets "one" through and fails "two"; "three" is then not
  // tried.
  link.device.failWriteNumber = 1;
  link.device.errorText = "Input/output error";
  test::RecordingHost host(link.context, 0);
  EXPECT_EQ(SendLines(host, {"one", "two", "three"}), JobResult::WriteFailed);
  EXPECT_EQ(link.device.writes, Writes{B("one\r\n")});
  EXPECT_EQ(host.events, std::vector<std::string>{"failure: Write to port failed"});
  EXPECT_EQ(host.reasons, std::vector<std::string>{"Input/output error"});
  EXPECT_FALSE(link.device.isOpen);
}

TEST(DirectCommands, ReadSequenceLocksOnlyWhileThePortIsOpen) {
  test::FakeLink link;
  test::RecordingHost host(link.context, 0);
  std::vector<std::string> seen;
  auto setBusy = [&](bool busy) {
    // Notes the port's state at the moment of the call, which makes the order visible: busy is set
    // after the port opens, and cleared only after it has closed.
    seen.push_back(std::string(busy ? "busy" : "free") + (link.device.isOpen ? " open" : " closed"));
  };
  EXPECT_EQ(SendReadSequence(host, ReadSequence::Stop, setBusy), JobResult::Done);
  EXPECT_EQ(seen, (std::vector<std::string>{"busy open", "free closed"}));

  link.device.opens = false;
  seen.clear();
  EXPECT_EQ(SendReadSequence(host, ReadSequence::Stop, setBusy), JobResult::OpenFailed);
  EXPECT_TRUE(seen.empty()) << "a port that does not open leaves the button alone";
}

}  // namespace
}  // namespace zelt
