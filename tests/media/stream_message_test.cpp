/*
 * Checks the message object that carries one stream packet: an 11-byte header in wire order and a
 * data block that can be resized. The tests write header fields through the setters and compare
 * the raw bytes, then follow length and capacity through Resize, Grow, Append and Clone. Length is
 * a 24-bit header field while capacity is kept apart from it, so the two are checked separately.
 * Each test disposes of the messages and clones it makes.
 */
#include "media/sound/stream_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/media/wire_test_support.h"

namespace vxm {
namespace {

using test::Bytes;

TEST(StreamMessage, NewMessageHasGuardBytesAndZeroHeader) {
  StreamMessage* m = StreamMessage::New();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->capacity, 1024u);
  for (uint8_t b : m->header) EXPECT_EQ(b, 0);
  // The block is four bytes longer than its capacity says, so indexes 1024 to 1027 may be read.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->data[1024 + i], 0);
  StreamMessage::Dispose(m);
}

TEST(StreamMessage, HeaderFieldsLieInWireOrder) {
  StreamMessage* m = StreamMessage::New();
  m->SetType(9);
  m->SetLength(0x123456);
  // The low 24 bits go first, high byte leading, and the top byte follows them: 0x89ABCDEF is
  // stored as AB CD EF 89.
  m->SetTimestamp(0x89ABCDEF);
  m->SetStreamId(0x11223344);  // keeps the low 24 bits
  EXPECT_EQ(Bytes(m->header, m->header + 11),
            (Bytes{9, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF, 0x89, 0x22, 0x33, 0x44}));
  EXPECT_EQ(m->Timestamp(), 0x89ABCDEFu);
  EXPECT_EQ(m->StreamId(), 0x223344u);
  EXPECT_EQ(m->Length(), 0x123456u);
  // Only 24 bits are kept, so 0x1000001 becomes 1.
  m->SetLength(0x1000001);
  EXPECT_EQ(m->Length(), 1u);
  StreamMessage::Dispose(m);
}

TEST(StreamMessage, QueueClassByType) {
  struct Case {
    uint8_t type;
    int cls;
  };
  for (Case c : {Case{8, kTrafficAudio}, Case{9, kTrafficVideo}, Case{18, kTrafficOther}, Case{20, kTrafficOther},
                 Case{1, kTrafficOther}}) {
    StreamMessage* m = StreamMessage::New();
    m->SetType(c.type);
    EXPECT_EQ(m->Class(), c.cls) << int{c.type};
    StreamMessage::Dispose(m);
  }
}

TEST(StreamMessage, ResizeKeepsCapacityGrowTruncates) {
  StreamMessage* m = test::NewMessage(20, 2000, 0, 0);
  EXPECT_EQ(m->capacity, 2000u);
  ASSERT_TRUE(m->Resize(10));
  EXPECT_EQ(m->capacity, 2000u);
  EXPECT_EQ(m->Length(), 10u);
  // Grow sets the capacity to exactly 6, even below the length of 10. Reading ten bytes still
  // stays inside the block, as the last four are the guard bytes.
  ASSERT_TRUE(m->Grow(6));
  EXPECT_EQ(m->capacity, 6u);
  EXPECT_EQ(Bytes(m->data, m->data + 10), (Bytes{0, 1, 2, 3, 4, 5, 0, 0, 0, 0}));
  StreamMessage::Dispose(m);
}

TEST(StreamMessage, AppendGrowsToExactLength) {
  StreamMessage* m = StreamMessage::New();
  std::vector<uint8_t> bytes(1500, 7);
  ASSERT_TRUE(m->Append(bytes.data(), 1000));
  EXPECT_EQ(m->capacity, 1024u);
  ASSERT_TRUE(m->Append(bytes.data(), 500));
  EXPECT_EQ(m->capacity, 1500u);
  EXPECT_EQ(m->Length(), 1500u);
  EXPECT_EQ(m->data[1499], 7);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->data[1500 + i], 0);
  StreamMessage::Dispose(m);
}

TEST(StreamMessage, LengthsBeyondTwentyFourBitsAreRefused) {
  StreamMessage* m = StreamMessage::New();
  EXPECT_FALSE(m->Resize(0x1000000));
  EXPECT_EQ(m->Length(), 0u);
  EXPECT_EQ(m->capacity, 1024u);
  uint8_t byte = 1;
  // The largest length 24 bits can hold; one more byte would need 0x1000000.
  ASSERT_TRUE(m->Resize(0xFFFFFF));
  EXPECT_FALSE(m->Append(&byte, 1));
  EXPECT_EQ(m->Length(), 0xFFFFFFu);
  StreamMessage::Dispose(m);
}

TEST(StreamMessage, CloneCopiesHeaderAndWholeBlock) {
  StreamMessage* m = test::NewMessage(9, 5000, 0x01020304, 7, 3);
  StreamMessage* copy = m->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->capacity, 5000u);
  EXPECT_EQ(std::memcmp(copy->header, m->header, 11), 0);
  EXPECT_EQ(std::memcmp(copy->data, m->data, 5000), 0);
  EXPECT_EQ(copy->next, nullptr);
  StreamMessage::Dispose(copy);
  StreamMessage* small = test::NewMessage(8, 10, 0, 0);
  StreamMessage* smallCopy = small->Clone();
  // A clone of a short message gets the usual 1024 bytes, not the 10 in use.
  EXPECT_EQ(smallCopy->capacity, 1024u);
  EXPECT_EQ(smallCopy->Length(), 10u);
  StreamMessage::Dispose(smallCopy);
  StreamMessage::Dispose(small);
  StreamMessage::Dispose(m);
}

}  // namespace
}  // namespace vxm
