// The send side of a publishing NetStream: the microphone's sound blocks
// and the camera's encoded frames become the stream's audio and video
// messages, stamped by the publish clock and sent through the publish queue
// (with a buffer time) or straight through the stream's message queues;
// script data goes out with send.
#include <cmath>
#include <new>

#include "core/script/script_object.h"
#include "media/capture/h263_video_encoder.h"
#include "platform/system/clock.h"
#include "player/capture/camera_object.h"
#include "player/player.h"
#include "server/amf/amf_serializer.h"
#include "server/chunks/chunk_writer.h"
#include "server/connection/net_connection.h"
#include "server/stream/net_stream.h"
#include "server/amf/player_amf_classes.h"
#include "server/connection/stream_connection.h"

namespace vxm {

namespace {

uint32_t PublishNow() { return timeGetTime() & Player::kClockMask; }

int32_t SnapshotMilliseconds(ScriptValue v) {
  const double d = std::trunc(v.IsNumber() ? v.NumberValue() : 0);
  if (!std::isfinite(d) || d <= -4294967296.0 || d >= 4294967296.0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d)));
}

}  // namespace

void NetStream::RegisterPublishChannels(StreamConnection* link) {
  publishQueue_.SetConnection(link);
  link->writer().AddChannel(publishQueue_.HandOverChannel(kTrafficAudio), kShareStreamAudio, 2);
  link->writer().AddChannel(publishQueue_.HandOverChannel(kTrafficVideo), kShareStreamVideo, 2);
}

void NetStream::UpdatePublishTime(bool frame) {
  const uint32_t now = PublishNow();
  {
    std::lock_guard<std::mutex> hold(timeLock_);
    time_ = now / 1000.0 - publishBase_;
  }
  if (frame) {
    std::lock_guard<std::mutex> hold(fpsLock_);
    frames_.Count(true, now);
  }
}

// ---- the microphone

void NetStream::SendAudioMessage(StreamMessage* message) {
  message->SetType(kMsgAudio);
  message->SetStreamId(streamId_);
  if (publishQueue_.IsOpen()) {
    publishQueue_.Push(message);
  } else {
    channels_[0].QueueMessage(message);
  }
}

void NetStream::DeliverAudio(StreamMessage* message) {
  if (message == nullptr) return;
  const uint32_t stamp = message->Timestamp();
  const bool empty = message->Length() == 0;
  SendAudioMessage(message);
  UpdatePublishTime(false);
  publishClock_.SetTime(empty ? PublishClock::kUnset : stamp);
}

void NetStream::SendEmptyAudio() {
  StreamMessage* message = StreamMessage::New();
  if (message == nullptr) return;
  if (!message->Resize(0)) {
    StreamMessage::Dispose(message);
    return;
  }
  message->SetTimestamp(PublishNow());
  SendAudioMessage(message);
  UpdatePublishTime(false);
}

void NetStream::AttachMicrophone(ScriptValue value, bool given) {
  auto* attached = static_cast<MicrophoneObject*>(microphone);
  if (connection_ != nullptr && given && value.IsObject()) {
    MicrophoneList* list = player_.microphones();
    MicrophoneObject* wanted = list != nullptr ? list->Find(value.Object()) : nullptr;
    if (wanted != nullptr && wanted != attached) {
      if (attached != nullptr) attached->DetachPublisher(this);
      wanted->AttachPublisher(this);
      // Replacing a microphone ends the old one's sound.
      if (attached != nullptr) SendEmptyAudio();
    }
  } else if (attached != nullptr) {
    attached->DetachPublisher(this);
    SendEmptyAudio();
  }
  publishClock_.SetTime(PublishClock::kUnset);
}

// ---- the camera

void NetStream::AttachCamera(ScriptValue value, bool given, const ScriptValue* snapshotMs) {
  auto* attached = static_cast<CameraObject*>(camera);
  if (connection_ != nullptr && given && value.IsObject()) {
    CameraObject* wanted = CameraObject::Of(value.Object());
    bool live = false;
    if (CameraList* list = player_.cameras()) {
      for (CameraObject* c = list->head(); c != nullptr && !live; c = c->next) live = c == wanted;
    }
    if (!live || wanted == attached) return;
    if (attached != nullptr) attached->DetachPublisher(this);
    trailerMs = 0;
    singleFrameState = 0;
    if (snapshotMs != nullptr) {
      trailerMs = SnapshotMilliseconds(snapshotMs->LookThrough());
      singleFrameState = trailerMs != 0 ? 1 : 0;
    }
    wanted->AttachPublisher(this);
    return;
  }
  if (attached != nullptr) attached->DetachPublisher(this);
  trailerMs = 0;
  singleFrameState = 0;
}

bool NetStream::ReadyForFrame() {
  if (kind_ != kStreamPublishing || streamId_ == 0 || !channelsRegistered_) return false;
  return publishQueue_.IsOpen() || channels_[1].channel()->IsStarved();
}

H263VideoEncoder* NetStream::Encoder() {
  if (videoEncoder_ == nullptr) videoEncoder_ = new (std::nothrow) H263VideoEncoder();
  return videoEncoder_;
}

void NetStream::Deliver(StreamMessage* picture, StreamMessage* trailer) {
  if (publishQueue_.IsOpen()) {
    publishQueue_.Push(picture);
    if (trailer != nullptr) publishQueue_.Push(trailer);
  } else {
    channels_[1].channel()->ClearStarved();
    channels_[1].QueueMessage(picture);
    if (trailer != nullptr) channels_[1].QueueMessage(trailer);
  }
  UpdatePublishTime(true);
}

void NetStream::ReleaseEncoder() {
  delete videoEncoder_;
  videoEncoder_ = nullptr;
}

void NetStream::DetachCaptureDevices() {
  if (auto* m = static_cast<MicrophoneObject*>(microphone)) m->DetachPublisher(this);
  if (auto* c = static_cast<CameraObject*>(camera)) c->DetachPublisher(this);
  microphone = nullptr;
  camera = nullptr;
}

// ---- script data

void NetStream::Send(const ScriptValue* args, int count) {
  if (kind_ != kStreamPublishing || count < 1) return;
  AmfSerializer writer(player_, false);
  PlayerAmfClasses classes(player_);
  writer.SetClassServices(&classes);
  for (int i = 0; i < count; ++i) {
    ScriptValue v = ScriptValue::Undefined();
    v.Assign(args[i].LookThrough());
    writer.TransferValue(&v, false);
    v.Clear();
  }
  writer.ClearReferences();
  if (writer.stream().error != 0) return;
  channels_[2].SendMessage(kMsgData, writer.stream().buffer, writer.stream().cursor,
                           publishClock_.Now(PublishNow()));
  UpdatePublishTime(false);
}

}  // namespace vxm
