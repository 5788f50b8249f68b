#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "transfer/font_choice.h"
#include "transfer/job_result.h"
#include "transfer/transfer_host.h"

namespace zelt {

inline constexpr const char* kFontTableFilter = "*.bin (Font Code Table)|*.bin|*.* |*.*";
inline constexpr const char* kRawFileFilter = "*.* |*.*";
inline constexpr const char* kRawFileReady = "ok";

// The printer takes a font header and a table name of at most this many characters.
inline constexpr std::size_t kMaxFontHeaderLength = 71;
inline constexpr std::size_t kMaxTableNameLength = 71;

// The slot combo boxes hold "TA" to "TZ": index 0..25. -1 is no selection.
inline constexpr int kNoSlot = -1;
inline constexpr int kSlotCount = 26;

// The letter of a slot: 'A' + index; the at sign for no selection.
char SlotLetter(int slotIndex);
// "TA".."TZ" or "A".."Z", any case, to the slot index; nullopt for anything else.
std::optional<int> ParseSlot(const std::string& text);

std::string FontHeader(char slotLetter, const std::string& entryName, std::int64_t size);
std::string FontTableHeader(char slotLetter, const std::string& tableName, std::int64_t size);
// The file's name without its folder and without its last extension.
std::string TableName(const std::string& path);

// "Download True Type Font": the chosen entry's file into the slot, after a header
// that names the entry. An empty choice ends the job with nothing opened.
JobResult DownloadTrueTypeFont(TransferHost& host, const FontChoice& choice, int slotIndex);

// "Download Font Code Table": a file chosen through the host into the table slot.
JobResult DownloadFontTable(TransferHost& host, int slotIndex);

// "Download Binary File": a file chosen through the host, sent unchanged after "ok".
JobResult DownloadRawFile(TransferHost& host);

}  // namespace zelt
