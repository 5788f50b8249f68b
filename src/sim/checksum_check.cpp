/*
 * Checks the shared CRC-16 routine against fixed values, with a separate bitwise computation
 * beside it so that the values themselves are confirmed as well.
 */
#include "sim/checksum_check.h"

#include <string_view>

#include "transfer/checksums/crc16.h"

namespace zelt::sim {

std::uint16_t ModbusCrcBitwise(std::span<const std::uint8_t> data) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u)
                       : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

bool SharedCrcPassesReferenceValues() {
  struct Reference {
    std::string_view message;
    std::uint16_t reg;
  };
  // For "123456789" the bitwise CRC is 0x4B37, which exchanged gives 0x374B. The zero byte needs
  // an explicit length, since a plain literal would end there and be empty.
  static constexpr Reference kReferences[] = {
      {"", 0xFFFF}, {"123456789", 0x374B}, {"abc", 0x4957}, {std::string_view("\0", 1), 0xBF40}};
  for (const Reference& ref : kReferences) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(ref.message.data()),
                                              ref.message.size());
    const std::uint16_t modbus = ModbusCrcBitwise(bytes);
    const auto swapped = static_cast<std::uint16_t>((modbus >> 8) | (modbus << 8));
    if (swapped != ref.reg || Crc16Update(kCrc16Start, bytes) != ref.reg) return false;
  }
  // The overload that takes a single byte is tested by itself, with '1'.
  return Crc16Update(kCrc16Start, std::uint8_t{0x31}) == 0x7E94;
}

}  // namespace zelt::sim
