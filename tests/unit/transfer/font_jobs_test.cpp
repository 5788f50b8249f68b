/*
 * Runs the downloads of fonts, font tables and raw files against a fake port. A font or table
 * opens the port twice: the first time for a header with slot, name and size, and after a pause
 * again for the file's bytes. A raw file has no header but opens twice as well, and shows a
 * message before sending. Names are checked and the file is read before the first open, so a
 * refusal or a read error leaves the printer untouched. The tests compare the stream, the runs of
 * equal write sizes and the host's events, and set the file and faults beforehand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/fake_os_port.h"
#include "support/printer_streams.h"
#include "support/recording_transfer_host.h"
#include "support/temp_file.h"
#include "transfer/file_loading.h"
#include "transfer/font_jobs.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;
using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
using test::B;
using test::Bytes;
using test::TextOf;
namespace printer = test::printer;
using test::TempFolder;

// Records how many writes had gone out when the job showed a message.
class WatchingHost : public test::RecordingTransferHost {
 public:
  // Keeps a reference to the device, so the device must outlive the host.
  WatchingHost(const LinkContext& link, PortCode port, const test::FakeDevice& device)
      : RecordingTransferHost(link, port), device_(device) {}
  void ShowMessage(const std::string& text) override {
    RecordingTransferHost::ShowMessage(text);
    // Read at the time of the message: a count taken after the job could not show whether the
    // message came before the first byte.
    writesAtMessage.push_back(device_.writes.size());
    progressShownAtMessage = progressShown;
  }
  std::vector<std::size_t> writesAtMessage;
  // Starts as true so that the check for false passes only if a message was really shown.
  bool progressShownAtMessage = true;

 private:
  const test::FakeDevice& device_;
};

// The link must stay first: the host is built from its context and refers to its device. The
// device is shared by all jobs of one test, so tests with several jobs clear its records in
// between where they compare them.
class FontJobs : public ::testing::Test {
 protected:
  test::FakeLink link;
  WatchingHost host{link.context, 3, link.device};
  TempFolder folder;
};

// 22 bytes long, which the write numbers of the failing body test depend on.
const std::string kName = "DejaVu Sans (TrueType)";

TEST(FontHeaders, SlotLettersAndHeaderText) {
  EXPECT_EQ(SlotLetter(0), 'A');
  EXPECT_EQ(SlotLetter(1), 'B');
  EXPECT_EQ(SlotLetter(25), 'Z');
  // Without a slot the header carries '@', the character before 'A' in ASCII.
  EXPECT_EQ(SlotLetter(kNoSlot), '@');
  EXPECT_EQ(FontHeader('B', "N", 1300), "\r\n~H,TTF,BN,1300\r");
  // 12 fixed bytes, slot letter included, then the name and the digits of the size.
  EXPECT_EQ(FontHeader('B', "N", 1300).size(), 12u + 1 + 4);
  EXPECT_EQ(FontTableHeader('A', "table.old", 1300), "\r\n~H,TTF_TABLE,Atable.old,1300\r");
  // The longer keyword makes the fixed part 18 bytes. An empty name is still a valid header here.
  EXPECT_EQ(FontTableHeader('A', "", 7).size(), 18u + 0 + 1);

  // A slot is a letter in either case, with or without a T before it. "T" alone is the letter
  // itself, slot 19, and not a prefix that lacks its letter.
  const std::pair<const char*, std::optional<int>> slots[] = {{"TA", 0},
                                                              {"tb", 1},
                                                              {"TZ", 25},
                                                              {"A", 0},
                                                              {"z", 25},
                                                              {"T", 19},
                                                              {"", std::nullopt},
                                                              {"TAA", std::nullopt},
                                                              {"T1", std::nullopt},
                                                              {"XA", std::nullopt}};
  for (const auto& [text, index] : slots) EXPECT_EQ(ParseSlot(text), index) << text;
}

TEST(FontHeaders, TableNameIsTheFileNameWithoutItsLastExtension) {
  // Only the last dot of the last path part counts, so "table.old.bin" keeps its inner dot and
  // ".bin" leaves an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"/data/table.old.bin", "table.old"},
      {"/data/table", "table"},
      {"/data/.bin", ""},
      {"/data.d/plain", "plain"},  // a dot in a folder does not count
      {"table.bin", "table"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(TableName(path), name) << path;
}

TEST_F(FontJobs, FontGoesOutAsHeaderThenTwoChunksAndTailBytes) {
  const Bytes body = test::PatternBytes(1300);
  const std::string path = folder.Write("DejaVuSans.ttf", body);
  // A value the job does not use, so that the 128 found at the end must have been set by the job.
  host.SetProgressMax(5000);

  EXPECT_EQ(DownloadTrueTypeFont(host, {kName, path}, 1), JobResult::Done);

  const std::string header = printer::FontHeader('B', kName, 1300);
  EXPECT_EQ(link.device.AllBytes(), B(printer::FontFrame('B', kName, TextOf(body))));
  // The header goes bytewise, then 1300 = 2 * 512 + 276: two full chunks and the rest again as
  // single bytes.
  EXPECT_EQ(link.device.WriteRuns(), (Runs{{1, header.size()}, {512, 2}, {1, 276}}));
  // One open for the header and one for the body.
  EXPECT_EQ(link.device.opened, (std::vector<std::string>{"COM3", "COM3"}));
  EXPECT_EQ(host.plain.events, (std::vector<std::string>{"pause 50", "show progress", "hide progress"}));
  EXPECT_EQ(host.gauge.MaxValue(), 128);
  EXPECT_EQ(host.StatusText(), "1300 Bytes");
  EXPECT_EQ(host.color, GaugeColor::Red) << "the font job leaves the gauge colour alone";
  EXPECT_FALSE(link.device.isOpen);
}

TEST_F(FontJobs, SlotLetterOfTheHeader) {
  const std::string path = folder.Write("f.ttf", B("xyz"));
  const std::pair<int, char> cases[] = {{0, 'A'}, {25, 'Z'}, {kNoSlot, '@'}};
  for (const auto& [slot, letter] : cases) {
    // The device keeps what earlier rounds sent, so it is emptied before each.
    link.device.writes.clear();
    ASSERT_EQ(DownloadTrueTypeFont(host, {kName, path}, slot), JobResult::Done);
    EXPECT_EQ(link.device.AllBytes(), B(printer::FontFrame(letter, kName, "xyz")));
  }
  // Slots end at 25, the letter Z; 26 is refused and does not wrap round.
  EXPECT_EQ(DownloadTrueTypeFont(host, {kName, path}, 26), JobResult::Refused);
}

TEST_F(FontJobs, EmptyFontFileSendsSizeZeroAndLeaves128) {
  const std::string path = folder.Write("empty.ttf", Bytes{});
  host.SetProgressMax(777);
  EXPECT_EQ(DownloadTrueTypeFont(host, {kName, path}, 0), JobResult::Done);
  // Just the header, with size 0: an empty file is a finished job, not an error.
  EXPECT_EQ(link.device.AllBytes(), B(printer::FontHeader('A', kName, 0)));
  EXPECT_EQ(host.gauge.MaxValue(), 128);
}

TEST_F(FontJobs, TableGoesOutWithItsNameThenAChunkAndTailBytes) {
  const Bytes body = test::PatternBytes(1300);
  host.chosenFile = folder.Write("table.old.bin", body);

  EXPECT_EQ(DownloadFontTable(host, 0), JobResult::Done);

  const std::string header = printer::TableHeader('A', "table.old", 1300);
  EXPECT_EQ(link.device.AllBytes(), B(printer::TableFrame('A', "table.old", TextOf(body))));
  // Tables use chunks of 1024 bytes where fonts use 512, so 1300 bytes give one chunk and the same
  // 276 single bytes.
  EXPECT_EQ(link.device.WriteRuns(), (Runs{{1, header.size()}, {1024, 1}, {1, 276}}));
  EXPECT_EQ(host.filters, std::vector<std::string>{"*.bin (Font Code Table)|*.bin|*.* |*.*"});
  EXPECT_EQ(link.device.opened.size(), 2u);
  EXPECT_EQ(host.plain.events, (std::vector<std::string>{"pause 50", "show progress", "hide progress"}));
  // The gauge ends at the file's size here, where the font job leaves 128.
  EXPECT_EQ(host.gauge.MaxValue(), 1300);
}

TEST_F(FontJobs, TablePathLengthDoesNotMatterOnlyTheName) {
  // Over 127 characters in all, and within what every system's paths allow.
  const std::string deep = std::string(100, 'd') + "/" + std::string(71, 'n') + ".bin";
  host.chosenFile = folder.Write(deep, B("t"));
  ASSERT_GT(host.chosenFile->size(), 127u);
  EXPECT_EQ(DownloadFontTable(host, 25), JobResult::Done);
  // The folder's 100 characters appear nowhere in the stream, and a name of 71 bytes is the
  // longest that goes.
  EXPECT_EQ(link.device.AllBytes(), B(printer::TableFrame('Z', std::string(71, 'n'), "t")));
}

// Names outside ASCII go out as their UTF-8 bytes, and the printer's limits count bytes.
TEST_F(FontJobs, UnicodeNamesGoOutAsUtf8AndTheLimitsCountBytes) {
  const std::string greek = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // 5 letters, 10 bytes
  const std::string font = folder.Write(greek + "/f.ttf", B("xyz"));
  // The display name is given apart from the path, so the Greek letters in the header come from
  // here and not from the folder.
  const std::string fontName = greek + " (TrueType)";
  ASSERT_EQ(DownloadTrueTypeFont(host, {fontName, font}, 0), JobResult::Done);
  EXPECT_EQ(link.device.AllBytes(), B(printer::FontFrame('A', fontName, "xyz")));

  const std::string data = "\xE6\x95\xB0\xE6\x8D\xAE";  // 2 characters, 6 bytes
  link.device.writes.clear();
  // Here the name in the header is taken from the path itself, whose folder must not leak into it.
  host.chosenFile = folder.Write(data + "/" + data + ".bin", B("t"));
  ASSERT_EQ(DownloadFontTable(host, 0), JobResult::Done);
  EXPECT_EQ(link.device.AllBytes(), B(printer::TableFrame('A', data, "t")));

  // 23 characters of 3 bytes are 69 bytes and go; 24 are 72 and are refused.
  std::string name;
  for (int i = 0; i < 23; ++i) name += "\xE6\x95\xB0";
  link.device.writes.clear();
  host.chosenFile = folder.Write(name + ".bin", B("t"));
  EXPECT_EQ(DownloadFontTable(host, 1), JobResult::Done);
  host.chosenFile = folder.Write(name + "\xE6\x95\xB0.bin", B("t"));
  EXPECT_EQ(DownloadFontTable(host, 1), JobResult::Refused);
  // The message says characters, but the 72 is the count of bytes: 24 * 3.
  EXPECT_NE(host.plain.events.back().find("72 characters"), std::string::npos) << host.plain.events.back();
  // Only the accepted table is in the stream; the refused one added nothing.
  EXPECT_EQ(link.device.AllBytes(), B(printer::TableFrame('B', name, "t")));
}

TEST_F(FontJobs, RawFileShowsOkAfterBothOpensThenSendsTheFileUnchanged) {
  const Bytes body = test::PatternBytes(1300);
  host.chosenFile = folder.Write("any.dat", body);
  host.SetProgressMax(9);

  EXPECT_EQ(DownloadRawFile(host), JobResult::Done);

  // The file's bytes and nothing else, with no header, checksum or closing block.
  EXPECT_EQ(link.device.AllBytes(), body);
  EXPECT_EQ(link.device.WriteRuns(), (Runs{{1024, 1}, {1, 276}}));
  EXPECT_EQ(host.filters, std::vector<std::string>{"*.* |*.*"});
  EXPECT_EQ(host.plain.events, (std::vector<std::string>{"message: ok", "show progress", "hide progress"}));
  // One message, at a time when no byte had been written. Together with the failed second open
  // tested below, this places it after both opens.
  EXPECT_EQ(host.writesAtMessage, std::vector<std::size_t>{0});
  EXPECT_FALSE(host.progressShownAtMessage);
  EXPECT_EQ(link.device.opened.size(), 2u);
  EXPECT_EQ(host.gauge.MaxValue(), 1300);
}

TEST_F(FontJobs, RefusedNamesSendNothingAndOpenNothing) {
  const std::string small = folder.Write("small.ttf", B("12345"));  // 1 digit of size
  // 12 + name + 1 digit: a 58-character name makes a 71-character header.
  EXPECT_EQ(DownloadTrueTypeFont(host, {std::string(58, 'n'), small}, 0), JobResult::Done);
  // Forgets the accepted font, so that the checks for no opens and no writes at the end speak only
  // of the refusals.
  link.device.opened.clear();
  link.device.writes.clear();

  // 59 characters make the header 12 + 59 + 1 = 72 bytes, one more than the accepted 71. A
  // carriage return in a name would end the header early, and what follows it would reach the
  // printer as a line of its own.
  const std::string refused[] = {std::string(59, 'n'), "Evil\r\n^default (TrueType)", "Tab\t(TrueType)",
                                 std::string("A\x01 (TrueType)")};
  for (const std::string& name : refused) {
    EXPECT_EQ(DownloadTrueTypeFont(host, {name, small}, 0), JobResult::Refused);
  }
  // The four refusals leave one message each, so the fourth from the end belongs to the name that
  // is too long.
  EXPECT_NE(host.plain.events[host.plain.events.size() - 4].find("too long for the printer"),
            std::string::npos);
  EXPECT_NE(host.plain.events.back().find("control character (0x01)"), std::string::npos);

  // One byte more than the longest table name that goes out.
  host.chosenFile = folder.Write(std::string(72, 'n') + ".bin", B("t"));
  EXPECT_EQ(DownloadFontTable(host, 0), JobResult::Refused);
  EXPECT_NE(host.plain.events.back().find("too long for the printer"), std::string::npos);
  host.chosenFile = folder.Write("bad\rname.bin", B("t"));
  EXPECT_EQ(DownloadFontTable(host, 0), JobResult::Refused);
  EXPECT_NE(host.plain.events.back().find("control character (0x0D)"), std::string::npos);
  // A POSIX file name in Latin-1 is no UTF-8: refused before the file is read, not sent
  // as it stands.
  host.chosenFile = folder.path().string() + "/J\xFCrgen.bin";
  // No such file was written to the folder, so an attempt to read it would throw instead of
  // returning Refused.
  EXPECT_EQ(DownloadFontTable(host, 0), JobResult::Refused);
  EXPECT_NE(host.plain.events.back().find("not UTF-8 text"), std::string::npos);

  EXPECT_TRUE(link.device.opened.empty());
  EXPECT_TRUE(link.device.writes.empty());
}

TEST_F(FontJobs, NoChoiceOrCancelledDialogEndsQuietly) {
  // A font without a name or without a path counts as no choice made, and is not reported as an
  // error.
  EXPECT_EQ(DownloadTrueTypeFont(host, {"", "/x.ttf"}, 0), JobResult::Cancelled);
  EXPECT_EQ(DownloadTrueTypeFont(host, {kName, ""}, 0), JobResult::Cancelled);
  EXPECT_EQ(DownloadFontTable(host, 0), JobResult::Cancelled);
  EXPECT_EQ(DownloadRawFile(host), JobResult::Cancelled);
  EXPECT_TRUE(link.device.opened.empty());
  EXPECT_TRUE(host.plain.events.empty());
}

TEST_F(FontJobs, FirstOpenFailureSendsNothing) {
  const std::string font = folder.Write("f.ttf", B("abc"));
  host.chosenFile = font;
  link.device.opens = false;
  EXPECT_EQ(DownloadTrueTypeFont(host, {kName, font}, 0), JobResult::OpenFailed);
  EXPECT_EQ(DownloadFontTable(host, 0), JobResult::OpenFailed);
  EXPECT_EQ(DownloadRawFile(host), JobResult::OpenFailed);
  EXPECT_EQ(host.plain.events, std::vector<std::string>(3, "failure: Open port failed"));
  EXPECT_TRUE(link.device.writes.empty());
}

TEST_F(FontJobs, SecondOpenFailureLeavesTheHeaderSentAndNoProgress) {
  const std::string font = folder.Write("f.ttf", B("abc"));
  // Lets the first open succeed and the second fail. The header has gone out by then and cannot be
  // taken back.
  link.device.opensLeft = 1;
  EXPECT_EQ(DownloadTrueTypeFont(host, {kName, font}, 0), JobResult::OpenFailed);
  EXPECT_EQ(link.device.AllBytes(), B(printer::FontHeader('A', kName, 3)));
  // The pause lies between the two opens, and progress is not shown until the second has
  // succeeded.
  EXPECT_EQ(host.plain.events, (std::vector<std::string>{"pause 50", "failure: Open port failed"}));

  link.device.writes.clear();
  // The allowance was used up by the font job and has to be set again.
  link.device.opensLeft = 1;
  host.chosenFile = font;
  EXPECT_EQ(DownloadRawFile(host), JobResult::OpenFailed);
  // A raw file sends nothing during its first open, so here the printer has received no byte at
  // all.
  EXPECT_TRUE(link.device.writes.empty());
  EXPECT_FALSE(host.progressShown);
}

TEST_F(FontJobs, UnreadableFileThrowsWithTheLinkClosed) {
  EXPECT_THROW(DownloadTrueTypeFont(host, {kName, "/nonexistent/zelt/f.ttf"}, 0), FileReadError);
  EXPECT_FALSE(link.device.isOpen);
  EXPECT_TRUE(link.device.opened.empty());  // read before the port opens
  EXPECT_TRUE(link.device.writes.empty());
}

TEST_F(FontJobs, AFailedBodyWriteStopsClosedAndHidden) {
  const std::string font = folder.Write("f.ttf", test::PatternBytes(1300));
  // Counted from 0, the header takes writes 0 to 37 (12 + 22 + 4 bytes), and the first chunk is
  // write 38. The failing one is the second chunk, hence 512 bytes in the reason.
  link.device.failWriteNumber = 39;  // 38 header bytes, the first chunk, then the second fails
  link.device.errorText = "Input/output error\n";
  EXPECT_EQ(DownloadTrueTypeFont(host, {kName, font}, 0), JobResult::WriteFailed);
  EXPECT_EQ(host.plain.events.back(), "failure: Write to port failed");
  EXPECT_EQ(host.plain.reasons.back(), "Input/output error (512 of 1300 bytes of the file went out)");
  EXPECT_FALSE(link.device.isOpen);
  EXPECT_FALSE(host.progressShown);
  // The gauge is left at the same 128 after a failure as after a finished font.
  EXPECT_EQ(host.gauge.MaxValue(), 128);
}

}  // namespace
}  // namespace zelt
