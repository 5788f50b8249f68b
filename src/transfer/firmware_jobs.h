#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "transfer/job_result.h"
#include "transfer/transfer_host.h"

namespace zelt {

inline constexpr const char* kFirmwareFilter = "*.bin (binary file)|*.bin|*.* |*.*";
inline constexpr const char* kDlFirmwareFilter = "*.* |*.*|";
inline constexpr const char* kDlTooLarge = "DL MODE SHOW LESS THEN 128KByte";
inline constexpr std::int64_t kDlFirmwareLimit = 128 * 1024;

// The command header in front of a firmware image of `size` bytes.
std::string FirmwareHeader(std::int64_t size);
// The command header in front of a DL-mode firmware image of `size` bytes.
std::string DlFirmwareHeader(std::int64_t size);
// The CRC-16 register as the firmware jobs append it to `body`.
std::uint16_t FirmwareCrc(std::span<const std::uint8_t> body);
// The register as the status line shows it: upper-case hex without leading zeros.
std::string CrcText(std::uint16_t crc);

// The chunk size typed into the window's size box; throws std::invalid_argument for
// text that is not a decimal integer.
int ParseChunkSize(const std::string& text);

// "Download Firmware". A chunk size outside 1..2048 is refused before anything opens.
JobResult DownloadFirmware(TransferHost& host, int chunkSize);

// "Continue": the firmware download over and over, the file read anew each pass,
// until the port no longer opens. onPass(n) runs as pass n starts; `passesDone`
// receives the count of passes that went out whole. Done after at least one pass.
JobResult DownloadFirmwareRepeatedly(TransferHost& host, const std::function<void(int pass)>& onPass,
                                     int* passesDone = nullptr);

// "Download DL Firmware": at most 128 KiB, ends with the countdown.
JobResult DownloadDlFirmware(TransferHost& host);

}  // namespace zelt
