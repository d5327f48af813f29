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

} // namespace fw
