#include "util/memory_hints.h"

namespace zelt {

// Windows commits the pages of a large allocation as they are first written, and has no
// cheaper way for a buffer that is written once from start to end.
void PrepareToFill(void*, std::size_t) {}

}  // namespace zelt
