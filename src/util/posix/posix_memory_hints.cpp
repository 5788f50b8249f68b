#include "util/memory_hints.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zelt {

void PrepareToFill(void* data, std::size_t size) {
  const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise takes whole pages: the pages that lie entirely inside the buffer.
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  const auto start = (address + pageSize - 1) & ~(pageSize - 1);
  const auto end = (address + size) & ~(pageSize - 1);
  if (end <= start) return;
  // The page address as an offset into the buffer, so the pointer keeps its origin.
  void* const pages = static_cast<char*>(data) + (start - address);
  const std::size_t length = end - start;
#if defined(MADV_HUGEPAGE)
  madvise(pages, length, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
  madvise(pages, length, MADV_POPULATE_WRITE);  // older kernels refuse it: faults as before
#endif
}

}  // namespace zelt
