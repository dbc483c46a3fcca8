/*
 * Checks the two decisions behind buffer events: whether a new round is due, and in which order
 * the empty and full events are raised. Both compare millisecond times that wrap at 31 bits.
 */
#include "server/stream/buffer_events.h"

#include <gtest/gtest.h>

#include "tests/server/stream/stream_buffer_support.h"

namespace vxm {
namespace {

// From 0x7FFFFF00 the wrap is 256 ms away, so 0x2E8 (744) makes 1000 ms and is due, while 0x2E7
// makes 999.
TEST(BufferEvents, ARoundIsDueASecondAfterTheLastAcrossTheClocksWrap) {
  struct Case {
    uint32_t last, now;
    bool due;
  } cases[] = {
      {1000, 1999, false}, {1000, 2000, true}, {0x7FFFFF00, 0x7FFFFFFF, false},
      {0x7FFFFF00, 0x000002E8, true},  // 1000 ms on, past the 31-bit wrap
      {0x7FFFFF00, 0x000002E7, false},
  };
  for (const Case& c : cases) {
    uint32_t last = c.last;
    EXPECT_EQ(BufferEventRoundDue(c.now, &last), c.due) << c.last << " " << c.now;
    // The stored time moves only when a round is due.
    EXPECT_EQ(last, c.due ? c.now : c.last);
  }
}

TEST(BufferEvents, TheEarlierEventComesFirstAndFullWinsATie) {
  const std::string kEmpty = "NetStream.Buffer.Empty/status", kFull = "NetStream.Buffer.Full/status";
  struct Case {
    uint32_t empty, full;
    std::vector<std::string> raised;
  } cases[] = {
      {kNoBufferTime, kNoBufferTime, {}},
      {500, kNoBufferTime, {kEmpty}},
      {kNoBufferTime, 500, {kFull}},
      {400, 500, {kEmpty, kFull}},
      {500, 400, {kFull, kEmpty}},
      {500, 500, {kFull, kEmpty}},
      {0x7FFFFFF0, 0x10, {kEmpty, kFull}},  // full came after the wrap
      {0x10, 0x7FFFFFF0, {kFull, kEmpty}},
  };
  // 0x10 counts as 32 ms after 0x7FFFFFF0, so plain numeric order would fail here.
  for (const Case& c : cases) {
    RecordingSink sink;
    RaiseBufferEvents(sink, c.empty, c.full);
    EXPECT_EQ(sink.codes, c.raised) << c.empty << " " << c.full;
  }
}

}  // namespace
}  // namespace vxm
