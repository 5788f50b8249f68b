#pragma once

namespace zelt {

inline constexpr const char* kOpenPortFailed = "Open port failed";
inline constexpr const char* kCantOpenPort = "Can't open port";
inline constexpr const char* kWriteToPortFailed = "Write to port failed";

}  // namespace zelt
