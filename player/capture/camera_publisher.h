// A stream that publishes a camera: the streaming connection's side of the
// camera's publishing pass (the camera encodes each new frame for every
// publisher that can take one now, with the publisher's own encoder).
#pragma once

#include <cstdint>

namespace vxm {

class H263VideoEncoder;
struct StreamMessage;

class CameraPublisher {
 public:
  virtual ~CameraPublisher() = default;
  // Publishing with a known stream id, and its connection drained (or a
  // publish queue open): a frame may be sent now.
  virtual bool ReadyForFrame() = 0;
  // The publisher's encoder, made on first use; null without memory.
  virtual H263VideoEncoder* Encoder() = 0;
  // Takes the picture (stamped with the stream id and its time base
  // already) and, in single-frame mode, the trailer behind it (or null).
  virtual void Deliver(StreamMessage* picture, StreamMessage* trailer) = 0;
  // The stream's id (0: not known yet) and its time base for a clock time.
  virtual uint32_t StreamId() = 0;
  virtual uint32_t StreamTime(uint32_t clock) = 0;
  // 0 normal; 1 send one picture (then a trailer trailerMs later when
  // above 0); 2 picture sent: the camera lets the publisher go.
  int32_t singleFrameState = 0;
  int32_t trailerMs = 0;
  // Cleared by the camera when it lets go of the publisher.
  void* camera = nullptr;
};

}  // namespace vxm
