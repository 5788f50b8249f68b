#pragma once

#include <cstdint>
#include <string>

namespace zelt {

// The system's message for a Win32 error code, in the user's language and exactly as
// the system words it (usually ending in CR LF).
std::string SystemErrorText(std::uint32_t code);

}  // namespace zelt
