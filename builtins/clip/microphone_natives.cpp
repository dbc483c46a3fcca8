// Table 2104 (Microphone): the settings methods, the read-only properties
// and Microphone.get and Microphone.names. The peers are the player's
// microphone objects; the recording is the process's capture of a device.
#include <cmath>
#include <string>

#include "builtins/language/call_version.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "media/sound/live_audio_registry.h"
#include "media/sound/microphone_capture.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/wave_in_device.h"
#include "player/capture/microphone_object.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/movie_security.h"
#include "player/timeline/sound_service.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

// Answers script calls on microphones. MicrophoneNatives serves get and names without a this
// object; for the rest it needs a this value that leads to a MicrophoneObject with a capture.
// GetMicrophone reuses or makes such an object for a device index, and CaptureOf fetches the
// device's capture from the LiveAudioRegistry. Settings are written to the capture and not to the
// script's object, so objects on the same capture see each other's changes. MicrophoneList keeps
// the device count and the preferred device, where a negative value means not known yet.
enum MicrophoneMethod : int32_t {
  kSetSilenceLevel = 0,
  kSetRate = 1,
  kSetGain = 2,
  kSetUseEchoSuppression = 3,
  kFirstProperty = 100,
  kIndex = 100,
  kActivityLevel = 101,
  kName = 102,
  kSilenceLevel = 103,
  kSilenceTimeOut = 104,
  kRate = 105,
  kGain = 106,
  kUseEchoSuppression = 107,
  kMuted = 108,
  kLastProperty = 108,
  kGet = 200,
  kNames = 201,
  kIgnoredSetter = 1000,
};

// The order must match the enum from kFirstProperty on, because GetMicrophone adds the position
// here to 100: "index" is 100, "rate" at position 5 is 105.
const char* const kMicrophoneProperties[] = {"index", "activityLevel",      "name",  "silenceLevel", "silenceTimeOut",
                                             "rate",  "gain", "useEchoSuppression", "muted"};

// Undefined when the player has no storage services, so callers must cope with a setting that is
// not there.
ScriptValue Setting(Player& player, const char* name) {
  StorageServices* services = StorageServices::Of(player);
  if (services == nullptr) return ScriptValue::Undefined();
  services->settings.store.InitGlobals();
  return services->settings.store.GetSetting(std::string(), name);
}

std::string DeviceName(int index) {
  char name[256];
  GetWaveInDeviceName(index, name, sizeof name);
  return name;
}

// Echo suppression halves the gain while the mixer's device is open or a
// live stream still plays.
bool OutputPlaying(void* registry) {
  // The registry comes as void* because this function is handed to the capture as a callback. It
  // must be the pointer given to SetOutputProbe in CaptureOf; null counts as no stream playing.
  SoundMixer* mixer = ProcessMixer();
  if (mixer != nullptr && mixer->DeviceOpen()) return true;
  return registry != nullptr && !static_cast<LiveAudioRegistry*>(registry)->AllPlayersEnded();
}

// The default device: the one the user named in the settings, else the
// preferred recording device.
int DefaultDeviceIndex(Player& player, MicrophoneList& list) {
  // The named device is looked up again on each call, so a changed setting takes effect at once;
  // only the fallback device is kept in the list.
  ScriptValue named = Setting(player, "defaultmicrophone");
  if (named.IsStringOrName()) {
    char* text = ValueToCString(player, named);
    const std::string wanted = text != nullptr ? text : "";
    MemFree(text);
    const int count = GetWaveInDeviceCount();
    // An empty name skips the search, and among devices with equal names the first wins.
    for (int i = 0; i < count && !wanted.empty(); ++i)
      if (DeviceName(i) == wanted) return i;
  }
  // A negative answer is not treated as known, so the next call asks again.
  if (list.preferredDevice < 0) list.preferredDevice = GetPreferredWaveInDevice(PreferredRecordName().c_str());
  return list.preferredDevice;
}

// The process's capture of a device, made with the user's gain and echo
// suppression when it is new.
MicrophoneCapture* CaptureOf(Player& player, int index) {
  PlayerGlobals* globals = player.globals();
  LiveAudioRegistry* registry = globals != nullptr ? globals->liveOutputs : nullptr;
  if (registry == nullptr) return nullptr;
  bool created = false;
  MicrophoneCapture* capture = registry->Capture(index, &created);
  // The user's settings go only into a new capture. Applying them on each request would undo what
  // a script has set since through setGain or setUseEchoSuppression.
  if (capture != nullptr && created) {
    capture->SetGain(ValueToNumber(player, Setting(player, "gain")));
    capture->SetEchoSuppression(ToBoolean(player, Setting(player, "echosuppression")), true);
    capture->SetOutputProbe(&OutputPlaying, registry);
  }
  return capture;
}

// GetMicrophone stores this function in the list as defaultCapture, which gives holders of the
// list a way to the default device's capture. An index outside 0 to deviceCount - 1 gives null.
MicrophoneCapture* DefaultCapture(Player& player, MicrophoneList& list) {
  const int index = DefaultDeviceIndex(player, list);
  if (list.deviceCount < 0) list.deviceCount = GetWaveInDeviceCount();
  return index >= 0 && index < list.deviceCount ? CaptureOf(player, index) : nullptr;
}

void GetMicrophone(NativeCall* call) {
  Player& player = *call->player;
  // Set before the checks, so that each early return below answers null.
  call->result = ScriptValue::Null();
  MicrophoneList* list = player.Microphones();
  PlayerGlobals* globals = player.globals();
  LiveAudioRegistry* registry = globals != nullptr ? globals->liveOutputs : nullptr;
  if (list == nullptr || registry == nullptr) return;
  list->defaultCapture = &DefaultCapture;
  // The settings answer the privacy question; they exist from the first microphone.
  StorageServices::Of(player);
  const ScriptValue asked = call->argc > 0 ? call->argv[0].LookThrough() : ScriptValue::Undefined();
  // A missing argument and an explicit undefined both ask for the default device; other values are
  // converted to a device index.
  const bool isDefault = asked.IsUndefined();
  int index = isDefault ? DefaultDeviceIndex(player, *list) : int(ValueToInt32(player, asked));
  if (list->deviceCount < 0) list->deviceCount = GetWaveInDeviceCount();
  // Also catches a negative index from the default lookup when no device was found.
  if (index < 0 || index >= list->deviceCount) return;
  const SecurityContext* running = player.effectiveContext != nullptr ? player.effectiveContext : player.currentContext;
  // An existing object is reused only for the same device and the same way of asking: with device
  // 0 as the default, get() and get(0) give two different objects.
  for (MicrophoneObject* m = list->head(); m != nullptr; m = m->next) {
    if (m->capture() == nullptr || m->capture()->deviceIndex() != index || m->isDefault() != isDefault ||
        m->scriptObject() == nullptr)
      continue;
    // An object the running script may not access is passed over, so the search goes on and may
    // end in a new object. Without a running context there is no such check.
    if (running != nullptr && !CanAccessContext(player, running, m->scriptObject()->securityContext(), true)) continue;
    call->result.SetObject(player, m->scriptObject());
    return;
  }
  MicrophoneCapture* capture = CaptureOf(player, index);
  if (capture == nullptr) return;
  // This value holds the new object while it is set up; it is cleared only after the call's result
  // holds the object too.
  ScriptValue made = ScriptValue::Undefined();
  if (!made.AssignNewObject(player)) return;
  ScriptObject* object = made.Object();
  player.SetObjectClassByName(object, "Microphone", false);
  ScriptObject* prototype = object->GetPrototype(player);
  // The flag on the prototype keeps the accessors from being added again with each new microphone.
  if (prototype != nullptr && (prototype->flags() & kObjectNativeAccessorsInstalled) == 0) {
    for (uint32_t i = 0; i < sizeof kMicrophoneProperties / sizeof *kMicrophoneProperties; ++i)
      AddNativeProperty(player, prototype, kMicrophoneProperties[i], 2104, kFirstProperty + i, kIgnoredSetter, 0);
    prototype->SetFlag(kObjectNativeAccessorsInstalled);
  }
  auto* microphone = new MicrophoneObject(player, capture, object, isDefault);
  if (microphone == nullptr) {
    made.Clear();
    return;
  }
  // From here on the loop above can find the object for later calls.
  list->Add(microphone);
  call->result.SetObject(player, object);
  made.Clear();
}

void MicrophoneNames(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* array = NewArrayObject(player, 0);
  if (array == nullptr) return;
  player.SetObjectClassByName(array, "Array", false);
  call->result.SetObject(player, array);
  // Counted afresh, not taken from the list's kept deviceCount.
  const int count = GetWaveInDeviceCount();
  for (int i = 0; i < count; ++i) {
    ScriptValue name = ScriptValue::Undefined();
    name.AssignStringCopyText(player, DeviceName(i).c_str(), 8);
    array->AppendElement(player, name, 0);
    // The local value is released only after AppendElement has received it.
    name.Clear();
  }
}

void ReadProperty(NativeCall* call, MicrophoneObject* microphone) {
  Player& player = *call->player;
  // Not checked for null here: MicrophoneNatives has already refused objects without a capture.
  MicrophoneCapture* capture = microphone->capture();
  switch (call->methodIndex) {
    case kIndex: return call->result.SetInt(player, capture->deviceIndex());
    // Activity level and muted are asked of this microphone object; the other properties come from
    // the capture.
    case kActivityLevel: return call->result.SetInt(player, microphone->ActivityLevel());
    case kName:
      return call->result.SetStringCopy(player, DeviceName(capture->deviceIndex()).c_str(), CallMovieVersion(call));
    case kSilenceLevel: return call->result.SetNumber(player, capture->silenceLevel());
    case kSilenceTimeOut: return call->result.SetInt(player, capture->silenceTimeout());
    case kRate: return call->result.SetInt(player, capture->rate());
    case kGain: return call->result.SetNumber(player, capture->gain());
    // Reads back as the number 1 or 0, unlike muted, which is a boolean.
    case kUseEchoSuppression: return call->result.SetInt(player, capture->echoSuppression() ? 1 : 0);
    case kMuted: return call->result.SetBool(microphone->CaptureDenied(false));
    default: return;
  }
}

}  // namespace

void MicrophoneNatives(NativeCall* call) {
  Player& player = *call->player;
  // These two are handled before the this value is looked at, since they need no existing
  // microphone.
  if (call->methodIndex == kGet) return GetMicrophone(call);
  if (call->methodIndex == kNames) return MicrophoneNames(call);
  const ScriptValue self = call->thisValue.LookThrough();
  MicrophoneObject* microphone = self.IsObject() ? MicrophoneObject::Of(self.Object()) : nullptr;
  if (microphone == nullptr || microphone->capture() == nullptr) return;
  MicrophoneCapture* capture = microphone->capture();
  if (call->methodIndex >= kFirstProperty && call->methodIndex <= kLastProperty)
    return ReadProperty(call, microphone);
  const ScriptValue* a = call->argv;
  switch (call->methodIndex) {
    case kSetSilenceLevel: {
      if (call->argc < 1) return;
      const double level = ValueToNumber(player, a[0].LookThrough());
      // A missing timeout is passed as -1.
      const int32_t timeout = call->argc > 1 ? ValueToInt32(player, a[1].LookThrough()) : -1;
      capture->SetSilenceLevel(level, timeout);
      return;
    }
    case kSetRate:
      if (call->argc < 1) return;
      capture->SetRate(ValueToInt32(player, a[0].LookThrough()));
      return;
    case kSetGain:
      if (call->argc < 1) return;
      capture->SetGain(ValueToNumber(player, a[0].LookThrough()));
      return;
    case kSetUseEchoSuppression:
      if (call->argc < 1) return;
      // The second argument is false for a script's request and true where CaptureOf applies the
      // user's setting.
      capture->SetEchoSuppression(ToBoolean(player, a[0].LookThrough()), false);
      return;
    default:
      return;  // the properties' setter
  }
}

}  // namespace vxm
