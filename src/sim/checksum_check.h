#pragma once

#include <cstdint>
#include <span>

namespace zelt::sim {

// CRC-16/MODBUS computed bit by bit, independent of the sender's tables.
std::uint16_t ModbusCrcBitwise(std::span<const std::uint8_t> data);

// Whether the shared table-driven Crc16Update gives the register's reference values
// (the bitwise CRC-16/MODBUS with its two bytes exchanged). The printer uses it only
// after this passes.
bool SharedCrcPassesReferenceValues();

}  // namespace zelt::sim
