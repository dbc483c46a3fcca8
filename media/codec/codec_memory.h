// Allocation helpers of the codec cores: plain, byte-filled and aligned
// blocks on the untraced allocator. Failure is null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

void* CodecAlloc(size_t size);
void* CodecAllocFilled(size_t size, uint8_t value);
void CodecFree(void* block);

// A block whose address is a multiple of `alignment` (a multiple of 4); the
// word before it holds the distance back to the underlying block, minus 4.
void* CodecAlignedAlloc(size_t size, size_t alignment);
void CodecAlignedFree(void* block);

}  // namespace vxm
