#pragma once

#include <string>

namespace zelt {

// The status line of the transfers: the byte count of the last step ("1300 Bytes").
// It keeps its value between the jobs of one thread; only the transfer loop writes it.
std::string& StatusText();

}  // namespace zelt
