/*
 * Limits buffer events to one round a second and raises the events of a round in the order their
 * time stamps give, comparing stamps across the wrap of the 31-bit clock.
 */
#include "server/stream/buffer_events.h"

namespace vxm {

namespace {

constexpr uint32_t kEventRoundMs = 1000;
constexpr uint32_t kClockMask = 0x7FFFFFFF;

// Whether a came before b on the 31-bit clock.
bool Before(uint32_t a, uint32_t b) {
  // Half the clock range counts as "later": a = 0x7FFFFFF0 and b = 0x10 give d = 0x20, so a came
  // first although its number is larger.
  uint32_t d = (b - a) & kClockMask;
  return d != 0 && d < 0x40000000;
}

}  // namespace

bool BufferEventRoundDue(uint32_t now, uint32_t* lastEventTime) {
  if (((now - *lastEventTime) & kClockMask) < kEventRoundMs) return false;
  *lastEventTime = now;
  return true;
}

void RaiseBufferEvents(BufferEventSink& sink, uint32_t emptyTime, uint32_t fullTime) {
  static constexpr const char* kEmpty = "NetStream.Buffer.Empty";
  static constexpr const char* kFull = "NetStream.Buffer.Full";
  bool empty = emptyTime != kNoBufferTime, full = fullTime != kNoBufferTime;
  if (empty && full && Before(emptyTime, fullTime)) {
    sink.RaiseBufferStatus(kEmpty, "status");
    sink.RaiseBufferStatus(kFull, "status");
    return;
  }
  if (full) sink.RaiseBufferStatus(kFull, "status");
  if (empty) sink.RaiseBufferStatus(kEmpty, "status");
}

}  // namespace vxm
