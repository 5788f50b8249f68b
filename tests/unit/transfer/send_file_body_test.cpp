/*
 * Checks how SendFileBody cuts a body into writes and what it reports while doing so. Send runs
 * one body through a fresh fake link and recording host, then copies the result, the bytes, the
 * write runs, the status lines and the pump count into a Sent for the tests to compare. Whole
 * chunks go out first, in single writes or, for the first chunk if asked, byte by byte; the
 * remainder shorter than a chunk always goes byte by byte. A link that prefers large writes gets
 * several chunks per write, with the same bytes and CRC.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_os_port.h"
#include "support/recording_transfer_host.h"
#include "support/temp_file.h"
#include "transfer/firmware_jobs.h"
#include "transfer/send_file_body.h"

namespace zelt {
namespace {

// Write sizes as runs: {512, 1} is one write of 512 bytes, {1, 276} 276 one-byte writes.
using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

struct Sent {
  SendFileBodyResult result;
  std::vector<std::uint8_t> bytes;
  Runs runs;
  std::vector<std::string> statusLines;
  std::string statusText;  // the host's, after the body
  int pumps;
};

// The defaults describe a plain run: -1 lets every write succeed, and a preferred size of 0 leaves
// chunks ungrouped. acceptedByFailedWrite is how many bytes of the failing write still count as
// sent. The link comes first in the body because the host and com are built from its context.
Sent Send(const std::vector<std::uint8_t>& body, const SendFileBodySettings& settings,
          int failWriteNumber = -1, std::size_t preferredWriteSize = 0, std::size_t acceptedByFailedWrite = 0,
          const std::string& statusBefore = {}) {
  test::FakeLink link;
  link.device.failWriteNumber = failWriteNumber;
  link.device.preferredWriteSize = preferredWriteSize;
  link.device.acceptedByFailedWrite = acceptedByFailedWrite;
  test::RecordingTransferHost host(link.context, 0);
  host.StatusText() = statusBefore;
  TCom com(link.context);
  EXPECT_TRUE(com.Open(0, 100));
  host.SetProgressMax(static_cast<std::int64_t>(body.size()));
  host.SetProgress(0);
  Sent sent;
  // 0xFFFF is the CRC's starting value, and it comes back unchanged when no CRC is asked for or
  // the body is empty.
  sent.result = SendFileBody(com, host, body, settings, 0xFFFF);
  sent.bytes = link.device.AllBytes();
  sent.runs = link.device.WriteRuns();
  sent.statusLines = host.statusLines;
  sent.statusText = host.StatusText();
  sent.pumps = host.plain.pumps;
  return sent;
}

// The settings are, in order, the chunk size, whether to compute the CRC, whether the first chunk
// goes byte by byte, and whether to pump after each chunk and after each tail byte. For 1300 bytes
// in chunks of 512 with a bytewise first chunk, that gives 512 single bytes, one write of 512 and
// a tail of 1300 - 1024 = 276 single bytes. A body shorter than a chunk is all tail.
TEST(SendFileBody, WriteCutsOfEachShapeOfBody) {
  struct Case {
    const char* name;
    std::size_t size;
    SendFileBodySettings settings;
    Runs runs;
  } cases[] = {
      {"firmware, 1300 bytes", 1300, {512, true, true, false, false}, {{1, 512}, {512, 1}, {1, 276}}},
      {"continue, 1300 bytes", 1300, {64, true, false, true, true}, {{64, 20}, {1, 20}}},
      {"raw, 1300 bytes", 1300, {1024, false, false, true, false}, {{1024, 1}, {1, 276}}},
      {"shorter than a chunk", 100, {512, true, false, false, false}, {{1, 100}}},
      {"shorter than a chunk, first chunk bytewise", 100, {512, true, true, false, false}, {{1, 100}}},
      {"exact multiple", 1024, {512, false, false, false, false}, {{512, 2}}},
      {"exact multiple, first chunk bytewise", 1024, {512, true, true, false, false}, {{1, 512}, {512, 1}}},
      {"chunk of one", 3, {1, false, true, false, false}, {{1, 3}}},
      {"empty", 0, {512, true, true, true, true}, {}},
  };
  for (const auto& c : cases) {
    const auto body = test::PatternBytes(c.size);
    const Sent sent = Send(body, c.settings);
    EXPECT_EQ(sent.runs, c.runs) << c.name;
    EXPECT_EQ(sent.bytes, body) << c.name;
    EXPECT_TRUE(sent.result.written) << c.name;
    EXPECT_EQ(sent.result.bytesSent, static_cast<std::int64_t>(c.size)) << c.name;
    // An empty body reports no status, and back() on an empty vector is undefined.
    if (c.size > 0) {
      EXPECT_EQ(sent.statusLines.back(), std::to_string(c.size) + " Bytes") << c.name;
    }
  }
}

TEST(SendFileBody, TheStatusRunsOneByteAheadUntilTheLastStep) {
  const Sent sent = Send(test::PatternBytes(1000), {512, false, false, false, false});
  // One line for the 512-byte chunk and one for each of the 488 tail bytes. The text is the count
  // sent plus one, capped at the size, so 1000 appears twice: after byte 999 and after byte 1000.
  ASSERT_EQ(sent.statusLines.size(), 1u + 488u);
  EXPECT_EQ(sent.statusLines[0], "513 Bytes");
  EXPECT_EQ(sent.statusLines[1], "514 Bytes");
  EXPECT_EQ(sent.statusLines[487], "1000 Bytes");
  EXPECT_EQ(sent.statusLines[488], "1000 Bytes");
  EXPECT_EQ(sent.statusText, "1000 Bytes");
}

TEST(SendFileBody, AnEmptyBodyLeavesEverythingAsItWas) {
  // The old status text is set beforehand to show that an empty body doesn't overwrite it.
  const Sent sent = Send({}, {512, true, true, true, true}, -1, 0, 0, "77 Bytes");
  EXPECT_TRUE(sent.statusLines.empty());
  EXPECT_EQ(sent.pumps, 0);
  EXPECT_EQ(sent.result.crc, 0xFFFF);
  EXPECT_EQ(sent.statusText, "77 Bytes");
}

TEST(SendFileBody, EachHostKeepsItsOwnStatusText) {
  // Two printers' hosts on one thread (or one host moving between threads of a pool):
  // the status line of one never shows in the other.
  EXPECT_EQ(Send(test::PatternBytes(300), {512, false, false, false, false}).statusText, "300 Bytes");
  // Text kept per thread rather than per host would still read "300 Bytes" from the send above.
  EXPECT_EQ(Send({}, {512, false, false, false, false}).statusText, "");
}

TEST(SendFileBody, PumpsWhereTheSettingsSay) {
  // 1300 / 512: 2 chunk steps and 276 tail steps, each followed by the progress pump.
  EXPECT_EQ(Send(test::PatternBytes(1300), {512, false, false, false, false}).pumps, 278);
  // The fourth setting adds a pump for each of the 2 chunks, the fifth one for each of the 276
  // tail bytes.
  EXPECT_EQ(Send(test::PatternBytes(1300), {512, false, false, true, false}).pumps, 278 + 2);
  EXPECT_EQ(Send(test::PatternBytes(1300), {512, false, false, true, true}).pumps, 278 + 2 + 276);
}

TEST(SendFileBody, TheCrcDependsOnlyOnTheBytes) {
  const auto body = test::PatternBytes(100);
  const std::uint16_t expected = FirmwareCrc(body);
  // For 100 bytes these sizes cover chunks of one byte, a chunk with a 36-byte tail, an exact fit
  // and bodies that are all tail.
  for (int chunkSize : {1, 64, 100, 512, 2048}) {
    for (bool bytewise : {false, true}) {
      EXPECT_EQ(Send(body, {chunkSize, true, bytewise, false, false}).result.crc, expected)
          << chunkSize << (bytewise ? " bytewise" : "");
    }
  }
  EXPECT_EQ(Send(body, {64, false, false, false, false}).result.crc, 0xFFFF) << "no CRC asked";
}

TEST(SendFileBody, StopsAtTheFirstFailedWriteAndShowsWhatWentOut) {
  // Write 0 is the first 512-byte chunk, write 1 the second: it fails.
  const Sent sent = Send(test::PatternBytes(1300), {512, false, false, false, false}, 1);
  // The status ran ahead to 513 after the first chunk; on failure it drops back to the 512 bytes
  // that really went out.
  EXPECT_FALSE(sent.result.written);
  EXPECT_EQ(sent.result.bytesSent, 512);
  EXPECT_EQ(sent.bytes.size(), 512u);
  EXPECT_EQ(sent.statusLines.back(), "512 Bytes");

  // Writes 0 to 9 carry one byte each and write 10 fails, so the CRC must cover just those 10
  // bytes.
  const Sent bytewise = Send(test::PatternBytes(1300), {512, true, true, false, false}, 10);
  EXPECT_FALSE(bytewise.result.written);
  EXPECT_EQ(bytewise.result.bytesSent, 10);
  EXPECT_EQ(bytewise.result.crc, FirmwareCrc(test::PatternBytes(10)));
}

TEST(SendFileBody, ALinkThatPrefersLargeWritesGetsWholeChunksTogetherAndTheSameBytes) {
  struct Case {
    const char* name;
    std::size_t size;
    SendFileBodySettings settings;
    std::size_t preferred;
    Runs runs;
  } cases[] = {
      {"raw: 4096-byte writes, the rest of the whole chunks, the tail byte by byte",
       10300,
       {1024, false, false, true, false},
       4096,
       {{4096, 2}, {2048, 1}, {1, 60}}},
      {"a preference that is not a multiple of the chunk rounds down",
       3000,
       {1024, true, false, true, true},
       2500,
       {{2048, 1}, {1, 952}}},
      {"a preference below one chunk changes nothing",
       1300,
       {512, true, false, false, false},
       100,
       {{512, 2}, {1, 276}}},
      {"the firmware's first chunk stays byte by byte",
       2100,
       {512, true, true, false, false},
       65536,
       {{1, 512}, {1536, 1}, {1, 52}}},
  };
  // A group is the largest whole number of chunks within the preference, but at least one: 2500 /
  // 1024 gives 2 chunks, or 2048 bytes. Groups also stop at the last whole chunk, so 10300 bytes
  // go as two writes of 4096, one of 2048 and 60 single bytes.
  for (const auto& c : cases) {
    const auto body = test::PatternBytes(c.size);
    const Sent grouped = Send(body, c.settings, -1, c.preferred);
    const Sent plain = Send(body, c.settings);
    EXPECT_EQ(grouped.runs, c.runs) << c.name;
    EXPECT_EQ(grouped.bytes, body) << c.name;
    EXPECT_EQ(grouped.result.crc, plain.result.crc) << c.name;
    EXPECT_EQ(grouped.result.bytesSent, static_cast<std::int64_t>(c.size)) << c.name;
    EXPECT_EQ(grouped.statusLines.back(), std::to_string(c.size) + " Bytes") << c.name;
  }

  // A write that fails part-way through a group counts what went out of it.
  const Sent failed = Send(test::PatternBytes(10300), {1024, false, false, true, false}, 1, 4096, 1000);
  // Write 0 carries 4096 bytes and write 1 fails after 1000, so the count can end inside a chunk.
  EXPECT_FALSE(failed.result.written);
  EXPECT_EQ(failed.result.bytesSent, 4096 + 1000);
  EXPECT_EQ(failed.statusLines.back(), "5096 Bytes");
}

}  // namespace
}  // namespace zelt
