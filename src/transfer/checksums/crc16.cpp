#include "transfer/checksums/crc16.h"

#include <array>

namespace zelt {
namespace {

// Slice k holds the register's contribution of byte i followed by k zero bytes, in
// the plain reflected form (the two bytes of our register exchanged). Eight slices
// take eight bytes a step: the same register as the byte-wise form, several times
// faster over a firmware image.
constexpr int kSlices = 8;
using SliceTables = std::array<std::array<std::uint16_t, 256>, kSlices>;

constexpr SliceTables MakeSliceTables() {
  SliceTables tables{};
  for (std::uint16_t i = 0; i < 256; ++i) tables[0][i] = crc_detail::ReflectedA001Entry(i);
  for (int k = 1; k < kSlices; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint16_t previous = tables[k - 1][i];
      tables[k][i] = static_cast<std::uint16_t>((previous >> 8) ^ tables[0][previous & 0xFFu]);
    }
  }
  return tables;
}

constexpr SliceTables kSliceTables = MakeSliceTables();

constexpr std::uint16_t ExchangeBytes(std::uint16_t value) {
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

}  // namespace

std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t value) {
  const std::uint8_t index = static_cast<std::uint8_t>((crc >> 8) ^ value);
  const std::uint8_t high = static_cast<std::uint8_t>(CrcTableHi[index] ^ (crc & 0xFFu));
  const std::uint8_t low = CrcTableLo[index];
  return static_cast<std::uint16_t>((high << 8) | low);
}

std::uint16_t Crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data) {
  const auto& t = kSliceTables;
  std::uint16_t reflected = ExchangeBytes(crc);
  std::size_t at = 0;
  for (; at + kSlices <= data.size(); at += kSlices) {
    const std::uint8_t* b = data.data() + at;
    const auto first = static_cast<std::uint16_t>(reflected ^ (b[0] | (b[1] << 8)));
    reflected = static_cast<std::uint16_t>(t[7][first & 0xFFu] ^ t[6][first >> 8] ^ t[5][b[2]] ^ t[4][b[3]] ^
                                           t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
  }
  crc = ExchangeBytes(reflected);
  for (; at < data.size(); ++at) crc = Crc16Update(crc, data[at]);
  return crc;
}

}  // namespace zelt
