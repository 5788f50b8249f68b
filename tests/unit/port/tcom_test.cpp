/*
 * Pins how TCom opens a port, sets up its line, waits for clear-to-send, writes and closes, with a
 * FakeLink standing in for the operating system. A typical test builds the link, constructs a TCom
 * on its context, drives the TCom and then reads what the link's device, prompts and clock
 * recorded. The link is declared before the TCom, so the TCom is destroyed first and its closing
 * still reaches a live fake. Scripted input such as clearToSend, ctsScript and answers has to be
 * in place before the call that consumes it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "port/tcom.h"
#include "support/fake_os_port.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;
using test::FakeLink;

TEST(TComOpen, FormsTheDeviceNameFromThePortCode) {
  struct Case {
    PortCode code;
    // Has to own its text: the row for code 300 takes the path from a temporary FakeLink that is
    // gone once the array is built.
    std::string expectedName;
  } cases[] = {{0, "LPT1"}, {3, "COM3"}, {12, "COM12"}, {300, FakeLink().device.usbPath}};
  for (const auto& c : cases) {
    FakeLink link;
    TCom com(link.context);
    EXPECT_TRUE(com.Open(c.code, 100)) << c.code;
    ASSERT_EQ(link.device.opened.size(), 1u);
    EXPECT_EQ(link.device.opened[0], c.expectedName);
    EXPECT_EQ(com.Code(), c.code);
    // The hint of 100 is below 500, so events are prepared once per open.
    EXPECT_EQ(link.device.prepareEventsCalls, 1);
  }
}

TEST(TComOpen, NegativeCodeOrMissingUsbPrinterFailsClosed) {
  FakeLink link;
  link.device.usbPath.clear();
  TCom com(link.context);
  // A successful open comes first so that Code() holds 4, a value the failing calls can be seen to
  // keep or replace.
  ASSERT_TRUE(com.Open(4, 100));
  EXPECT_FALSE(com.Open(-1, 100));
  // Port 4 was open before the call, so a refused code also ends the earlier connection.
  EXPECT_FALSE(com.IsOpen());
  EXPECT_EQ(com.Code(), 4) << "a negative code leaves the stored code alone";
  EXPECT_FALSE(com.Open(kPortUsb, 100));
  EXPECT_EQ(com.Code(), kPortUsb) << "300 is stored whether or not a printer was found";
  EXPECT_FALSE(com.IsOpen());
}

TEST(TComOpen, AHintOf500OrMoreLeavesEventsAsTheDriverHasThem) {
  FakeLink link;
  TCom com(link.context);
  // 500 itself already counts as the upper range; the 100 used by the other tests leads to one
  // prepareEvents call.
  ASSERT_TRUE(com.Open(0, 500));
  EXPECT_EQ(link.device.prepareEventsCalls, 0);
}

// Code 7 lies between 6 and 8, which both set the line, yet it must leave the line alone, so the
// rule is not a plain range of codes.
TEST(TComOpen, LineSettingsDependOnThePort) {
  struct Case {
    PortCode code;
    bool setsLine;
  } cases[] = {{1, true}, {6, true}, {7, false}, {8, true}, {0, false}, {kPortUsb, false}};
  for (const auto& c : cases) {
    FakeLink link;
    TCom com(link.context);
    ASSERT_TRUE(com.Open(c.code, 100)) << c.code;
    if (!c.setsLine) {
      EXPECT_TRUE(link.device.lineSettingsSet.empty()) << c.code;
      // Nothing was recorded for this port, so indexing lineSettingsSet below would read past its
      // end.
      continue;
    }
    ASSERT_EQ(link.device.lineSettingsSet.size(), 1u) << c.code;
    const LineSettings& set = link.device.lineSettingsSet[0];
    EXPECT_EQ(set.BaudRate, 115200u);
    EXPECT_EQ(set.Parity, 0);
    EXPECT_EQ(set.ByteSize, 8);
    // 0 is the code for one stop bit, as StopBitsCode(1) returns, not a count.
    EXPECT_EQ(set.StopBits, 0);
  }
}

TEST(TComOpen, AUsbPathWithoutUsbLettersSaysUsbNotReadyAndStillOpens) {
  FakeLink link;
  link.device.usbPath = "\\\\?\\hid#vid_2d84&pid_0001#1";
  TCom com(link.context);
  EXPECT_TRUE(com.Open(kPortUsb, 100));
  EXPECT_EQ(link.prompts.messages, std::vector<std::string>{"USB not ready"});
  EXPECT_TRUE(link.device.lineSettingsSet.empty());
}

TEST(TComOpen, ARefusedConfigurationThrowsWithTheCodesPutIntoTheBlock) {
  FakeLink link;
  link.device.acceptsLineSettings = false;
  link.device.errorText = "A device attached to the system is not functioning.\r\n";
  TCom com(link.context);
  try {
    com.Open(2, 100);
    FAIL() << "expected PortStateError";
  } catch (const PortStateError& error) {
    // The system's text goes in unchanged, with its own CR LF, and is followed by a newline and
    // the four refused values. Stop bits therefore read 0, the code, where the line uses one.
    EXPECT_EQ(std::string(error.what()),
              "Set port state fault because A device attached to the system is not "
              "functioning.\r\n\nBaudrate=115200;Parity=0;Data length=8;Stop bits=0");
  }
  EXPECT_TRUE(com.IsOpen()) << "the handle stays open until the link is destroyed";
}

// Parity letters match in either case, and the unlisted 'm' falls back to 0 like 'N'. A stop-bit
// count of 3 likewise falls back to the code for one.
TEST(TComCodes, ParityAndStopBits) {
  EXPECT_EQ(TCom::ParityCode('E'), 2);
  EXPECT_EQ(TCom::ParityCode('e'), 2);
  EXPECT_EQ(TCom::ParityCode('O'), 1);
  EXPECT_EQ(TCom::ParityCode('o'), 1);
  EXPECT_EQ(TCom::ParityCode('N'), 0);
  EXPECT_EQ(TCom::ParityCode('m'), 0);
  EXPECT_EQ(TCom::StopBitsCode(1), 0);
  EXPECT_EQ(TCom::StopBitsCode(2), 2);
  EXPECT_EQ(TCom::StopBitsCode(3), 0);
}

TEST(TComWrite, CountZeroSendsNothingEvenWithCtsOff) {
  FakeLink link;
  TCom com(link.context);
  ASSERT_TRUE(com.Open(1, 100));
  // Turned off after Open, because opening a serial port waits for the signal too. The read count
  // taken next is a baseline, so the comparison covers Write alone.
  link.device.clearToSend = false;
  const int readsBefore = link.device.modemStatusReads;
  EXPECT_TRUE(com.Write("x", 0));
  EXPECT_TRUE(link.device.writes.empty());
  EXPECT_EQ(link.device.modemStatusReads, readsBefore);
}

TEST(TComWrite, NeverOpenedLinkFails) {
  FakeLink link;
  TCom com(link.context);
  EXPECT_FALSE(com.Write("abc", 3));
  EXPECT_FALSE(com.WriteByte(0x41));
}

TEST(TComWrite, SerialWritesReadTheModemStatusFirstOthersDoNot) {
  for (PortCode code : {0, 1, kPortUsb}) {
    FakeLink link;
    TCom com(link.context);
    ASSERT_TRUE(com.Open(code, 100));
    const int readsBefore = link.device.modemStatusReads;
    EXPECT_TRUE(com.Write("ab", 2));
    EXPECT_TRUE(com.WriteByte(0x0A));
    // Clear-to-send is on, so one status read is enough per call: Write and WriteByte together
    // make 2 on code 1, and 0 on the others.
    EXPECT_EQ(link.device.modemStatusReads - readsBefore, code == 1 ? 2 : 0) << code;
    EXPECT_EQ(link.device.AllBytes(), (std::vector<std::uint8_t>{'a', 'b', 0x0A}));
  }
}

TEST(TComWrite, AFailedWriteIsReportedWithTheSystemsReason) {
  FakeLink link;
  // Writes are counted from zero: WriteByte(1) is write 0 and passes, WriteByte(2) is write 1 and
  // fails.
  link.device.failWriteNumber = 1;
  link.device.errorText = "Input/output error";
  TCom com(link.context);
  ASSERT_TRUE(com.Open(0, 100));
  EXPECT_TRUE(com.WriteByte(1));
  EXPECT_FALSE(com.WriteByte(2));
  EXPECT_EQ(com.LastErrorText(), "Input/output error");
}

TEST(TComLifecycle, DestructionClosesAndCloseTwiceIsHarmless) {
  FakeLink link;
  {
    TCom com(link.context);
    ASSERT_TRUE(com.Open(1, 100));
    com.Close();
    com.Close();
    ASSERT_TRUE(com.Open(1, 100));
  }
  // The first Close counts one, the second adds nothing as the port is already closed, and leaving
  // the inner scope closes the reopened port.
  EXPECT_EQ(link.device.closes, 2);
  EXPECT_FALSE(link.device.isOpen);
}

TEST(TComLifecycle, OpeningAnOpenLinkClosesItFirstAndKeepsTheNewName) {
  FakeLink link;
  TCom com(link.context);
  ASSERT_TRUE(com.Open(1, 100));
  ASSERT_TRUE(com.Open(0, 100));
  // This one close is the first port's, done inside the second Open; LPT1 is still open here.
  EXPECT_EQ(link.device.closes, 1);
  EXPECT_EQ(com.DeviceName(), "LPT1");
  com.Close();
  EXPECT_EQ(com.DeviceName(), "LPT1") << "name and code stay after closing";
  EXPECT_EQ(com.Code(), 0);
}

// The clear-to-send wait, with a clock that moves only while the link sleeps.
class ClearToSendWait : public ::testing::Test {
 protected:
  // As a fixture member it outlives the TCom that each test body creates.
  FakeLink link;
};

TEST_F(ClearToSendWait, CtsOnFromTheStartNeverAsks) {
  TCom com(link.context);
  ASSERT_TRUE(com.Open(1, 100));
  ASSERT_TRUE(com.Write("x", 1));
  EXPECT_EQ(link.prompts.retryQuestions, 0);
}

TEST_F(ClearToSendWait, OpeningAsksAfterTwoSecondsAndNoFailsTheOpen) {
  link.device.clearToSend = false;
  // One answer is used per question: Yes buys another two seconds, and No then ends the opening.
  link.prompts.answers = {RetryAnswer::Yes, RetryAnswer::No};
  TCom com(link.context);
  EXPECT_FALSE(com.Open(3, 100));
  EXPECT_FALSE(com.IsOpen());
  EXPECT_EQ(link.prompts.retryQuestions, 2);
  // Each question comes after 2 s without CTS; the poll sleeps instead of spinning.
  EXPECT_GE(link.clock.slept(), 4s);
  EXPECT_LT(link.clock.slept(), 4s + 50ms);
  // Four seconds at 5 ms a poll is about 800 reads; a loop that did not sleep would go far beyond
  // 1000.
  EXPECT_LT(link.device.modemStatusReads, 1000);
  EXPECT_FALSE(com.LastErrorText().empty());
}

TEST_F(ClearToSendWait, CtsComingOnAfterAYesOpens) {
  link.device.clearToSend = true;
  // The script passes the 2 s mark once, giving one question, and runs out 0.5 s into the second
  // wait; after that clearToSend answers.
  link.device.ctsScript.assign(500, false);  // 2.5 s at 5 ms a poll
  link.prompts.answers = {RetryAnswer::Yes};
  TCom com(link.context);
  EXPECT_TRUE(com.Open(1, 100));
  EXPECT_EQ(link.prompts.retryQuestions, 1);
}

TEST_F(ClearToSendWait, DuringAWriteNoOnlyStartsTheWaitOver) {
  TCom com(link.context);
  ASSERT_TRUE(com.Open(2, 100));
  // Set after Open, which would otherwise use up the script. Questions fall at 2 s and 4 s, and
  // the signal returns at 5 s, before a third would be due at 6 s.
  link.device.ctsScript.assign(1000, false);  // 5 s without CTS, then on
  link.prompts.answers = {RetryAnswer::No, RetryAnswer::No};
  EXPECT_TRUE(com.Write("A", 1));
  EXPECT_EQ(link.prompts.retryQuestions, 2);
  EXPECT_EQ(link.device.AllBytes(), std::vector<std::uint8_t>{'A'});
}

TEST_F(ClearToSendWait, GivingUpDuringAWriteFailsItWithoutSending) {
  TCom com(link.context);
  ASSERT_TRUE(com.Open(2, 100));
  link.device.clearToSend = false;
  // In a write No restarts the wait, so it takes GiveUp to end it.
  link.prompts.answers = {RetryAnswer::No, RetryAnswer::GiveUp};
  EXPECT_FALSE(com.Write("A", 1));
  EXPECT_TRUE(link.device.writes.empty());
  EXPECT_NE(com.LastErrorText().find("not ready"), std::string::npos);
}

TEST_F(ClearToSendWait, ADeviceWithoutModemLinesCountsAsClear) {
  // An empty optional stands for a device that reports no status, which must neither block the
  // opening nor raise a question.
  link.device.clearToSend = std::nullopt;
  TCom com(link.context);
  ASSERT_TRUE(com.Open(1, 100));
  EXPECT_TRUE(com.Write("x", 1));
  EXPECT_EQ(link.prompts.retryQuestions, 0);
}

TEST_F(ClearToSendWait, ParallelAndUsbPortsNeverWait) {
  link.device.clearToSend = false;
  for (PortCode code : {0, kPortUsb}) {
    // Destroyed at the end of each pass, so the shared link is closed before the next port opens
    // on it.
    TCom com(link.context);
    ASSERT_TRUE(com.Open(code, 100));
    EXPECT_TRUE(com.Write("x", 1));
  }
  EXPECT_EQ(link.prompts.retryQuestions, 0);
  // Zero reads shows that the signal is not even looked at, rather than read and ignored.
  EXPECT_EQ(link.device.modemStatusReads, 0);
}

}  // namespace
}  // namespace zelt
