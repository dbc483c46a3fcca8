// Table 105 (Button): the constructor that the player runs for each placed
// button, tabIndex, getDepth, and the version-8 accessors scale9Grid,
// filters, cacheAsBitmap and blendMode through the display object's
// services (as for clips).
#include "builtins/clip/drawing_natives.h"
#include "builtins/clip/movie_clip_natives.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/display/display_object.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"

namespace vxm {

namespace {

// The numbers are the method indexes of table 105. kFiltersSet must stay directly after
// kFiltersGet, because the distance between them is added to the clips' index.
enum ButtonMethod {
  kConstructor = 0,
  kTabIndexGet = 1, kTabIndexSet = 2,
  kGetDepth = 3,
  kScale9GridGet = 4, kScale9GridSet = 5,
  kFiltersGet = 6, kFiltersSet = 7,
  kCacheAsBitmapGet = 8, kCacheAsBitmapSet = 9,
  kBlendModeGet = 10, kBlendModeSet = 11,
};

const char* const kButtonAccessors[] = {"tabIndex", ""};

// The clips' filters getter; the setter follows it.
constexpr int kClipFiltersGet = 417;

}  // namespace

void ButtonNatives(NativeCall* call) {
  Player& player = *call->player;
  // A button's own object comes as a clip reference.
  ScriptObject* object = ToObject(player, call->thisValue.LookThrough());
  if (object == nullptr) return;
  if (call->methodIndex == kConstructor) {
    // A plain call, without new, leaves the object with neither the class code nor the accessors.
    if (!call->isConstruct) return;
    // The methods below test this code, so they do nothing on an object that has not been through
    // the constructor.
    object->setClassCode(kClassButton);
    AddNativeProperties(player, ScriptValue::Tagged(object, kTagObject), kButtonAccessors, 105, kTabIndexGet);
    return;
  }
  if (object->classCode() != kClassButton) return;
  auto* clip = static_cast<TimelineThread*>(call->thisValue.GetDisplayObject(player));
  // The display object is reached through the clip's thread; when either is missing the call ends
  // with its result untouched.
  DisplayObject* button = clip != nullptr ? clip->displayObject : nullptr;
  if (button == nullptr) return;
  const bool hasArgument = call->argc >= 1;
  const ScriptValue arg = hasArgument ? call->argv[0].LookThrough() : ScriptValue::Undefined();
  // This is the version of the movie that the button belongs to, not of the running script. Of the
  // cases below, the scale9Grid pair tests it.
  const bool version8 = button->GetMovieVersion() >= 8;
  switch (call->methodIndex) {
    case kTabIndexGet:
      // A stored -1 means that no index was set, and the result is then left alone.
      if (button->extras().tabIndex != -1) call->result.SetInt(player, button->extras().tabIndex);
      return;
    case kTabIndexSet:
      // Undefined and null go back to -1, while a call without an argument changes nothing.
      if (hasArgument) button->SetTabIndex(arg.IsUndefined() || arg.IsNull() ? -1 : ValueToInt32(player, arg));
      return;
    case kGetDepth:
      // Stored depths are shifted by the offset, so it is taken off to give the depth that scripts
      // count in.
      call->result.SetInt(player, button->depth - kScriptDepthOffset);
      return;
    case kScale9GridGet:
      if (version8) GetScale9Grid(call, button);
      return;
    case kScale9GridSet:
      if (version8) SetScale9Grid(call, button);
      return;
    case kFiltersGet:
    // Index 6 becomes 417 and index 7 becomes 418.
    case kFiltersSet:
      // As for clips: fresh copies out, copies of the filter objects in.
      MovieClipCacheAccessor(call, kClipFiltersGet + (call->methodIndex - kFiltersGet));
      return;
    case kCacheAsBitmapGet:
      // The surface is tested first, so reading the property never creates a cache; the setter
      // does that through EnsureCache.
      call->result.SetBool(button->extras().cacheSurface != nullptr && button->GetCacheAsBitmap());
      return;
    case kCacheAsBitmapSet:
      if (hasArgument && button->EnsureCache() != nullptr) {
        player.displayList().needsUpdate = true;
        button->SetCacheAsBitmap(ToBoolean(player, arg));
      }
      return;
    case kBlendModeGet:
      // Without a name the result stays as it was.
      if (const char* name = button->GetBlendModeName()) {
        call->result.SetStringForVersion(player, name, player.GetCurrentVersion());
      }
      return;
    case kBlendModeSet:
      if (hasArgument) button->SetBlendModeFromValue(arg);
      return;
    default:
      return;
  }
}

}  // namespace vxm
