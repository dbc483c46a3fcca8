// Table 2101: NetStream's close, attachAudio, attachVideo, send and
// setBufferTime (0-4), the constructor (200), the stream id (201), the
// commands (202) and the read-only properties (300-313).
#include <cmath>

#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "server/stream/net_stream.h"

namespace vxm {

namespace {

enum NetStreamMethod : int32_t {
  kClose = 0,
  kAttachAudio = 1,
  kAttachVideo = 2,
  kSend = 3,
  kSetBufferTime = 4,
  kConstruct = 200,
  kStreamCreated = 201,
  kCommand = 202,
  kTime = 300,
  kCurrentFps = 301,
  kBufferTime = 302,
  kBufferLength = 303,
  kLiveDelay = 304,
  kBytesLoaded = 305,
  kBytesTotal = 306,
  kDecodedFrames = 307,
  kVideoCodec = 311,
  kAudioCodec = 313,
  kNoSetter = 1000,
};

struct Accessor {
  const char* name;
  int32_t getter;
};
const Accessor kAccessors[] = {{"time", kTime},
                               {"currentFps", kCurrentFps},
                               {"bufferTime", kBufferTime},
                               {"bufferLength", kBufferLength},
                               {"liveDelay", kLiveDelay},
                               {"bytesLoaded", kBytesLoaded},
                               {"bytesTotal", kBytesTotal},
                               {"decodedFrames", kDecodedFrames},
                               {"videocodec", kVideoCodec},
                               {"audiocodec", kAudioCodec}};

ScriptObject* StreamObject(ScriptValue v) {
  v = v.LookThrough();
  return v.IsObject() && v.Object()->classCode() == kNetStreamClassCode ? v.Object() : nullptr;
}

// What the properties read: without a native stream, zero for the counts
// and undefined for the times of the buffer.
void ReadProperty(Player& player, NetStream* stream, int32_t index, ScriptValue* result) {
  if (stream == nullptr) {
    if (index != kBufferTime && index != kBufferLength && index != kLiveDelay) result->SetInt(player, 0);
    return;
  }
  switch (index) {
    case kTime: return result->SetNumber(player, stream->time());
    case kCurrentFps: return result->SetNumber(player, stream->currentFps());
    case kBufferTime: return result->SetNumber(player, stream->bufferTime() * 0.001);
    case kBufferLength: return result->SetNumber(player, stream->bufferLength() * 0.001);
    case kLiveDelay: return result->SetNumber(player, stream->liveDelay() * 0.001);
    case kBytesLoaded: return result->SetNumber(player, stream->bytesLoaded());
    case kBytesTotal: return result->SetNumber(player, double(stream->bytesTotal()));
    case kDecodedFrames: return result->SetNumber(player, stream->decodedFrames());
    case kVideoCodec: return result->SetNumber(player, stream->videoCodec());
    case kAudioCodec: return result->SetNumber(player, stream->audioCodec());
    default: return;
  }
}

}  // namespace

void InstallNetStreamAccessors(Player& player, ScriptObject* object) {
  ScriptObject* prototype = object != nullptr ? object->GetPrototype(player) : nullptr;
  if (prototype == nullptr || (prototype->flags() & kObjectNativeAccessorsInstalled) != 0) return;
  for (const Accessor& a : kAccessors) {
    prototype->AddNativeAccessor(player, player.InternNarrow(a.name, 8), &NetStreamNatives, uintptr_t(a.getter),
                                 kNoSetter, 0);
  }
  prototype->SetFlag(kObjectNativeAccessorsInstalled);
}

void NetStreamNatives(NativeCall* call) {
  Player& player = *call->player;
  const int32_t index = call->methodIndex;
  if (index == kConstruct) {
    if (call->argc < 1 || !call->argv[0].LookThrough().IsObject()) return;
    NetStream::Construct(player, call->argv[0].LookThrough().Object(),
                         call->argc > 1 ? call->argv[1].LookThrough() : ScriptValue::Undefined());
    return;
  }
  const bool targetFirst = index == kStreamCreated || index == kCommand;
  if (targetFirst && call->argc < 1) return;
  ScriptObject* object = StreamObject(targetFirst ? call->argv[0] : call->thisValue);
  if (object == nullptr) return;
  NetStream* stream = NetStream::Of(object);
  if (index >= kTime) return ReadProperty(player, stream, index, &call->result);
  if (stream == nullptr) return;
  const ScriptValue* args = targetFirst ? call->argv + 1 : call->argv;
  const int count = targetFirst ? call->argc - 1 : call->argc;
  switch (index) {
    case kClose: return stream->Close();
    case kSetBufferTime:
      if (count >= 1) stream->SetBufferTimeSeconds(ValueToNumber(player, args[0].LookThrough()));
      return;
    case kStreamCreated:
      if (count >= 1 && args[0].LookThrough().IsNumber()) {
        const double id = std::trunc(args[0].LookThrough().NumberValue());
        if (std::isfinite(id) && id >= 0 && id < 4294967296.0) stream->StreamCreated(static_cast<uint32_t>(id));
      }
      return;
    case kCommand:
      call->result.SetBool(stream->Command(args, count));
      return;
    case kAttachAudio:
      return stream->AttachMicrophone(count >= 1 ? args[0].LookThrough() : ScriptValue::Undefined(), count >= 1);
    case kAttachVideo:
      return stream->AttachCamera(count >= 1 ? args[0].LookThrough() : ScriptValue::Undefined(), count >= 1,
                                  count >= 2 ? &args[1] : nullptr);
    case kSend:
      return stream->Send(args, count);
    default:
      return;
  }
}

}  // namespace vxm
