/*
 * Builds byte streams as a printer would receive them, runs them through StreamDecoder and checks
 * the reports and bodies that come out. Decode is the path most of the tests share: it collects
 * what the decoder's two callbacks deliver into a Decoded, which the tests then compare field by
 * field or as JSON text. Streams go in whole and again in small slices, because where the input
 * happens to be cut must not change the result. The remaining tests check the checksum functions
 * and the formatting of reports directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/checksum_check.h"
#include "sim/job_report.h"
#include "sim/report_format.h"
#include "sim/stream_decoder.h"
#include "support/printer_streams.h"
#include "transfer/checksums/crc16.h"

namespace zelt::sim {
namespace {

// The span only views the string, so the string must outlive it. A temporary passed in lasts just
// to the end of the full expression, which is enough for a direct call such as
// Crc16Update(kCrc16Start, AsBytes("abc")).
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

namespace printer = test::printer;
using printer::CrcBytes;
using printer::FirmwareHeader;
using printer::Trailer;

// The count must not be negative: the cast would turn -1 into the largest std::size_t.
std::string Crs(int count) { return printer::CarriageReturns(static_cast<std::size_t>(count)); }
std::string Firmware(const std::string& body) { return printer::FirmwareFrame(body); }
std::string DlFirmware(const std::string& body) { return printer::DlFirmwareFrame(body); }

// A binary body that holds every byte value, carriage returns and commas included.
std::string BinaryBody(std::size_t size) {
  std::string body;
  // 37 is odd, so i * 37 takes every value modulo 256 once in any 256 steps; a body of at least
  // 256 bytes is needed to hold them all. The first byte is 13, itself a carriage return, so the
  // body starts with the same byte that ends its header.
  for (std::size_t i = 0; i < size; ++i) body += static_cast<char>((i * 37 + 13) & 0xFF);
  return body;
}

// What one run of the decoder delivered: reports in the order they came, and body bytes under the
// job's number. Numbers start at 1 while the vector starts at 0, so the body of reports[2] is
// bodies.at(3).
struct Decoded {
  std::vector<JobReport> reports;
  std::map<std::uint64_t, std::string> bodies;

  std::vector<std::string> Json() const {
    std::vector<std::string> lines;
    for (const JobReport& report : reports) lines.push_back(FormatJson(report));
    return lines;
  }
};

// Feeds the stream whole (sliceSeed 0) or in random slices of 1 to 13 bytes, then a silence.
Decoded Decode(const std::string& stream, unsigned sliceSeed = 0) {
  Decoded decoded;
  // Both callbacks write to decoded by reference, so it is declared before the decoder and
  // outlives it.
  StreamDecoder decoder([&](const JobReport& report) { decoded.reports.push_back(report); },
                        [&](std::uint64_t number, JobKind, std::span<const std::uint8_t> bytes) {
                          // A body may come in several pieces, so each piece is appended; the
                          // first one for a number creates the map entry.
                          decoded.bodies[number].append(bytes.begin(), bytes.end());
                        });
  const auto bytes = AsBytes(stream);
  if (sliceSeed == 0) {
    decoder.Feed(bytes);
  } else {
    // A given seed repeats its slices with the same standard library, but the standard leaves the
    // algorithm of uniform_int_distribution open, so another library may cut the stream elsewhere.
    std::mt19937 random(sliceSeed);
    std::uniform_int_distribution<std::size_t> sliceSize(1, 13);
    for (std::size_t at = 0; at < bytes.size();) {
      // The last slice is cut to what remains: with 5 bytes left and a draw of 13, n is 5. Without
      // this, subspan would reach past the end of the stream.
      const std::size_t n = std::min(sliceSize(random), bytes.size() - at);
      decoder.Feed(bytes.subspan(at, n));
      at += n;
    }
  }
  // A body declared as 9 bytes with only 4 sent cannot be known to be short until this call says
  // that nothing more follows.
  decoder.EndOfInput();
  return decoded;
}

TEST(SimChecksumTest, SharedCrcGivesTheReferenceRegisters) {
  // These registers hold the Modbus CRC with its two bytes swapped: ModbusCrcBitwise gives 4B37
  // for the same text where Crc16Update gives 374B. CrcBytes then puts 37 first.
  EXPECT_EQ(Crc16Update(kCrc16Start, AsBytes("123456789")), 0x374B);
  EXPECT_EQ(Crc16Update(kCrc16Start, AsBytes("abc")), 0x4957);
  // The string is built with an explicit length because a plain "\0" literal would convert to an
  // empty string and leave no byte to check.
  EXPECT_EQ(Crc16Update(kCrc16Start, AsBytes(std::string(1, '\0'))), 0xBF40);
  EXPECT_EQ(Crc16Update(kCrc16Start, std::uint8_t{0x31}), 0x7E94);
  EXPECT_EQ(ModbusCrcBitwise(AsBytes("123456789")), 0x4B37);
  EXPECT_EQ(CrcBytes("123456789"), "\x37\x4B");
  EXPECT_TRUE(SharedCrcPassesReferenceValues());
}

TEST(SimDecoderTest, FirmwareReportIsTheDocumentedJsonLine) {
  const Decoded decoded = Decode(Firmware("123456789"));
  ASSERT_EQ(decoded.reports.size(), 1u);
  // Compared as a whole, so a change to the name, order or spelling of any field in this line
  // fails here.
  EXPECT_EQ(FormatJson(decoded.reports[0]),
            R"({"job":1,"kind":"firmware","status":"ok","ok":true,"complete":true,"padding":20,)"
            R"("declared":9,"received":9,"mark":"KORVI_FW_MARK_STRING","d":0,"crc":"374B",)"
            R"("crc_received":"374B","crc_ok":true,"trailer":128,"trailer_ok":true,"problems":[]})");
  EXPECT_EQ(FormatHuman(decoded.reports[0]),
            "job 1: firmware D0 9/9 bytes, CRC=374B matches, trailer 128/128 ok -> OK");
  EXPECT_EQ(decoded.bodies.at(1), "123456789");
}

// One session of every kind of job back to back, as the sender's jobs produce them.
TEST(SimDecoderTest, EveryKindOfJobInOneSessionWholeAndInSlices) {
  const std::string firmwareBody = BinaryBody(1300);
  const std::string dlBody = BinaryBody(700);
  const std::string fontBody = BinaryBody(1300);
  // Contains the start of a font header in mid-text and has no line ending; it must still come out
  // as one raw job instead of being split at the ~H.
  const std::string rawBody = "\x01\x02\x03 not a command, ~H,TTF but no header\x7F";
  const std::string stream = Firmware(firmwareBody) + Firmware("") + DlFirmware(dlBody) +
                             printer::FontFrame('B', "Face Name (TrueType)", fontBody) +
                             printer::TableFrame('Z', "table.old", "xyz") +
                             std::string(printer::kInitialise) + std::string(printer::kChangeMode) +
                             printer::RadioPreset("4711", 25) + std::string(printer::kReadStart) + "A\r\n" +
                             "\r\n" + "B, with a comma\r\n" + "~O\r\n" + rawBody;

  const Decoded whole = Decode(stream);
  const std::vector<JobReport>& r = whole.reports;
  // An assertion rather than an expectation, because the checks below index r[0] to r[13] and
  // would read past the end if jobs were missing.
  ASSERT_EQ(r.size(), 14u) << ::testing::PrintToString(whole.Json());
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].number, i + 1);
    EXPECT_TRUE(r[i].Ok()) << FormatJson(r[i]);
  }

  EXPECT_EQ(r[0].kind, JobKind::Firmware);
  EXPECT_EQ(r[0].declaredSize, 1300);
  EXPECT_EQ(r[0].received, 1300u);
  // Shifts bind tighter than |, so this swaps the two bytes of the Modbus value: 4B37 would give
  // 004B | 3700 = 374B. ModbusCrcBitwise is used here so that the expected value does not come
  // from Crc16Update itself.
  EXPECT_EQ(r[0].crcComputed, ModbusCrcBitwise(AsBytes(firmwareBody)) >> 8 |
                                  (ModbusCrcBitwise(AsBytes(firmwareBody)) & 0xFF) << 8);
  EXPECT_EQ(whole.bodies.at(1), firmwareBody);

  EXPECT_EQ(r[1].kind, JobKind::Firmware);  // an empty image: register FFFF
  EXPECT_EQ(r[1].declaredSize, 0);
  EXPECT_EQ(r[1].crcReceived, 0xFFFF);

  EXPECT_EQ(r[2].kind, JobKind::DlFirmware);
  EXPECT_EQ(r[2].padding, 25u);
  EXPECT_EQ(r[2].received, 700u);
  EXPECT_EQ(whole.bodies.at(3), dlBody);

  EXPECT_EQ(r[3].kind, JobKind::TrueTypeFont);
  EXPECT_EQ(r[3].slot, "B");
  EXPECT_EQ(r[3].name, "Face Name (TrueType)");
  EXPECT_EQ(r[3].declaredSize, 1300);
  EXPECT_EQ(whole.bodies.at(4), fontBody);

  EXPECT_EQ(r[4].kind, JobKind::FontTable);
  EXPECT_EQ(r[4].slot, "Z");
  EXPECT_EQ(r[4].name, "table.old");
  EXPECT_EQ(r[4].received, 3u);

  EXPECT_EQ(r[5].kind, JobKind::Initialise);
  EXPECT_EQ(r[6].kind, JobKind::ChangeMode);

  EXPECT_EQ(r[7].kind, JobKind::RadioPreset);
  EXPECT_EQ(r[7].radio.channel, 25);
  EXPECT_EQ(r[7].radio.hop, 0);
  EXPECT_EQ(r[7].radio.txp, (std::vector<long>{350, 350, 350, 350}));
  // The preset was built with the password 4711, which must appear in neither form of the report;
  // the JSON line shows asterisks in its place.
  EXPECT_EQ(FormatHuman(r[7]).find("4711"), std::string::npos);
  EXPECT_EQ(FormatJson(r[7]).find("4711"), std::string::npos);
  EXPECT_NE(FormatJson(r[7]).find(R"("password":"****")"), std::string::npos);

  EXPECT_EQ(r[8].kind, JobKind::ReadToggle);
  EXPECT_EQ(r[8].toggle, "start");

  EXPECT_EQ(r[9].text, "A");
  EXPECT_EQ(r[10].kind, JobKind::TextLine);
  EXPECT_EQ(r[10].text, "");
  EXPECT_EQ(r[11].text, "B, with a comma");
  EXPECT_EQ(r[12].text, "~O");  // a firmware header's first line, and nothing more

  EXPECT_EQ(r[13].kind, JobKind::Raw);
  EXPECT_EQ(r[13].received, rawBody.size());
  EXPECT_EQ(whole.bodies.at(14), rawBody);

  // Small slices split headers, runs of carriage returns, checksums and trailers between Feed
  // calls, so the decoder has to carry its state across them. Seed 0 is left out because it means
  // the whole stream at once.
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    const Decoded sliced = Decode(stream, seed);
    EXPECT_EQ(sliced.Json(), whole.Json()) << "slice seed " << seed;
    EXPECT_EQ(sliced.bodies, whole.bodies) << "slice seed " << seed;
  }
}

TEST(SimDecoderTest, ReadToggleStopAndRadioChannels) {
  // A single carriage return could also begin an empty line or the padding before a firmware job;
  // it counts as the stop toggle here because nothing follows it.
  const Decoded stop = Decode("\r");
  ASSERT_EQ(stop.reports.size(), 1u);
  EXPECT_EQ(stop.reports[0].kind, JobKind::ReadToggle);
  EXPECT_EQ(stop.reports[0].toggle, "stop");

  for (const int channel : {0, 25, 49}) {
    const Decoded radio = Decode(printer::RadioPreset("4711", channel));
    ASSERT_EQ(radio.reports.size(), 1u);
    EXPECT_TRUE(radio.reports[0].Ok());
    EXPECT_EQ(radio.reports[0].radio.channel, channel);
  }
}

// One damaged or unusual stream with the reports it must give, in order. The what text only names
// the case when a check fails.
struct BrokenCase {
  const char* what;
  std::string stream;
  // Reports expected, each as kind and status, plus a fragment its JSON line must hold.
  std::vector<std::tuple<JobKind, std::string, std::string>> expected;
};

TEST(SimDecoderTest, BrokenStreamsAreReportedAsSuch) {
  std::string wrongTrailer = Firmware("123456789");
  // The trailer is the last 128 bytes, so this overwrites its byte 5 counted from 0, the position
  // the report must give as trailer_first_bad.
  wrongTrailer[wrongTrailer.size() - 128 + 5] = '\xFF';
  std::string wrongCrc = Firmware("123456789");
  // The two checksum bytes stand just before the trailer, at size - 130 and size - 129. Clearing
  // the second turns 37 4B into 37 00, hence the expected crc_received of 3700.
  wrongCrc[wrongCrc.size() - 129] = '\x00';

  // In these cases "failed" goes with a job that arrived to its end but has something wrong in it,
  // and "incomplete" with one that was cut off or whose header could not be used. Raw bytes count
  // as ok, and damage must not swallow its neighbours: 10 bytes of garbage, the firmware job and 2
  // more bytes give three reports. The short font is cut at 19 bytes, 17 before the body and 2 of
  // its 3 body bytes.
  const std::vector<BrokenCase> cases = {
      {"wrong CRC",
       wrongCrc,
       {{JobKind::Firmware, "failed", R"("crc":"374B","crc_received":"3700","crc_ok":false)"}}},
      {"trailer wrong at byte 5",
       wrongTrailer,
       {{JobKind::Firmware, "failed", R"("trailer_ok":false,"trailer_first_bad":5)"}}},
      {"short body, then silence",
       Crs(20) + FirmwareHeader("9") + Crs(2) + "1234",
       {{JobKind::Firmware, "incomplete", R"("declared":9,"received":4,"mark")"}}},
      {"body without its CRC and trailer",
       Crs(20) + FirmwareHeader("9") + Crs(2) + "123456789",
       {{JobKind::Firmware, "incomplete", R"("crc":"374B","crc_ok":false,"trailer":0)"}}},
      {"garbage between jobs",
       "\x01\x02garbage\xFF" + Firmware("123456789") + "\x80\x81",
       {{JobKind::Raw, "ok", R"("received":10)"},
        {JobKind::Firmware, "ok", R"("crc_ok":true)"},
        {JobKind::Raw, "ok", R"("received":2)"}}},
      {"size is not a number",
       Crs(20) + FirmwareHeader("12a4") + Crs(2) + "123456789",
       {{JobKind::Firmware, "incomplete", R"(size is not a number: \"12a4\")"}}},
      {"huge declared size",
       Crs(20) + FirmwareHeader("2147483647") + Crs(2) + "1234",
       {{JobKind::Firmware, "incomplete", R"("declared":2147483647,"received":4)"}}},
      {"size beyond what the sender can declare",
       Crs(20) + FirmwareHeader("99999999999999999999999") + "xyz",
       {{JobKind::Firmware, "incomplete", "is out of range"}}},
      {"header cut off", Crs(20) + "~O\r\nKORVI_FW", {{JobKind::Firmware, "incomplete", "header cut off"}}},
      {"header line without an end",
       Crs(20) + FirmwareHeader(std::string(300, '7')),
       {{JobKind::Firmware, "incomplete", "has no end within"}}},
      {"no CRs after the firmware header",
       FirmwareHeader("3") + "abc" + CrcBytes("abc") + Trailer(),
       {{JobKind::Firmware, "failed", "header not followed by two carriage returns"}}},
      {"DL image over its limit",
       "\r\n~~INTERNALCOMMANDU,UPDATADLMODE,131073\r" + std::string(10, 'x'),
       {{JobKind::DlFirmware, "incomplete", "the DL limit"}}},
      {"font header without a size",
       "\r\n~H,TTF,Aname\r" + std::string(4, 'x'),
       {{JobKind::TrueTypeFont, "incomplete", "no slot, name and size"}}},
      {"font body short",
       printer::FontFrame('A', "Face", "abc").substr(0, 19),
       {{JobKind::TrueTypeFont, "incomplete", R"("declared":3,"received":2)"}}},
      {"radio preset cut off",
       "\x10\x04\rpw=4711\rchan=25\r",
       {{JobKind::RadioPreset, "incomplete", R"("radio":{"channel":25,"password":"****","txp":[]})"}}},
      {"radio preset interrupted by another job",
       "\x10\x04\rpw=4711\r^default\r\n",
       {{JobKind::RadioPreset, "incomplete", "expected its chan line"},
        {JobKind::Initialise, "ok", R"("text":"^default")"}}},
      {"read prefix alone", "\x10\x04\r", {{JobKind::ReadToggle, "incomplete", R"("toggle":"prefix")"}}},
      {"a text line without its LF", "hello\rworld", {{JobKind::Raw, "ok", R"("received":11)"}}},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const unsigned seed : {0u, 7u}) {
      const Decoded decoded = Decode(c.stream, seed);
      const std::vector<std::string> json = decoded.Json();
      // Stops the test on a wrong count, since the loop below uses one index for the expected
      // list, the reports and the JSON lines.
      ASSERT_EQ(decoded.reports.size(), c.expected.size()) << ::testing::PrintToString(json);
      for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const auto& [kind, status, fragment] = c.expected[i];
        EXPECT_EQ(decoded.reports[i].kind, kind) << json[i];
        EXPECT_STREQ(StatusWord(decoded.reports[i]), status.c_str()) << json[i];
        EXPECT_NE(json[i].find(fragment), std::string::npos) << json[i];
      }
    }
  }
}

// A line's text from the wire, whatever its bytes: valid UTF-8 passes through, a cut
// sequence and any other stray byte are read as Latin-1.
TEST(SimDecoderTest, JsonStaysValidForAnyBytes) {
  JobReport report;
  report.kind = JobKind::TextLine;
  report.text = "a\"b\\c\x01\xFF \xC3\xA9 \xC3";
  const std::string json = FormatJson(report);
  EXPECT_NE(json.find("\"text\":\"a\\\"b\\\\c\\u0001\xC3\xBF \xC3\xA9 \xC3\x83\""), std::string::npos)
      << json;
}

}  // namespace
}  // namespace zelt::sim
