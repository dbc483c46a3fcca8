// Table 667 (Video): the constructor that the player runs for each placed
// video object, attachVideo and clear, and the accessors width, height
// (the frame's size), smoothing and deblocking (bits of the video
// character's flags, shared by every instance of that character).
#include <cmath>

#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/capture/camera_object.h"
#include "player/video/video_decoder.h"
#include "player/video/video_source.h"
#include "player/display/display_object.h"
#include "player/interpreter/native_call.h"
#include "player/movie/character.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/pixels/bitmap_surface.h"
#include "server/stream/net_stream.h"

namespace vxm {

namespace {

enum VideoMethod {
  kConstructor = 0,
  kAttachVideo = 1,
  kClear = 2,
  kWidthGet = 32, kWidthSet = 33,
  kHeightGet = 34, kHeightSet = 35,
  kSmoothingGet = 36, kSmoothingSet = 37,
  kDeblockingGet = 38, kDeblockingSet = 39,
};

constexpr uint8_t kSmoothingBit = 1;
constexpr uint8_t kDeblockingMask = 7 << 1;

const char* const kVideoAccessors[] = {"width", "height", "smoothing", "deblocking", ""};

// A frame whose rows the decoder supplies cannot be smoothed: it becomes a
// 32-bit bitmap of its own that the decoder fills again.
void RemakeWithOwnPixels(DisplayObject* video, BitmapSurface* frame) {
  const int32_t width = frame->width, height = frame->height;
  const uint8_t cleared = frame->cleared;
  video->FreeRenderData();
  frame->Free();
  frame->Clear();
  frame->cleared = cleared;
  if (!frame->Init(kBitmapDepth32, width, height, nullptr, false)) {
    frame->Free();
    frame->Clear();
    frame->cleared = cleared;
    return;
  }
  frame->Lock();
  if (frame->bits != nullptr) *reinterpret_cast<uint32_t*>(frame->bits) = 0;
  frame->Unlock();
  if (auto* decoder = static_cast<VideoDecoder*>(video->extras().videoDecoder)) decoder->ConvertFrame(frame);
  video->Invalidate();
}

}  // namespace

void VideoNatives(NativeCall* call) {
  Player& player = *call->player;
  // A video's own object comes as a clip reference.
  ScriptObject* object = ToObject(player, call->thisValue.LookThrough());
  if (object == nullptr) return;
  if (call->methodIndex == kConstructor) {
    if (!call->isConstruct) return;
    object->setClassCode(kClassVideo);
    AddNativeProperties(player, ScriptValue::Tagged(object, kTagObject), kVideoAccessors, 667, kWidthGet);
    return;
  }
  if (object->classCode() != kClassVideo) return;
  auto* clip = static_cast<TimelineThread*>(call->thisValue.GetDisplayObject(player));
  DisplayObject* video = clip != nullptr ? clip->displayObject : nullptr;
  Character* character = video != nullptr ? video->character : nullptr;
  if (character == nullptr || character->kind != kCharVideo) return;
  const bool hasArgument = call->argc >= 1;
  BitmapSurface* frame = video->extras().bitmapSurface;
  const bool hasFrame = frame != nullptr && frame->width > 0 && frame->height > 0;
  switch (call->methodIndex) {
    case kAttachVideo: {
      // A camera or a stream shows here from its next frame; anything else
      // (null included) detaches the source the video has.
      const ScriptValue source = hasArgument ? call->argv[0].LookThrough() : ScriptValue::Undefined();
      CameraObject* camera = source.IsObject() ? CameraObject::Of(source.Object()) : nullptr;
      NetStream* stream = source.IsObject() && camera == nullptr ? NetStream::Of(source.Object()) : nullptr;
      auto* old = static_cast<VideoSource*>(video->extras().videoSource);
      if (camera != nullptr) {
        camera->AttachVideo(video);
      } else if (stream != nullptr) {
        stream->AttachVideo(video);
      } else if (old != nullptr && old->SourceKind() == 1) {
        static_cast<CameraObject*>(old)->DetachVideoByScript(video);
      } else if (old != nullptr) {
        old->DetachVideo(video);
      }
      return;
    }
    case kClear:
      if (frame != nullptr) {
        frame->cleared = 1;
        video->Invalidate();
      }
      return;
    case kWidthGet:
      if (hasFrame) call->result.SetInt(player, frame->width);
      return;
    case kHeightGet:
      if (hasFrame) call->result.SetInt(player, frame->height);
      return;
    case kSmoothingGet:
      call->result.SetBool((character->videoFlags & kSmoothingBit) != 0);
      return;
    case kSmoothingSet:
      if (!hasArgument) return;
      if (ToBoolean(player, call->argv[0].LookThrough())) {
        character->videoFlags |= kSmoothingBit;
        if (hasFrame && frame->depthCode == kBitmapDepthSource) RemakeWithOwnPixels(video, frame);
      } else {
        character->videoFlags &= uint8_t(~kSmoothingBit);
      }
      video->Invalidate();
      return;
    case kDeblockingGet:
      call->result.SetInt(player, (character->videoFlags >> 1) & 7);
      return;
    case kDeblockingSet: {
      if (!hasArgument) return;
      const double d = std::trunc(ValueToNumber(player, call->argv[0].LookThrough()));
      const int level = d > 7 ? 7 : d >= 0 ? int(d) : 0;
      character->videoFlags = uint8_t((character->videoFlags & ~kDeblockingMask) | (level << 1));
      return;
    }
    default:
      return;  // the width and height setters do nothing
  }
}

}  // namespace vxm
