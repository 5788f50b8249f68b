#include "send_file_body.h"

#include <array>
#include <cassert>
#include <string>

#include "crc16.h"
#include "status_text.h"

namespace zelt {
namespace {

void ShowProgressStep(TransferHost& host, std::int64_t sent) {
  // The gauge runs one byte ahead of what went out until the last step, where it clamps.
  host.SetProgress(sent + 1);
  StatusText() = std::to_string(host.Progress()) + " Bytes";
  host.SetStatusLine(StatusText());
  host.ProcessMessages();
}

void ShowBytesThatWentOut(TransferHost& host, std::int64_t sent) {
  StatusText() = std::to_string(sent) + " Bytes";
  host.SetStatusLine(StatusText());
}

}  // namespace

SendFileBodyResult SendFileBody(TCom& com, TransferHost& host, std::span<const std::uint8_t> body,
                                const SendFileBodySettings& settings, std::uint16_t crc) {
  assert(settings.ChunkSize >= 1 && settings.ChunkSize <= kMaxChunkSize);
  const std::int64_t size = static_cast<std::int64_t>(body.size());
  const std::int64_t chunkSize = settings.ChunkSize;
  const std::int64_t remainder = size % chunkSize;
  const std::int64_t full = size - remainder;

  std::array<std::uint8_t, kMaxChunkSize> chunk;
  const std::uint8_t* p = body.data();
  std::int64_t sent = 0;
  SendFileBodyResult result;

  while (sent < size) {
    if (sent > full - 1) {
      if (settings.WithCrc) crc = Crc16Update(crc, *p);
      if (!com.WriteByte(*p)) {
        result.written = false;
        break;
      }
      ++p;
      if (settings.PumpAfterTailByte) host.ProcessMessages();
      sent += 1;
    } else {
      std::uint16_t chunkCrc = crc;
      for (std::int64_t i = 0; i < chunkSize; ++i) {
        if (settings.WithCrc) chunkCrc = Crc16Update(chunkCrc, p[i]);
        chunk[i] = p[i];
      }
      bool written = true;
      if (settings.FirstChunkBytewise && sent == 0) {
        for (std::int64_t i = 0; i < chunkSize && written; ++i) {
          written = com.WriteByte(chunk[i]);
          if (written) {
            if (settings.WithCrc) crc = Crc16Update(crc, chunk[i]);
            ++sent;
          }
        }
      } else {
        written = com.Write(chunk.data(), static_cast<std::size_t>(chunkSize));
        if (written) {
          crc = chunkCrc;
          sent += chunkSize;
        } else {
          sent += static_cast<std::int64_t>(com.LastWriteAccepted());  // part of it went out
        }
      }
      if (!written) {
        result.written = false;
        break;
      }
      p += chunkSize;
      if (settings.PumpAfterChunk) host.ProcessMessages();
    }
    ShowProgressStep(host, sent);
  }

  if (!result.written) ShowBytesThatWentOut(host, sent);
  result.crc = crc;
  result.bytesSent = sent;
  return result;
}

}  // namespace zelt
