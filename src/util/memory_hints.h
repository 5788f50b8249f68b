#pragma once

#include <cstddef>

namespace zelt {

// Readies a large buffer that is about to be filled from start to end (a whole file
// being loaded). Where the system allows, its pages are set up in one call (and as
// large pages) instead of one page fault at a time, which is what loading a file of
// many megabytes otherwise spends most of its time on. A hint only: nothing changes
// for the caller when the system cannot do it.
void PrepareToFill(void* data, std::size_t size);

}  // namespace zelt
