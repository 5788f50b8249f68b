// How a trace shows the bytes of a write: sixteen a line, long writes cut to their
// ends, the radio password hidden; and how it records the secret in a command line.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line_text.h"
#include "trace/trace_format.h"

namespace zelt::trace {
namespace {

// Byte i holds the low eight bits of i, so a dump line can be checked against its own offset: the
// line at 0x1f0 must begin with f0. Values start again from 0 at 256.
std::vector<std::uint8_t> Counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// Counts line ends, so a last line without its newline would be missing from the count.
std::size_t Lines(const std::string& text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

TEST(TraceFormatTest, ShowsSixteenBytesALineAndCutsLongWritesToTheirEnds) {
  struct Case {
    std::size_t count;
    bool full;
    std::size_t lines;  // dump lines, the "not shown" line included
    bool cut;
  };
  // The limit is 128 bytes, eight lines. From there on a short dump keeps eight lines and adds the
  // notice, which makes nine. An uncut dump of 129 bytes would have nine lines as well, so only
  // the cut flag tells the two apart. With full set, 512 bytes give 512 / 16 = 32 lines.
  for (const Case& c : {Case{1, false, 1, false}, Case{16, false, 1, false}, Case{17, false, 2, false},
                        Case{128, false, 8, false}, Case{129, false, 9, true}, Case{512, false, 9, true},
                        Case{512, true, 32, false}}) {
    const auto bytes = Counting(c.count);
    const std::string text = TraceBytes(bytes.data(), bytes.size(), c.full, "  ");
    EXPECT_EQ(Lines(text), c.lines) << c.count << "\n" << text;
    EXPECT_EQ(text.find(" bytes not shown ...") != std::string::npos, c.cut) << c.count;
  }
  const auto bytes = Counting(512);
  const std::string cut = TraceBytes(bytes.data(), bytes.size(), false, "");
  // 128 of the 512 bytes are shown, which leaves 384 for the notice.
  EXPECT_NE(cut.find("... 384 bytes not shown ...\n"), std::string::npos) << cut;
  // The tail keeps its offsets from the write's first byte.
  EXPECT_NE(cut.find("0001f0  f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff  |................|\n"),
            std::string::npos)
      << cut;
  // Seven bytes leave nine places of the line empty. Each is filled with three blanks, 27 in all,
  // so the text column stays where a full line has it. The control bytes 01 and 0d appear there as
  // dots.
  const std::string text = "^T\x01 ok\r";
  const std::string line =
      TraceBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false, "");
  EXPECT_EQ(line, "000000  5e 54 01 20 6f 6b 0d" + std::string(9 * 3, ' ') + "  |^T. ok.|\n");
}

TEST(TraceFormatTest, HidesTheRadioPassword) {
  struct Case {
    std::string write;
    // Half open: from is the first hidden byte and to is one past the last. Equal ends hide
    // nothing.
    ByteRange hidden;
  };
  // The password starts after "pw=", at offset 3, and ends before the carriage return, or at the
  // end of a write that has none. The prefix counts only at the start of the write, so "xpw="
  // hides nothing, and "p" is too short to hold it.
  for (const Case& c : {Case{"pw=4711\r", {3, 7}}, Case{"pw=47", {3, 5}}, Case{"pw=", {3, 3}},
                        Case{"chan=25\r", {0, 0}}, Case{"xpw=4711\r", {0, 0}}, Case{"p", {0, 0}}}) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.write.data());
    const ByteRange range = SecretBytes(data, c.write.size());
    EXPECT_EQ(range.from, c.hidden.from) << c.write;
    EXPECT_EQ(range.to, c.hidden.to) << c.write;
  }
  const std::string write = "pw=4711\r";
  const auto* data = reinterpret_cast<const std::uint8_t*>(write.data());
  const std::string text = TraceBytes(data, write.size(), false, "", SecretBytes(data, write.size()));
  // Eight characters of offset and eight bytes of three characters each make the 32 compared. A
  // hidden byte keeps its place as two stars, and the carriage return after the password stays
  // readable.
  EXPECT_EQ(text.substr(0, 32), "000000  70 77 3d ** ** ** ** 0d ");
  EXPECT_NE(text.find("|pw=****.|"), std::string::npos) << text;
}

TEST(CommandLineTextTest, RecordsNoSecret) {
  const struct {
    // Program name first, as main gets them. The mask is four stars for the 4 characters of "4711"
    // and for the 12 of "s3cret-token" alike, so unlike the dump it does not give away the length.
    std::vector<const char*> words;
    const char* text;
  } cases[] = {
      {{"zelt-dl", "radio", "--channel", "25", "--password", "4711"},
       "zelt-dl radio --channel 25 --password ****"},
      {{"zelt-dl", "radio", "--password=4711", "--channel", "0"},
       "zelt-dl radio --password=**** --channel 0"},
      {{"zelt-dl", "--dashboard", "8080", "--dashboard-token", "s3cret-token", "firmware", "fw.bin"},
       "zelt-dl --dashboard 8080 --dashboard-token **** firmware fw.bin"},
      {{"zelt-dl", "--dashboard-token=s3cret-token", "firmware", "fw.bin"},
       "zelt-dl --dashboard-token=**** firmware fw.bin"},
      // A file's name is no secret.
      {{"zelt-dl", "--dashboard-token-file", "token.txt", "firmware"},
       "zelt-dl --dashboard-token-file token.txt firmware"},
      {{"zelt-dl", "dashboard", "--token", "screen-token", "http://a:1/?token=t1-secret",
        "http://b:2/?x=1&token=t2-secret&y=2", "http://c:3/?token=t3-secret#top"},
       "zelt-dl dashboard --token **** http://a:1/?token=**** http://b:2/?x=1&token=****&y=2 "
       "http://c:3/?token=****#top"},
      // Only a query's token= is one.
      {{"zelt-dl", "send", "notoken=abc", "a?xtoken=abc"}, "zelt-dl send notoken=abc a?xtoken=abc"},
  };
  for (const auto& c : cases) {
    // The vector has no null pointer after its last word, so the count alone must mark the end.
    EXPECT_EQ(cli::CommandLineText(static_cast<int>(c.words.size()), c.words.data()), c.text);
  }
}

}  // namespace
}  // namespace zelt::trace
