/*
 * Checks that the codec allocators honour the alignment, refuse invalid ones and fill blocks, with
 * CodecAlignedAlloc paired with CodecAlignedFree and CodecAllocFilled with CodecFree.
 */
#include "media/codec/codec_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vxm {
namespace {

TEST(CodecMemory, AlignedBlocksAreAlignedWritableAndFreed) {
  for (size_t alignment : {4u, 8u, 16u, 32u, 64u}) {
    for (size_t size : {1u, 31u, 4096u, 100000u}) {
      void* block = CodecAlignedAlloc(size, alignment);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
      std::memset(block, 0xAB, size);
      CodecAlignedFree(block);
    }
  }
  // 6 is not a power of two and 0 is no alignment at all, so both return null.
  EXPECT_EQ(CodecAlignedAlloc(64, 6), nullptr);
  EXPECT_EQ(CodecAlignedAlloc(64, 0), nullptr);
  CodecAlignedFree(nullptr);
}

TEST(CodecMemory, FilledBlocksHoldTheValue) {
  auto* block = static_cast<uint8_t*>(CodecAllocFilled(300, 0x7F));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(block[i], 0x7F);
  CodecFree(block);
}

}  // namespace
}  // namespace vxm
