// Large blocks of memory that are about to be filled: the system is asked to back them with large
// pages, so that filling tens of megabytes takes a few dozen page faults rather than thousands.
// Only the part of the block that whole large pages cover is affected; a block too small for one,
// or a system without large pages, stays as it is. The block's contents and size do not change.
#pragma once

#include <cstddef>

namespace fw {

// Blocks smaller than this are left alone: they gain nothing worth a system call.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

void PrepareLargeBlock(void* start, std::size_t bytes);

// Room for `more` elements beyond those `buffer` holds, taken at once and prepared as above when it
// makes a large block. A smaller buffer is left to grow as it will: grown step by step it reuses
// memory the heap has touched already, where a block taken anew must be faulted in page by page.
template <typename Buffer> void ReserveLarge(Buffer& buffer, std::size_t more) {
    using Element = typename Buffer::value_type;
    if (more * sizeof(Element) < kLargeBlockBytes)
        return;
    buffer.reserve(buffer.size() + more);
    PrepareLargeBlock(buffer.data() + buffer.size(), (buffer.capacity() - buffer.size()) * sizeof(Element));
}

} // namespace fw
