#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zelt {

using CrcTable = std::array<std::uint8_t, 256>;

namespace crc_detail {

// Byte-wise table of the reflected polynomial 0xA001: entry i is i shifted
// through eight rounds of the polynomial.
constexpr std::uint16_t ReflectedA001Entry(std::uint16_t i) {
  std::uint16_t c = i;
  for (int bit = 0; bit < 8; ++bit) {
    c = (c & 1u) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(c >> 1);
  }
  return c;
}

constexpr CrcTable MakeTable(bool highByteOfEntry) {
  CrcTable table{};
  for (std::uint16_t i = 0; i < 256; ++i) {
    const std::uint16_t c = ReflectedA001Entry(i);
    table[i] = static_cast<std::uint8_t>(highByteOfEntry ? c >> 8 : c & 0xFFu);
  }
  return table;
}

}  // namespace crc_detail

// Named after the register byte each table produces: the low byte of a table
// entry becomes the register's high byte, and the other way round.
inline constexpr CrcTable CrcTableHi = crc_detail::MakeTable(false);
inline constexpr CrcTable CrcTableLo = crc_detail::MakeTable(true);

// The firmware jobs start the register here before the first body byte.
inline constexpr std::uint16_t kCrc16Start = 0xFFFF;

// One step of the table-driven CRC-16. Starting from kCrc16Start, the register
// ends as the CRC-16/MODBUS value with its two bytes exchanged; the printer
// expects the register sent high byte first.
std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t value);

// Crc16Update over every byte of data, in order (eight bytes a step; the same register).
std::uint16_t Crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data);

}  // namespace zelt
