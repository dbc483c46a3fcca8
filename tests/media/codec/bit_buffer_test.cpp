#include "media/codec/bit_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vxm {
namespace {

struct BufferHolder {
  BitBuffer* b = BitBuffer::Create();
  ~BufferHolder() { BitBuffer::Destroy(b); }
};

TEST(BitBuffer, WritesMostSignificantFirstAndPads) {
  BufferHolder h;
  uint8_t bytes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  h.b->Attach(bytes, sizeof bytes, 0, 0);
  h.b->PutBits(0b10110, 5);
  EXPECT_EQ(h.b->PadToByte(), 3);
  EXPECT_EQ(h.b->totalBits, 8u);
  EXPECT_EQ(bytes[0], 0b10110000);  // bits are set and cleared: no clearing needed
  EXPECT_EQ(h.b->PadToByte(), 0);
}

TEST(BitBuffer, WriteCapacityLeaves24BitsAndFailsWithoutWriting) {
  BufferHolder h;
  std::vector<uint8_t> bytes(100, 0);
  h.b->Attach(bytes.data(), bytes.size(), 0, 0);
  for (int i = 0; i < 97; ++i) h.b->PutBits(0xA5, 8);
  EXPECT_EQ(h.b->error, 0);
  EXPECT_EQ(h.b->totalBits, 776u);
  h.b->PutBits(1, 1);
  EXPECT_EQ(h.b->totalBits, 776u);
  EXPECT_EQ(bytes[97], 0);
  EXPECT_EQ(h.b->TakeError(), kBitsNoRoom);
  EXPECT_EQ(h.b->TakeError(), 0);
}

TEST(BitBuffer, TinyBufferHasNoFreeBits) {
  BufferHolder h;
  uint8_t bytes[2] = {};
  h.b->Attach(bytes, 2, 0, 0);
  h.b->PutBits(1, 1);
  EXPECT_EQ(h.b->TakeError(), kBitsNoRoom);
}

TEST(BitBuffer, ReadPastEndRecordsOnceAndKeepsPosition) {
  BufferHolder h;
  const uint8_t bytes[2] = {0xAB, 0xCD};
  h.b->AttachForReading(bytes, 2);
  EXPECT_EQ(h.b->GetBits(17), 0u);
  EXPECT_EQ(h.b->position, 0u);
  EXPECT_EQ(h.b->TakeError(), kBitsPastEnd);
  EXPECT_EQ(h.b->TakeError(), 0);
  EXPECT_EQ(h.b->GetBits(4), 0xAu);
  EXPECT_EQ(h.b->GetBits(12), 0xBCDu);
  EXPECT_EQ(h.b->BitsLeft(), 0u);
}

TEST(BitBuffer, PeekReadsZerosPastTheEnd) {
  BufferHolder h;
  const uint8_t bytes[2] = {0xFF, 0xFF};
  h.b->AttachForReading(bytes, 2);
  h.b->GetBits(3);
  EXPECT_EQ(h.b->PeekBits24(), 0x1FFFu << 11);
  EXPECT_EQ(h.b->GetBits(13), 0x1FFFu);
  EXPECT_EQ(h.b->PeekBits24(), 0u);
}

TEST(BitBuffer, FirstErrorStaysUntilTaken) {
  BufferHolder h;
  const uint8_t bytes[1] = {0};
  h.b->AttachForReading(bytes, 1);
  h.b->GetBits(9);
  h.b->SetError(kBitsNoCode);
  EXPECT_EQ(h.b->TakeError(), kBitsPastEnd);
}

TEST(BitBuffer, HugeLengthsKeepBitCountsIn32Bits) {
  BufferHolder h;
  uint8_t byte = 0;
  // Only the bookkeeping is checked; nothing is read or written.
  h.b->Attach(&byte, size_t{1} << 33, 0, 0);
  EXPECT_EQ(h.b->byteLength, BitBuffer::kMaxBytes);
  EXPECT_GT(h.b->freeBits, 0);
  h.b->Attach(nullptr, 0, 0, 0);
}

// The word read away from the end and the bounded read near it give what
// reading bit by bit gives, at every position of data of every length, also
// when the readable bits end inside a byte.
TEST(BitBuffer, PeekEqualsBitByBitReadingAtEveryPosition) {
  std::mt19937 rng(62);
  for (size_t length = 0; length <= 12; ++length) {
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    for (uint32_t total : {uint32_t(8 * length), uint32_t(8 * length > 5 ? 8 * length - 5 : 0)}) {
      BufferHolder h;
      h.b->Attach(bytes.data(), bytes.size(), total, 0);
      for (uint32_t at = 0; at <= total; ++at) {
        h.b->position = at;
        uint32_t expected = 0;
        for (uint32_t i = 0; i < 24; ++i) {
          const uint32_t bit = at + i;
          const uint32_t value = bit < total ? (bytes[bit / 8] >> (7 - bit % 8)) & 1 : 0;
          expected = expected << 1 | value;
        }
        ASSERT_EQ(h.b->PeekBits24(), expected) << length << " bytes, " << total << " bits, at " << at;
      }
    }
  }
}

// The loop cursor's window gives what the reader's own peek gives, through
// random steps to the end of data of every length.
TEST(BitBuffer, CursorWindowEqualsThePeekOfTheReader) {
  std::mt19937 rng(63);
  for (size_t length = 0; length <= 40; ++length) {
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    BufferHolder h;
    h.b->AttachForReading(bytes.data(), bytes.size());
    BitReadCursor cursor(*h.b);
    while (cursor.Left() > 0) {
      h.b->position = cursor.position;
      ASSERT_EQ(cursor.Peek24(), h.b->PeekBits24()) << length << " bytes, at " << cursor.position;
      const int step = 1 + int(rng() % 13);
      if (uint32_t(step) > cursor.Left()) break;
      if (rng() % 9 == 0)
        cursor.MoveTo(cursor.position + uint32_t(step));
      else
        cursor.Skip(step);
    }
  }
}

}  // namespace
}  // namespace vxm
