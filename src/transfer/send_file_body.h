#pragma once

#include <cstdint>
#include <span>

#include "port/tcom.h"
#include "transfer/transfer_host.h"

namespace zelt {

// How a file job streams its body.
struct SendFileBodySettings {
  int ChunkSize = 512;
  bool WithCrc = false;
  bool FirstChunkBytewise = false;
  bool PumpAfterChunk = false;
  bool PumpAfterTailByte = false;
};

// Chunk sizes a job accepts: the chunk buffer holds 2048 bytes.
inline constexpr int kMaxChunkSize = 2048;

struct SendFileBodyResult {
  std::uint16_t crc = 0;       // the CRC-16 register after the last byte that went out
  bool written = true;         // false: a write failed and the loop stopped there
  std::int64_t bytesSent = 0;  // body bytes the system accepted
};

// Streams `body` in whole chunks, then the remainder byte by byte, moving the gauge
// and the status line after every step. The port is open, the progress window shown
// and the gauge's maximum is the body size. Stops at the first write that fails.
SendFileBodyResult SendFileBody(TCom& com, TransferHost& host, std::span<const std::uint8_t> body,
                                const SendFileBodySettings& settings, std::uint16_t crc);

}  // namespace zelt
