#pragma once

#include <chrono>

namespace zelt {

// How long a network printer may take at each step before the job fails.
struct NetworkTimeouts {
  // For each address the name resolves to.
  std::chrono::milliseconds connect{10'000};
  // No byte taken for this long: the printer has stopped reading.
  std::chrono::milliseconds stall{60'000};
  // After the last byte: until the printer has acknowledged everything or closed.
  std::chrono::milliseconds drain{30'000};
};

}  // namespace zelt
