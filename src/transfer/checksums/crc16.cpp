#include "transfer/checksums/crc16.h"

namespace zelt {

std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t value) {
  const std::uint8_t index = static_cast<std::uint8_t>((crc >> 8) ^ value);
  const std::uint8_t high = static_cast<std::uint8_t>(CrcTableHi[index] ^ (crc & 0xFFu));
  const std::uint8_t low = CrcTableLo[index];
  return static_cast<std::uint16_t>((high << 8) | low);
}

std::uint16_t Crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data) {
  for (const std::uint8_t byte : data) crc = Crc16Update(crc, byte);
  return crc;
}

}  // namespace zelt
