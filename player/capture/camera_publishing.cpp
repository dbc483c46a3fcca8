// The camera's publishing pass and the messages it hands around: kept
// apart from the script side of the camera object.
#include "media/capture/capture_device.h"
#include "media/sound/stream_message.h"
#include "player/capture/camera_object.h"
#include "player/capture/camera_publisher.h"

namespace vxm {

void DisposeCameraMessage(StreamMessage* message) { StreamMessage::Dispose(message); }
uint32_t CameraMessageLength(const StreamMessage* message) { return message->Length(); }

// Each publisher that is ready and has a nonzero stream id encodes the input with its own encoder,
// so one frame can give several messages. A publisher that yields no picture is skipped and the
// others still get theirs.
void CameraObject::PublishFrame(const EncoderInput& input, int32_t* motion) {
  for (auto* e = publishers_.head(); e != nullptr; e = e->next) {
    CameraPublisher* p = e->key;
    if (!p->ReadyForFrame() || p->StreamId() == 0) continue;
    H263VideoEncoder* encoder = p->Encoder();
    if (encoder == nullptr) continue;
    StreamMessage* picture = encoder->Encode(input, motion);
    if (picture == nullptr) continue;
    picture->SetStreamId(p->StreamId());
    // The encoder's time is mapped to the publisher's stream here, before the trailer adds to it:
    // a mapped time of 1000 with trailerMs 500 stamps the trailer 1500.
    picture->SetTimestamp(p->StreamTime(picture->Timestamp()));
    StreamMessage* trailer = nullptr;
    if (p->singleFrameState == 1) {
      if (p->trailerMs > 0) {
        trailer = StreamMessage::New();
        if (trailer != nullptr && trailer->Resize(1)) {
          trailer->SetType(kMsgVideo);
          trailer->SetTimestamp(picture->Timestamp() + uint32_t(p->trailerMs));
          trailer->SetStreamId(p->StreamId());
          trailer->data[0] = device_->trailerByte();
        } else {
          // Without its one byte the trailer is dropped and the picture goes out alone; the state
          // still moves to 2.
          StreamMessage::Dispose(trailer);
          trailer = nullptr;
        }
      }
      p->singleFrameState = 2;
    }
    p->Deliver(picture, trailer);
  }
}

}  // namespace vxm
