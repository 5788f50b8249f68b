#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zelt {

// The pass counter of the checksum is 16 bits wide and makes count + 1 passes,
// so a block may hold at most this many bytes.
inline constexpr std::size_t kCrcCcittMaxCount = 65534;

// Bitwise CCITT checksum (polynomial 0x1021, register starting at 0xFFFF) in its
// augmented shift-register form: each byte enters as eight zero bits and then its
// own eight bits, most significant first, and a final pass feeds sixteen zero bits.
// Reads exactly data.size() bytes. Throws std::length_error above kCrcCcittMaxCount.
std::uint16_t CrcCcitt(std::span<const std::uint8_t> data);

// The checksum of the CRC test control: the fixed packet 10 01 01 as four
// upper-case hexadecimal digits, the text its message box shows ("1275").
std::string CrcTestChecksumText();

}  // namespace zelt
