/*
 * Runs the firmware downloads from a chosen file through to the bytes on a fake port. The host
 * plays the user's side: chosenFile answers the file dialog, and the host records status lines,
 * pauses and messages. A download gets its file, reads it, and only then opens the port and sends
 * header, body, checksum and a closing block of 128 bytes. The tests compare the whole stream with
 * a separately built frame, and the division into writes with runs of size and count. Faults and
 * the chosen file must be set before the job is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/fake_os_port.h"
#include "support/printer_streams.h"
#include "support/recording_transfer_host.h"
#include "support/temp_file.h"
#include "transfer/file_loading.h"
#include "transfer/firmware_jobs.h"

namespace zelt {
namespace {

namespace printer = test::printer;
using test::B;
using test::Bytes;
using test::TextOf;

// The link is declared before the host because members are built in that order and the host takes
// the link's context. Port code 3 opens as COM3.
class FirmwareJob : public ::testing::Test {
 protected:
  test::FakeLink link;
  test::RecordingTransferHost host{link.context, 3};
};

TEST(FirmwareHeaders, AreFormattedWithTheSize) {
  EXPECT_EQ(FirmwareHeader(1300), "~O\r\nKORVI_FW_MARK_STRING,\r\nD0,1300\r\n");
  // 27 bytes up to the end of the mark line, then "D0,", four digits and CR LF make 36.
  EXPECT_EQ(FirmwareHeader(1300).size(), 36u);
  EXPECT_EQ(DlFirmwareHeader(1300), "\r\n~~INTERNALCOMMANDU,UPDATADLMODE,1300\r");
  EXPECT_EQ(DlFirmwareHeader(1300).size(), 39u);
  // A size above 32 bits must keep its digits.
  EXPECT_EQ(FirmwareHeader(5'000'000'000), "~O\r\nKORVI_FW_MARK_STRING,\r\nD0,5000000000\r\n");
  EXPECT_EQ(CrcText(0x374B), "374B");
  // The status text drops leading zeros, whereas the stream carries the checksum as two full
  // bytes.
  EXPECT_EQ(CrcText(0x0ABC), "ABC");
  EXPECT_EQ(CrcText(0x0000), "0");
}

TEST(FirmwareHeaders, ChunkSizeText) {
  EXPECT_EQ(ParseChunkSize("512"), 512);
  // The whole text must be a number: "12x" and "5 12" are rejected instead of being read as 12 and
  // 5.
  for (const char* bad : {"", "abc", "12x", "5 12"}) {
    EXPECT_THROW(ParseChunkSize(bad), std::invalid_argument) << bad;
  }
}

TEST_F(FirmwareJob, Sends1300BytesWithItsExactWriteCuts) {
  const Bytes body = test::PatternBytes(1300);
  test::TempFile file(body);
  host.chosenFile = file.Path();

  EXPECT_EQ(DownloadFirmware(host, 512), JobResult::Done);

  EXPECT_EQ(link.device.AllBytes(), B(printer::FirmwareFrame(TextOf(body))));
  // Pairs of write size and number of writes in a row. 58 bytes before the body and its first 512
  // bytes go out singly, the second chunk goes as one write, and the last 276 (1300 - 1024) go
  // singly again, followed by two checksum bytes and the closing 128.
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {
      {1, 20 + 36 + 2 + 512}, {512, 1}, {1, 276 + 2 + 128}};
  EXPECT_EQ(link.device.WriteRuns(), expected);
  EXPECT_EQ(host.filters, std::vector<std::string>{"*.bin (binary file)|*.bin|*.* |*.*"});
  EXPECT_EQ(link.device.opened, std::vector<std::string>{"COM3"});
  EXPECT_EQ(host.statusLines.back(), "1300 Bytes  CRC=" + CrcText(printer::CrcRegister(TextOf(body))));
  // The checksum appears in the last status line shown but is not kept in the status text.
  EXPECT_EQ(host.StatusText(), "1300 Bytes");
  EXPECT_EQ(host.color, GaugeColor::Blue);
  EXPECT_FALSE(host.progressShown);
  EXPECT_FALSE(link.device.isOpen);
}

TEST_F(FirmwareJob, ReferenceBodiesGiveTheirCrcBytes) {
  struct Case {
    std::string body;
    // High byte first: 374B goes out as 37 4B. An empty body leaves the register at its start
    // value, FFFF.
    Bytes crcBytes;
    std::string status;
  } cases[] = {{"123456789", {0x37, 0x4B}, "9 Bytes  CRC=374B"}, {"", {0xFF, 0xFF}, "41 Bytes  CRC=FFFF"}};
  for (const auto& c : cases) {
    test::FakeLink fresh;
    test::RecordingTransferHost h(fresh.context, 3);
    test::TempFile file(c.body);
    h.chosenFile = file.Path();
    h.StatusText() = "41 Bytes";  // an empty body shows the CRC after what was there
    ASSERT_EQ(DownloadFirmware(h, 512), JobResult::Done);
    const Bytes all = fresh.device.AllBytes();
    ASSERT_GE(all.size(), 130u);
    // The checksum sits just before the closing 128 bytes, hence 130 from the end.
    EXPECT_EQ(Bytes(all.end() - 130, all.end() - 128), c.crcBytes) << c.body;
    EXPECT_EQ(h.statusLines.back(), c.status);
    if (c.body.empty()) {
      EXPECT_NE(std::string(all.begin(), all.end()).find("D0,0\r\n"), std::string::npos);
    }
  }
}

TEST_F(FirmwareJob, CancelOpenFailureAndChunkSizeEndBeforeAnythingIsSent) {
  // No file has been chosen yet, which the host reports as a cancelled dialog.
  EXPECT_EQ(DownloadFirmware(host, 512), JobResult::Cancelled);
  EXPECT_TRUE(link.device.opened.empty());

  EXPECT_EQ(DownloadFirmware(host, 0), JobResult::Refused);
  EXPECT_EQ(DownloadFirmware(host, 2049), JobResult::Refused);
  // The one dialog counted is that of the cancelled call above.
  EXPECT_EQ(host.filters.size(), 1u) << "a bad chunk size is refused before the dialog";

  test::TempFile file("abc");
  host.chosenFile = file.Path();
  link.device.opens = false;
  EXPECT_EQ(DownloadFirmware(host, 512), JobResult::OpenFailed);
  EXPECT_EQ(host.plain.events.back(), "failure: Open port failed");
  EXPECT_FALSE(host.progressShown);
  EXPECT_TRUE(link.device.writes.empty());
}

TEST_F(FirmwareJob, AnUnreadableFileThrowsAndTheLinkClosesOnTheWayOut) {
  host.chosenFile = "/nonexistent/zelt/firmware.bin";
  EXPECT_THROW(DownloadFirmware(host, 512), FileReadError);
  EXPECT_FALSE(link.device.isOpen);
  EXPECT_TRUE(link.device.opened.empty());  // read before the port opens
}

TEST_F(FirmwareJob, AFailedWriteEndsTheJobClosedHiddenAndCounted) {
  test::TempFile file(test::PatternBytes(1300));
  host.chosenFile = file.Path();
  // Writes count from 0 and here carry one byte each. Numbers 0 to 57 come before the body, so
  // write 158 is the body's 101st byte and 100 have gone out.
  link.device.failWriteNumber = 58 + 100;  // inside the first, bytewise chunk
  link.device.errorText = "Input/output error\n";
  EXPECT_EQ(DownloadFirmware(host, 512), JobResult::WriteFailed);
  EXPECT_EQ(host.plain.events.back(), "failure: Write to port failed");
  // The line end of the system's text is removed before the count is added.
  EXPECT_EQ(host.plain.reasons.back(), "Input/output error (100 of 1300 bytes of the file went out)");
  EXPECT_FALSE(link.device.isOpen);
  EXPECT_FALSE(host.progressShown);
  EXPECT_EQ(host.statusLines.back(), "100 Bytes");
}

TEST_F(FirmwareJob, AFailedHeaderWriteIsAFailureToo) {
  test::TempFile file("abc");
  host.chosenFile = file.Path();
  link.device.failWriteNumber = 0;
  EXPECT_EQ(DownloadFirmware(host, 512), JobResult::WriteFailed);
  EXPECT_FALSE(link.device.isOpen);
}

TEST_F(FirmwareJob, ContinueSendsPassAfterPassUntilThePortNoLongerOpens) {
  test::TempFile file("first");
  host.chosenFile = file.Path();
  // The third pass finds no port, which is how the repetition ends.
  link.device.opensLeft = 2;
  std::vector<int> passes;
  int done = -1;
  const auto onPass = [&](int pass) {
    passes.push_back(pass);
    if (pass == 2) file.Write(B("second!"));  // each pass reads the file anew
  };
  // Done, although the last open failed, because earlier passes went through. onPass is called
  // before the port opens, so it sees pass 3, while the count of finished passes stays at 2.
  EXPECT_EQ(DownloadFirmwareRepeatedly(host, onPass, &done), JobResult::Done);
  EXPECT_EQ(passes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(done, 2);

  EXPECT_EQ(link.device.AllBytes(), B(printer::FirmwareFrame("first") + printer::FirmwareFrame("second!")));
  // Repeated downloads take no chunk size and write the body bytewise throughout.
  for (std::size_t size : link.device.WriteSizes()) EXPECT_EQ(size, 1u);
  EXPECT_EQ(host.plain.events,
            (std::vector<std::string>{"pause 50", "show progress", "hide progress", "pause 3000", "pause 50",
                                      "show progress", "hide progress", "pause 3000",
                                      "failure: Open port failed"}));
  EXPECT_EQ(host.statusLines.back(), "7 Bytes") << "Continue shows no CRC";
}

TEST_F(FirmwareJob, ContinueWithThePrinterUnreachableSendsNothing) {
  test::TempFile file("x");
  host.chosenFile = file.Path();
  link.device.opens = false;
  std::vector<int> passes;
  // When even the first pass cannot open the port the result is OpenFailed, not Done. The count of
  // passes may be left out.
  EXPECT_EQ(DownloadFirmwareRepeatedly(host, [&](int p) { passes.push_back(p); }), JobResult::OpenFailed);
  EXPECT_EQ(passes, std::vector<int>{1});
  EXPECT_EQ(host.plain.events, std::vector<std::string>{"failure: Open port failed"});
}

TEST_F(FirmwareJob, DlSendsUpTo128KiBInItsCutsAndStartsTheCountdown) {
  // 128 * 1024 bytes, the largest size still accepted.
  const Bytes body = test::PatternBytes(131072);
  test::TempFile file(body);
  host.chosenFile = file.Path();
  EXPECT_EQ(DownloadDlFirmware(host), JobResult::Done);

  EXPECT_EQ(link.device.AllBytes(), B(printer::DlFirmwareFrame(TextOf(body))));
  // Unlike the other download, the header is one write and the body goes in blocks from its first
  // byte: 131072 / 512 = 256 of them.
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {
      {5, 1}, {20, 1}, {DlFirmwareHeader(131072).size(), 1}, {512, 256}, {2, 1}, {128, 1}};
  EXPECT_EQ(link.device.WriteRuns(), expected);
  EXPECT_EQ(host.filters, std::vector<std::string>{"*.* |*.*|"});
  // Progress is not hidden at the end: the countdown is the job's last event.
  EXPECT_EQ(host.plain.events, (std::vector<std::string>{"show progress", "pause 50", "countdown"}));
  EXPECT_FALSE(link.device.isOpen);
}

TEST_F(FirmwareJob, DlRefusesOneByteMoreBeforeThePortOpens) {
  test::TempFile file(test::PatternBytes(131073));
  host.chosenFile = file.Path();
  EXPECT_EQ(DownloadDlFirmware(host), JobResult::Refused);
  EXPECT_EQ(host.plain.events, std::vector<std::string>{"failure: DL MODE SHOW LESS THEN 128KByte"});
  // The size is checked after reading the file and before the port is touched.
  EXPECT_TRUE(link.device.opened.empty());
}

TEST_F(FirmwareJob, DlOpenFailureSaysCantOpenPort) {
  test::TempFile file("abc");
  host.chosenFile = file.Path();
  link.device.opens = false;
  EXPECT_EQ(DownloadDlFirmware(host), JobResult::OpenFailed);
  EXPECT_EQ(host.plain.events, std::vector<std::string>{"failure: Can't open port"});
}

}  // namespace
}  // namespace zelt
