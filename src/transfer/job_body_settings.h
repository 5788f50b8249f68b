#pragma once

#include <array>
#include <string_view>

#include "transfer/send_file_body.h"

namespace zelt {

// How each job streams its file's body. The jobs and the benchmark both read this table.

// The firmware chunk size the window's size box and `zelt-dl firmware` start with.
inline constexpr int kDefaultFirmwareChunkSize = 512;

// "Download Firmware" takes its chunk size from the operator and pumps no messages.
constexpr SendFileBodySettings FirmwareBodySettings(int chunkSize) {
  return {.ChunkSize = chunkSize, .WithCrc = true, .FirstChunkBytewise = true};
}
inline constexpr SendFileBodySettings kContinueBodySettings{
    .ChunkSize = 64, .WithCrc = true, .PumpAfterChunk = true, .PumpAfterTailByte = true};
inline constexpr SendFileBodySettings kDlFirmwareBodySettings{
    .ChunkSize = 512, .WithCrc = true, .PumpAfterChunk = true, .PumpAfterTailByte = true};
inline constexpr SendFileBodySettings kTrueTypeFontBodySettings{
    .ChunkSize = 512, .PumpAfterChunk = true, .PumpAfterTailByte = true};
inline constexpr SendFileBodySettings kFontCodeTableBodySettings{.ChunkSize = 1024, .PumpAfterChunk = true};
inline constexpr SendFileBodySettings kBinaryFileBodySettings{.ChunkSize = 1024, .PumpAfterChunk = true};

struct JobBodySettings {
  std::string_view job;  // the caption of the job's button
  SendFileBodySettings settings;
};

// Every file job with the settings it streams with (firmware at its default chunk size).
inline constexpr std::array kJobBodySettings{
    JobBodySettings{"Download Firmware", FirmwareBodySettings(kDefaultFirmwareChunkSize)},
    JobBodySettings{"Continue", kContinueBodySettings},
    JobBodySettings{"Download DL Firmware", kDlFirmwareBodySettings},
    JobBodySettings{"Download True Type Font", kTrueTypeFontBodySettings},
    JobBodySettings{"Download Font Code Table", kFontCodeTableBodySettings},
    JobBodySettings{"Download Binary File", kBinaryFileBodySettings},
};

}  // namespace zelt
