// Table 2102 (Camera): the settings methods, the read-only properties and
// Camera.get and Camera.names. The peers and their frames are the player's
// camera objects; the devices are the process's capture manager.
#include <cmath>
#include <cstdlib>
#include <string>

#include "builtins/language/call_version.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "media/capture/capture_binding.h"
#include "media/capture/capture_device.h"
#include "media/capture/capture_manager.h"
#include "player/capture/camera_object.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/movie_security.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

// The property indexes run without a gap from 100 to 114, which lets CameraNatives pick them out
// with one range test. kIgnoredSetter lies outside that range and has no case in the switch, so
// assigning to a property does nothing.
enum CameraMethod : int32_t {
  kSetMode = 0,
  kSetQuality = 1,
  kSetKeyFrameInterval = 2,
  kSetMotionLevel = 3,
  kSetLoopback = 4,
  kSetCursor = 5,
  kFirstProperty = 100,
  kNativeModes = 100,
  kKeyFrameInterval = 101,
  kBandwidth = 102,
  kMotionLevel = 103,
  kMotionTimeOut = 104,
  kQuality = 105,
  kLoopback = 106,
  kWidth = 107,
  kHeight = 108,
  kFps = 109,
  kActivityLevel = 110,
  kMuted = 111,
  kCurrentFps = 112,
  kName = 113,
  kIndex = 114,
  kLastProperty = 114,
  kGet = 200,
  kNames = 201,
  kIgnoredSetter = 1000,
};

// The order must match the enum: GetCamera registers entry i with getter index 100 + i. "muted",
// for instance, is entry 11 and so gets 111. A new name needs its enum value at the same position.
const char* const kCameraProperties[] = {
    "nativeModes", "keyFrameInterval", "bandwidth", "motionLevel", "motionTimeOut",
    "quality",     "loopback",         "width",     "height",      "fps",
    "activityLevel", "muted",          "currentFps", "name",       "index"};

// The script number as a finite value (NaN and infinities count as 0).
double FiniteNumber(Player& player, ScriptValue v) {
  const double d = ValueToNumber(player, v.LookThrough());
  return std::isfinite(d) ? d : 0;
}

// Rounded to the nearest integer, halves away from zero, within 32 bits.
int32_t RoundedArgument(Player& player, ScriptValue v) {
  const double r = std::round(FiniteNumber(player, v));
  // The limits are tested while the value is still a double, since converting one that does not
  // fit is undefined. 2.5 gives 3, -2.5 gives -3 and 3e9 gives INT32_MAX.
  return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

CaptureManager* Cameras(Player& player) {
  PlayerGlobals* globals = player.globals();
  return globals != nullptr ? globals->cameras : nullptr;
}

// Copies the converted text so that its buffer can be freed here; a null conversion gives an empty
// string.
std::string TextOf(Player& player, ScriptValue v) {
  char* text = ValueToCString(player, v);
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

// Changes the letters A to Z alone, whatever the locale; bytes of other characters pass through.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The chosen default camera's index: the one the user named in the
// settings, else the first whose name says it is no capture-card driver
// (remembered as the user's choice); "0" when none is chosen.
std::string GetDefaultCameraIndex(Player& player, CaptureManager& manager) {
  // Without the services the search still runs, but no setting is read and the choice is not
  // remembered.
  StorageServices* services = StorageServices::Of(player);
  std::string setting;
  if (services != nullptr) {
    services->settings.store.InitGlobals();
    ScriptValue stored = services->settings.store.GetSetting(std::string(), "defaultcamera");
    // A stored value of another type counts as no setting.
    if (stored.IsStringOrName()) setting = TextOf(player, stored);
  }
  // Devices are numbered from 0 without gaps, so the first index that finds none ends the search.
  for (int i = 0; i < 9999; ++i) {
    CaptureDevice* device = manager.FindDevice(std::to_string(i));
    if (device == nullptr) break;
    const std::string name = device->binding()->GetFriendlyName();
    if (setting.empty()) {
      const std::string lower = LowerAscii(name);
      // The words are matched anywhere in the lowered name, so neither their position nor their
      // case matters.
      if (lower.find("vfw") != std::string::npos || lower.find("ati") != std::string::npos) continue;
      if (services != nullptr) {
        ScriptValue value = ScriptValue::Undefined();
        value.AssignStringCopyText(player, name.c_str(), 8);
        // The name is saved, not the index, so the next call finds the same camera even when its
        // number has changed.
        services->settings.store.SetSetting(std::string(), "defaultcamera", value, true);
        value.Clear();
      }
      return std::to_string(i);
    }
    // The comparison is exact. When the named camera is not present, the loop runs out, the
    // setting stays as it is and "0" is returned.
    if (name == setting) return std::to_string(i);
  }
  return "0";
}

// Has the signature that CameraList's defaultDevice expects. It repeats the full search on each
// call, and so may save a first choice in the settings.
CaptureDevice* DefaultCameraDevice(Player& player) {
  CaptureManager* manager = Cameras(player);
  return manager != nullptr ? manager->FindDevice(GetDefaultCameraIndex(player, *manager)) : nullptr;
}

void GetCamera(NativeCall* call) {
  Player& player = *call->player;
  // Null is set first, so the early returns below all answer null.
  call->result = ScriptValue::Null();
  CaptureManager* manager = Cameras(player);
  CameraList* list = player.Cameras();
  if (manager == nullptr || list == nullptr) return;
  list->defaultDevice = &DefaultCameraDevice;
  // The settings answer the privacy question; they exist from the first camera.
  StorageServices::Of(player);
  const ScriptValue asked = call->argc > 0 ? call->argv[0].LookThrough() : ScriptValue::Undefined();
  // A missing or undefined argument asks for the default camera. Other values, null included, are
  // turned into text and looked up as a device index.
  const bool isDefault = asked.IsUndefined();
  std::string index;
  if (!isDefault) {
    index = TextOf(player, asked);
  } else {
    // A default camera that already exists fixes the device, so later calls stay with it even if
    // the setting has changed since. The settings are searched when there is none.
    for (CameraObject* c = list->head(); c != nullptr && index.empty(); c = c->next)
      if (c->isDefault()) index = c->device()->index();
    if (index.empty()) index = GetDefaultCameraIndex(player, *manager);
  }
  CaptureDevice* device = manager->FindDevice(index);
  if (device == nullptr) return;
  const SecurityContext* running =
      player.effectiveContext != nullptr ? player.effectiveContext : player.currentContext;
  for (CameraObject* c = list->head(); c != nullptr; c = c->next) {
    // An existing object is reused when it has the same device and was asked for in the same way.
    // Camera.get() and Camera.get("0") therefore give two objects even if both mean device 0.
    // Entries that have lost their script object are passed over.
    if (c->device() != device || c->isDefault() != isDefault || c->scriptObject() == nullptr) continue;
    // An object that the running script may not access is skipped, and the search goes on. If no
    // other fits, the script gets a new object of its own for the same device.
    if (running != nullptr &&
        !CanAccessContext(player, running, c->scriptObject()->securityContext(), true))
      continue;
    call->result.SetObject(player, c->scriptObject());
    return;
  }
  ScriptValue made = ScriptValue::Undefined();
  if (!made.AssignNewObject(player)) return;
  ScriptObject* object = made.Object();
  player.SetObjectClassByName(object, "Camera", false);
  ScriptObject* prototype = object->GetPrototype(player);
  // The accessors go on the prototype, so its cameras share them. The flag keeps a second camera
  // from installing them again.
  if (prototype != nullptr && (prototype->flags() & kObjectNativeAccessorsInstalled) == 0) {
    for (uint32_t i = 0; i < sizeof kCameraProperties / sizeof *kCameraProperties; ++i)
      AddNativeProperty(player, prototype, kCameraProperties[i], 2102, kFirstProperty + i,
                        kIgnoredSetter, 0);
    prototype->SetFlag(kObjectNativeAccessorsInstalled);
  }
  auto* camera = new CameraObject(player, list, device, object, isDefault);
  if (camera == nullptr) {
    made.Clear();
    return;
  }
  // Once in the list, the camera can be found by the search above on the next call.
  list->Append(camera);
  call->result.SetObject(player, object);
  made.Clear();
}

void CameraNames(NativeCall* call) {
  Player& player = *call->player;
  CaptureManager* manager = Cameras(player);
  ScriptObject* array = NewArrayObject(player, 0);
  if (array == nullptr) return;
  player.SetObjectClassByName(array, "Array", false);
  call->result.SetObject(player, array);
  // The array is already the result here, so without a manager the script gets an empty array and
  // not undefined.
  if (manager == nullptr) return;
  manager->EnsureDevice("999999");
  // Element i is the name of device i, so a position in the array can be passed to Camera.get as
  // an index.
  for (int i = 0;; ++i) {
    CaptureDevice* device = manager->FindDevice(std::to_string(i));
    if (device == nullptr) break;
    ScriptValue name = ScriptValue::Undefined();
    name.AssignStringCopyText(player, device->binding()->GetFriendlyName().c_str(), 8);
    array->AppendElement(player, name, 0);
    name.Clear();
  }
}

void ReadProperty(NativeCall* call, CameraObject* camera) {
  Player& player = *call->player;
  CaptureDevice* device = camera->device();
  // The settings belong to the device, so two Camera objects for one device read the same values.
  // activityLevel, muted and currentFps are asked of the camera object instead.
  const CaptureSettings& s = device->settings();
  switch (call->methodIndex) {
    // The name exists, but reading it leaves the result unset.
    case kNativeModes: return;
    case kKeyFrameInterval: return call->result.SetInt(player, s.keyFrameInterval);
    case kBandwidth: return call->result.SetInt(player, s.bandwidth);
    case kMotionLevel: return call->result.SetInt(player, s.motionLevel);
    case kMotionTimeOut: return call->result.SetInt(player, s.motionTimeout);
    case kQuality: return call->result.SetInt(player, s.quality);
    case kLoopback: return call->result.SetBool(s.loopback != 0);
    case kWidth: return call->result.SetInt(player, device->width());
    case kHeight: return call->result.SetInt(player, device->height());
    case kFps: return call->result.SetNumber(player, device->fps());
    case kActivityLevel: return call->result.SetInt(player, camera->activityLevel());
    case kMuted: return call->result.SetBool(camera->CaptureDenied(false));
    case kCurrentFps: return call->result.SetNumber(player, camera->currentFps());
    case kName:
      return call->result.SetStringCopy(player, device->binding()->GetFriendlyName().c_str(),
                                        CallMovieVersion(call));
    case kIndex:
      return call->result.SetStringCopy(player, device->index().c_str(), CallMovieVersion(call));
    default: return;
  }
}

}  // namespace

void CameraNatives(NativeCall* call) {
  Player& player = *call->player;
  // get and names are answered before thisValue is examined, because they need no camera instance.
  if (call->methodIndex == kGet) return GetCamera(call);
  if (call->methodIndex == kNames) return CameraNames(call);
  const ScriptValue self = call->thisValue.LookThrough();
  CameraObject* camera = self.IsObject() ? CameraObject::Of(self.Object()) : nullptr;
  // The code below relies on both the camera and its device being present.
  if (camera == nullptr || camera->device() == nullptr) return;
  CaptureDevice* device = camera->device();
  if (call->methodIndex >= kFirstProperty && call->methodIndex <= kLastProperty)
    return ReadProperty(call, camera);
  const ScriptValue* a = call->argv;
  switch (call->methodIndex) {
    case kSetMode: {
      if (call->argc < 3) return;
      // An omitted fourth argument counts as true.
      const bool favorArea = call->argc < 4 || ToBoolean(player, a[3].LookThrough());
      device->SetMode(RoundedArgument(player, a[0]), RoundedArgument(player, a[1]),
                      FiniteNumber(player, a[2]), favorArea);
      return;
    }
    case kSetQuality:
      if (call->argc < 2) return;
      device->SetQuality(RoundedArgument(player, a[0]), RoundedArgument(player, a[1]));
      return;
    case kSetKeyFrameInterval:
      if (call->argc < 1) return;
      device->SetKeyFrameInterval(RoundedArgument(player, a[0]));
      return;
    case kSetMotionLevel:
      if (call->argc < 1) return;
      // -1 is passed on when the timeout is omitted.
      device->SetMotionLevel(RoundedArgument(player, a[0]),
                             call->argc > 1 ? RoundedArgument(player, a[1]) : -1);
      return;
    case kSetLoopback:
      if (call->argc < 1) return;
      device->SetLoopback(ToBoolean(player, a[0].LookThrough()));
      return;
    default:
      return;  // setCursor, and the properties' setter
  }
}

}  // namespace vxm
