// The "NetStream.Buffer.Full" and "NetStream.Buffer.Empty" rounds that the
// play-out buffer and the publish queue raise on their stream, at most once a
// second, in the order in which the buffer filled and ran dry.
#pragma once

#include <cstdint>

namespace vxm {

// The clock of stream buffers: milliseconds masked to 31 bits.
using StreamBufferClock = uint32_t (*)();

// A pending buffer time stamp that is not set.
constexpr uint32_t kNoBufferTime = 0xFFFFFFFF;

// Where a buffer's status events go: the stream raises them on its script
// object ("onStatus" with code and level).
class BufferEventSink {
 public:
  virtual void RaiseBufferStatus(const char* code, const char* level) = 0;

 protected:
  ~BufferEventSink() = default;
};

// Whether a new round of buffer events may be raised; moves the time of the
// last round to now when it may. Wraps with the 31-bit clock.
bool BufferEventRoundDue(uint32_t now, uint32_t* lastEventTime);

// Raises "NetStream.Buffer.Empty" for emptyTime and "NetStream.Buffer.Full"
// for fullTime (status level), the earlier first and Full first on a tie;
// a time of kNoBufferTime is not raised.
void RaiseBufferEvents(BufferEventSink& sink, uint32_t emptyTime, uint32_t fullTime);

}  // namespace vxm
