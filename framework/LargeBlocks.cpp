/*
 * Asks Linux to back a large block with huge pages, only over the 2 MiB-aligned middle of the
 * block, and ignores whether the advice is taken.
 */
#include "framework/LargeBlocks.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace fw {

void PrepareLargeBlock(void* start, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (start == nullptr || bytes < kLargeBlockBytes)
        return;
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    // The start is rounded up and the end down to 2 MiB: a 5 MiB block starting at 1 MiB gives 2
    // to 6 MiB, so two large pages.
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // advice only: may be refused
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace fw
