#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "transfer/checksums/crc16.h"
#include "transfer/checksums/crc_ccitt.h"

namespace zelt {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Bitwise CRC-16/MODBUS, written independently of the tables.
std::uint16_t ModbusBitwise(std::uint16_t crc, std::span<const std::uint8_t> data) {
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

std::uint16_t SwapBytes(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

// CRC-16/AUG-CCITT in its direct form (start 0x1D0F), a second formulation of
// the CCITT checksum, fed with every data byte preceded by a zero byte.
std::uint16_t AugCcittOfInterleaved(std::span<const std::uint8_t> data) {
  std::uint16_t crc = 0x1D0F;
  auto feed = [&crc](std::uint8_t byte) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
  };
  for (const std::uint8_t byte : data) {
    feed(0);
    feed(byte);
  }
  return crc;
}

TEST(Crc16TablesTest, TellingEntries) {
  struct Entry {
    int index;
    std::uint8_t hi;
    std::uint8_t lo;
  };
  const Entry entries[] = {
      {0x00, 0x00, 0x00}, {0x01, 0xC1, 0xC0}, {0x02, 0x81, 0xC1}, {0x03, 0x40, 0x01},
      {0x80, 0x01, 0xA0}, {0xFE, 0x81, 0x80}, {0xFF, 0x40, 0x40},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(CrcTableHi[e.index], e.hi);
    EXPECT_EQ(CrcTableLo[e.index], e.lo);
  }
}

TEST(Crc16UpdateTest, ReferenceRegisters) {
  struct Case {
    std::vector<std::uint8_t> message;
    std::uint16_t reg;
  };
  const Case cases[] = {
      {{}, 0xFFFF},
      {Bytes("123456789"), 0x374B},
      {Bytes("abc"), 0x4957},
      {{0x00}, 0xBF40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
    std::uint16_t reg = kCrc16Start;
    for (const std::uint8_t byte : c.message) reg = Crc16Update(reg, byte);
    EXPECT_EQ(reg, c.reg);
    EXPECT_EQ(Crc16Update(kCrc16Start, c.message), c.reg);
  }
  EXPECT_EQ(Crc16Update(0xFFFF, std::uint8_t{0x31}), 0x7E94);
}

// Every table entry is reached through every register high byte, so any wrong
// entry or index slip shows up against the bitwise form.
TEST(Crc16UpdateTest, MatchesBitwiseModbusWithBytesExchangedForEveryRegisterAndByte) {
  for (unsigned reg = 0; reg <= 0xFFFF; reg += 0x0101) {
    for (unsigned value = 0; value <= 0xFF; ++value) {
      const std::uint8_t byte = static_cast<std::uint8_t>(value);
      const std::uint16_t expected =
          SwapBytes(ModbusBitwise(SwapBytes(static_cast<std::uint16_t>(reg)), {&byte, 1}));
      ASSERT_EQ(Crc16Update(static_cast<std::uint16_t>(reg), byte), expected)
          << "register " << reg << " byte " << value;
    }
  }
}

// The span form takes several bytes a step: it must leave the register the byte-wise
// form leaves, for every length around its step, every alignment and any start.
TEST(Crc16UpdateTest, SpanFormEqualsByteWiseFormForEveryLengthAndStart) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(80);
  for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
  for (const std::uint16_t start : {kCrc16Start, std::uint16_t{0x0000}, std::uint16_t{0x1234}}) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      for (std::size_t length = 0; offset + length <= data.size(); ++length) {
        const std::span<const std::uint8_t> part(data.data() + offset, length);
        std::uint16_t expected = start;
        for (const std::uint8_t byte : part) expected = Crc16Update(expected, byte);
        ASSERT_EQ(Crc16Update(start, part), expected)
            << "start " << start << " offset " << offset << " length " << length;
      }
    }
  }
}

TEST(CrcCcittTest, ReferenceValues) {
  struct Case {
    std::vector<std::uint8_t> data;
    std::uint16_t crc;
  };
  const Case cases[] = {
      {{}, 0x1D0F},
      {{0x10, 0x01, 0x01}, 0x1275},
      {Bytes("123456789"), 0xDB45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    EXPECT_EQ(CrcCcitt(c.data), c.crc);
  }
}

TEST(CrcCcittTest, EqualsAugCcittOverBytesEachPrecededByZero) {
  std::mt19937 random(7);
  for (std::size_t size : {1u, 2u, 31u, 256u, 1000u}) {
    std::vector<std::uint8_t> data(size);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    EXPECT_EQ(CrcCcitt(data), AugCcittOfInterleaved(data)) << size;
  }
}

// Exactly sized heap blocks: the sanitizer build fails on a read past the end.
TEST(CrcCcittTest, ReadsOnlyTheBlock) {
  std::unique_ptr<std::uint8_t[]> empty(new std::uint8_t[0]);
  EXPECT_EQ(CrcCcitt({empty.get(), 0}), 0x1D0F);

  std::unique_ptr<std::uint8_t[]> three(new std::uint8_t[3]{0x10, 0x01, 0x01});
  EXPECT_EQ(CrcCcitt({three.get(), 3}), 0x1275);

  const std::uint8_t followedByData[] = {0x10, 0x01, 0x01, 0xFF, 0x50};
  EXPECT_EQ(CrcCcitt({followedByData, 3}), 0x1275);
}

TEST(CrcCcittTest, LongestBlockIs65534Bytes) {
  const std::vector<std::uint8_t> longest(kCrcCcittMaxCount, 0xA5);
  EXPECT_EQ(CrcCcitt(longest), AugCcittOfInterleaved(longest));
  const std::vector<std::uint8_t> tooLong(kCrcCcittMaxCount + 1, 0xA5);
  EXPECT_THROW(CrcCcitt(tooLong), std::length_error);
}

TEST(CrcCcittTest, TestControlShows1275) {
  EXPECT_EQ(CrcTestChecksumText(), "1275");
  EXPECT_EQ(CrcTestChecksumText(), "1275");  // no state carried between presses
}

}  // namespace
}  // namespace zelt
