// The direct queue of a stream played without a buffer: release by the
// sound player's time, late disposable frames, the buffered span and the
// bound on what a flooding peer can make it hold.
#include <gtest/gtest.h>

#include <vector>

#include "server/stream/direct_queue.h"

namespace vxm {
namespace {

StreamMessage* Video(uint32_t time, int frameType, uint32_t size = 4) {
  StreamMessage* m = StreamMessage::New();
  m->SetType(kMsgVideo);
  m->SetTimestamp(time);
  m->Resize(size);
  m->data[0] = uint8_t(frameType << 4 | 2);
  return m;
}

StreamMessage* Data(uint32_t time) {
  StreamMessage* m = StreamMessage::New();
  m->SetType(kMsgData);
  m->SetTimestamp(time);
  m->Resize(1);
  return m;
}

uint32_t TakeStamp(DirectQueue& q, int list, uint32_t limit) {
  StreamMessage* m = q.PopByTime(list, limit);
  if (m == nullptr) return 0xDEAD;
  const uint32_t t = m->Timestamp();
  StreamMessage::Dispose(m);
  return t;
}

TEST(DirectQueueTest, VideoIsReleasedByTimeSkippingDueDisposableFrames) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, int>> frames;  // stamp, frame type
    uint32_t limit;
    uint32_t expected;  // 0xDEAD: nothing
    int left;
  } cases[] = {
      {"nothing due yet", {{100, 1}, {140, 2}}, 50, 0xDEAD, 2},
      {"one due", {{100, 1}, {140, 2}}, 120, 100, 1},
      {"a due disposable frame is passed over", {{100, 3}, {140, 3}, {180, 2}}, 150, 140, 1},
      {"an inter frame stops the catch-up", {{100, 2}, {140, 3}}, 150, 100, 1},
      {"no limit takes up to the first kept frame", {{100, 3}, {140, 3}, {180, 1}, {220, 2}}, DirectQueue::kNoLimit,
       180, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirectQueue q;
    for (auto [t, type] : c.frames) q.Push(Video(t, type));
    EXPECT_TRUE(q.direct());
    EXPECT_EQ(TakeStamp(q, DirectQueue::kVideo, c.limit), c.expected);
    EXPECT_EQ(q.count(), c.left);
  }
}

TEST(DirectQueueTest, DataWaitsForItsTimeAndSpanCoversBothLists) {
  DirectQueue q;
  EXPECT_EQ(q.BufferedSpan(), 0u);
  q.Push(Data(300));
  EXPECT_EQ(q.BufferedSpan(), 1u);  // one stamp: a span of 1
  q.Push(Video(200, 1));
  q.Push(Video(260, 2));
  EXPECT_EQ(q.BufferedSpan(), 100u);
  EXPECT_EQ(TakeStamp(q, DirectQueue::kData, 299), 0xDEADu);
  EXPECT_EQ(TakeStamp(q, DirectQueue::kData, 300), 300u);
  EXPECT_EQ(q.BufferedSpan(), 60u);
  StreamMessage* chain = q.TakeAll(DirectQueue::kVideo);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->Timestamp(), 200u);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->Timestamp(), 260u);
  EXPECT_EQ(chain->next->next, nullptr);
  EXPECT_EQ(q.count(), 0);
  StreamMessage::Dispose(chain->next);
  StreamMessage::Dispose(chain);
}

TEST(DirectQueueTest, AFloodKeepsTheNewestWithinTheBound) {
  DirectQueue q;
  const int sent = DirectQueue::kMaxMessages + 500;
  // Far-future stamps are never due: only the bound limits the queue.
  for (int i = 0; i < sent; ++i) q.Push(i % 2 ? Data(1000000 + i) : Video(1000000 + i, 2));
  EXPECT_EQ(q.count(), DirectQueue::kMaxMessages);
  EXPECT_EQ(q.BufferedSpan(), uint32_t(DirectQueue::kMaxMessages - 1));
  // The byte bound holds too: large frames push the oldest out.
  DirectQueue big;
  const uint32_t size = 4u << 20;
  for (int i = 0; i < 20; ++i) big.Push(Video(i, 2, size));
  EXPECT_LE(uint64_t(big.count()) * size, DirectQueue::kMaxBytes);
  const int kept = big.count();
  EXPECT_GE(kept, 1);
  StreamMessage* oldest = big.PopByTime(DirectQueue::kVideo, DirectQueue::kNoLimit);
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->Timestamp(), uint32_t(20 - kept));
  StreamMessage::Dispose(oldest);
}

}  // namespace
}  // namespace vxm
