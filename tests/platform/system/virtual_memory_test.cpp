/*
 * Checks that part of a reservation can be committed, decommitted and committed again with zeroed
 * pages, and that reserving a taken address is refused.
 */
#include "platform/system/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vxm {
namespace {

TEST(VirtualMemory, CommittedPagesReadZeroAgainAfterDecommit) {
  constexpr size_t kSize = 16 * kVmPageSize;
  char* base = static_cast<char*>(VmReserve(nullptr, kSize));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(uintptr_t(base) % kVmPageSize, 0u);
  // Pages 1 to 4 of 16: only these are touched, as the rest stay uncommitted.
  ASSERT_TRUE(VmCommit(base + kVmPageSize, 4 * kVmPageSize));
  for (size_t i = 0; i < 4 * kVmPageSize; ++i) ASSERT_EQ(base[kVmPageSize + i], 0);
  // The nonzero fill lets the second zero check prove that the old contents are gone.
  std::memset(base + kVmPageSize, 0x5A, 4 * kVmPageSize);
  ASSERT_TRUE(VmDecommit(base + kVmPageSize, 4 * kVmPageSize));
  ASSERT_TRUE(VmCommit(base + kVmPageSize, 4 * kVmPageSize));
  for (size_t i = 0; i < 4 * kVmPageSize; ++i) ASSERT_EQ(base[kVmPageSize + i], 0);
  VmRelease(base, kSize);
}

TEST(VirtualMemory, ReserveAtTakenAddressFails) {
  constexpr size_t kSize = 4 * kVmPageSize;
  void* base = VmReserve(nullptr, kSize);
  ASSERT_NE(base, nullptr);
  // A refusal means null, not a reservation somewhere else.
  EXPECT_EQ(VmReserve(base, kSize), nullptr);
  VmRelease(base, kSize);
}

}  // namespace
}  // namespace vxm
