#include "util/memory_hints.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zelt {

void PrepareToFill(void* data, std::size_t size) {
  const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise takes whole pages: the pages that lie entirely inside the buffer.
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(pageSize - 1);
  if (end <= start) return;
  void* const pages = reinterpret_cast<void*>(start);
  const std::size_t length = end - start;
#if defined(MADV_HUGEPAGE)
  madvise(pages, length, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
  madvise(pages, length, MADV_POPULATE_WRITE);  // older kernels refuse it: faults as before
#endif
}

}  // namespace zelt
