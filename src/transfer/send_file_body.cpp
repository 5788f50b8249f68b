#include "transfer/send_file_body.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "transfer/checksums/crc16.h"

namespace zelt {
namespace {

void ShowProgressStep(TransferHost& host, std::int64_t sent) {
  // The gauge runs one byte ahead of what went out until the last step, where it clamps.
  host.SetProgress(sent + 1);
  host.StatusText() = std::to_string(host.Progress()) + " Bytes";
  host.SetStatusLine(host.StatusText());
  host.ProcessMessages();
}

void ShowBytesThatWentOut(TransferHost& host, std::int64_t sent) {
  host.StatusText() = std::to_string(sent) + " Bytes";
  host.SetStatusLine(host.StatusText());
}

std::int64_t WholeChunksPerWrite(const TCom& com, std::int64_t chunkSize, std::int64_t wholeBytesLeft) {
  const auto preferred = static_cast<std::int64_t>(com.PreferredWriteSize());
  return std::max<std::int64_t>(1, std::min(preferred, wholeBytesLeft) / chunkSize);
}

}  // namespace

SendFileBodyResult SendFileBody(TCom& com, TransferHost& host, std::span<const std::uint8_t> body,
                                const SendFileBodySettings& settings, std::uint16_t crc) {
  assert(settings.ChunkSize >= 1 && settings.ChunkSize <= kMaxChunkSize);
  const std::int64_t size = static_cast<std::int64_t>(body.size());
  const std::int64_t chunkSize = settings.ChunkSize;
  const std::int64_t remainder = size % chunkSize;
  const std::int64_t full = size - remainder;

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
      bool written = true;
      if (settings.FirstChunkBytewise && sent == 0) {
        for (std::int64_t i = 0; i < chunkSize && written; ++i) {
          written = com.WriteByte(p[i]);
          if (written) {
            if (settings.WithCrc) crc = Crc16Update(crc, p[i]);
            ++sent;
          }
        }
        p += chunkSize;
      } else {
        // Several whole chunks per write where the link prefers large writes; the bytes
        // that go out are the same.
        const std::int64_t length = WholeChunksPerWrite(com, chunkSize, full - sent) * chunkSize;
        const std::span<const std::uint8_t> step(p, static_cast<std::size_t>(length));
        written = com.Write(step.data(), step.size());
        if (written) {
          if (settings.WithCrc) crc = Crc16Update(crc, step);
          sent += length;
        } else {
          sent += static_cast<std::int64_t>(com.LastWriteAccepted());  // part of it went out
        }
        p += length;
      }
      if (!written) {
        result.written = false;
        break;
      }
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
