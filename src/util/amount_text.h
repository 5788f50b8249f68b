#pragma once

#include <cstdint>
#include <string>

namespace zelt {

// "1.5 KiB": whole bytes below 1 KiB, one decimal above.
std::string ByteCountText(std::int64_t bytes);
// "0:07", "12:30", "1:02:03"; below zero reads as "0:00".
std::string DurationText(std::int64_t seconds);

}  // namespace zelt
