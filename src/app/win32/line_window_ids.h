// The control ids of the production line's window, for the window and the checks that
// read it from outside.

#pragma once

namespace zelt::app::win32 {

enum LineControlId : int {
  kPrinterListId = 200,
  kPortChoiceId,
  kAddId,
  kRemoveId,
  kOpenId,
  kSaveId,
  kJobChoiceId,
  kFileEditId,
  kBrowseId,
  kSlotChoiceId,
  kChunkChoiceId,
  kBenchId,
  kStationId,
  kStartId,
  kStopId,
  kMessageId,
  kTotalsId,
  kElapsedId,
  kSelectedId,
  kLogDirId,
  kRetriesId,
  kRetryDelayId,
  kLogDirChooseId,
  kDashboardId,
  kDashboardAddressId,
  kDashboardTokenId,
  kServingId,
  kFirstTileId = 1000,  // the tiles in the board's order
};

inline constexpr wchar_t kLineWindowClass[] = L"ZeltProductionLine";
inline constexpr wchar_t kBenchTileClass[] = L"ZeltBenchTile";

}  // namespace zelt::app::win32
