#include "transfer/checksums/crc_ccitt.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace zelt {

std::uint16_t CrcCcitt(std::span<const std::uint8_t> data) {
  if (data.size() > kCrcCcittMaxCount) {
    throw std::length_error("CCITT checksum block longer than 65534 bytes");
  }
  std::uint16_t r = 0xFFFF;
  for (std::size_t k = 0; k <= data.size(); ++k) {
    // The extra last pass shifts in a zero word, never the byte after the block.
    std::uint16_t w = k < data.size() ? data[k] : 0;
    for (int bit = 0; bit < 16; ++bit) {
      const bool m = (w & 0x8000u) != 0;
      const bool t = (r & 0x8000u) != 0;
      r = static_cast<std::uint16_t>((r << 1) | (m ? 1u : 0u));
      if (t) r ^= 0x1021u;
      w = static_cast<std::uint16_t>(w << 1);
    }
  }
  return r;
}

std::string CrcTestChecksumText() {
  // The test packet is laid over the digits "123456789"; only its first three
  // bytes enter the checksum. Local buffers keep the answer independent of
  // anything computed before.
  std::array<char, 16> packet{};
  std::snprintf(packet.data(), packet.size(), "%s", "123456789");
  constexpr std::array<std::uint8_t, 8> kHeader{16, 1, 1, 255, 80, 2, 2, 2};
  for (std::size_t i = 0; i < kHeader.size(); ++i) packet[i] = static_cast<char>(kHeader[i]);

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(packet.data());
  const std::uint16_t crc = CrcCcitt(std::span<const std::uint8_t>(bytes, 3));

  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%04X", static_cast<unsigned>(crc));
  return text.data();
}

}  // namespace zelt
