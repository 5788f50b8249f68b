/*
 * Pins the exact texts of ByteCountText and DurationText at the values where their format changes.
 */
#include "util/amount_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelt {
namespace {

// Below 1024 the count is whole; above, it has one decimal: 1536 * 1024 bytes are 1536 KiB, shown
// as 1.5 MiB.
TEST(AmountText, BytesChangeUnitAtEach1024) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {{0, "0 B"},
                                                                   {1023, "1023 B"},
                                                                   {1024, "1.0 KiB"},
                                                                   {1536 * 1024, "1.5 MiB"},
                                                                   {std::int64_t{3} << 40, "3.0 TiB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteCountText(bytes), text) << bytes;
}

// Negative durations show as zero. 3723 is 3600 + 2 * 60 + 3, so minutes gain a leading zero once
// hours appear.
TEST(AmountText, DurationsShowHoursOnlyWhenThereAreAny) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {-3, "0:00"}, {59, "0:59"}, {754, "12:34"}, {3600, "1:00:00"}, {3723, "1:02:03"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace zelt
