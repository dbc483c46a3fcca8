// Table 700 (Color): the colour transform of the clip a Color object's
// "target" names, set as an RGB colour or per-channel percentages and
// offsets and read back. Offsets and multipliers are stored in 16 bits
// without clamping; getRGB combines the signed offsets without masking.
#include "builtins/language/native_dispatchers.h"
#include "core/base/float_to_int.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_context.h"
#include "player/display/display_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/script_clips/target_paths.h"
#include "player/timeline/timeline_thread.h"
#include "render/raster/color_transform.h"

namespace vxm {

namespace {

enum ColorMethod { kSetRgb = 0, kSetTransform = 1, kGetRgb = 2, kGetTransform = 3 };

// The display object of the clip the Color object aims at, when the running
// script may change it.
DisplayObject* TargetOf(NativeCall* call) {
  Player& player = *call->player;
  const ScriptValue self = call->thisValue.LookThrough();
  if (!self.IsObject()) return nullptr;
  ScriptValue target = ScriptValue::Undefined();
  if (GetMemberByCName(player, self.Object(), "target", &target, 0, nullptr) == 0) return nullptr;
  target = target.LookThrough();
  if (target.IsUndefined()) return nullptr;
  char* path = ValueToCString(player, target);
  if (path == nullptr) return nullptr;
  TimelineThread* clip = FindTargetClip(player, call->target, path, 0);
  MemFree(path);
  if (clip == nullptr || clip->displayObject == nullptr) return nullptr;
  // A movie that forces exact domains keeps its clips to its own scripts.
  const SecurityContext* owner = clip->scriptObject != nullptr ? clip->scriptObject->securityContext() : nullptr;
  // Contexts are compared by identity, and the test applies when both the clip's owner and the
  // current context are known.
  if (owner != nullptr && owner->exactDomains && player.currentContext != nullptr && player.currentContext != owner) {
    return nullptr;
  }
  return clip->displayObject;
}

// Takes the transform by value. Classify has to run after the last channel change and before the
// display object receives it; Invalidate follows so that the new colours are drawn.
void Store(DisplayObject* object, SColorTransform t) {
  t.Classify();
  object->SetColorTransform(t);
  object->Invalidate();
  object->flags |= kObjMovedByScript;
}

// Keeps the low half, so 40000 becomes -25536.
int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void SetTransform(NativeCall* call, DisplayObject* object) {
  Player& player = *call->player;
  ScriptObject* source = ToObject(player, call->argv[0].LookThrough());
  if (source == nullptr) return;
  // Starting from the present transform lets a channel that the source object lacks keep its
  // value.
  SColorTransform t = object->extras().colorTransform;
  struct Channel {
    const char* multiplier;
    const char* offset;
    int16_t* mul;
    int16_t* add;
  };
  // The pointers lead into t, so the loop fills in the copy that Store receives afterwards.
  const Channel channels[] = {{"ra", "rb", &t.redMul, &t.redAdd},
                              {"ga", "gb", &t.greenMul, &t.greenAdd},
                              {"ba", "bb", &t.blueMul, &t.blueAdd},
                              {"aa", "ab", &t.alphaMul, &t.alphaAdd}};
  for (const Channel& c : channels) {
    ScriptValue v = ScriptValue::Undefined();
    // Percentages become multipliers in 256ths, truncated: 100 gives 256, 50 gives 128, and 33
    // gives 84 (from 84.48).
    if (GetMemberByCName(player, source, c.multiplier, &v, 0, nullptr) != 0) {
      *c.mul = Low16(TruncateToLow32(ValueToNumber(player, v.LookThrough()) * 2.56));
    }
    if (GetMemberByCName(player, source, c.offset, &v, 0, nullptr) != 0) {
      *c.add = Low16(ValueToInt32(player, v.LookThrough()));
    }
  }
  Store(object, t);
}

void GetTransform(NativeCall* call, const SColorTransform& t) {
  Player& player = *call->player;
  ScriptObject* out = NewScriptObject(player, 8);
  if (out == nullptr) return;
  player.SetObjectClassByName(out, "Object", false);
  const struct {
    const char* multiplier;
    const char* offset;
    int16_t mul, add;
  } channels[] = {{"ra", "rb", t.redMul, t.redAdd},
                  {"ga", "gb", t.greenMul, t.greenAdd},
                  {"ba", "bb", t.blueMul, t.blueAdd},
                  {"aa", "ab", t.alphaMul, t.alphaAdd}};
  for (const auto& c : channels) {
    // 0.390625 is 100 / 256, the way back to percentages. 128 reads as 50, but a value set as 33
    // was stored as 84 and reads as 32.8125.
    out->PutNumberByName(player, c.multiplier, c.mul * 0.390625);
    out->PutNumberByName(player, c.offset, c.add);
  }
  call->result.SetObject(player, out);
}

}  // namespace

void ColorNatives(NativeCall* call) {
  Player& player = *call->player;
  DisplayObject* object = TargetOf(call);
  // With no usable target the getters leave the result unset.
  if (object == nullptr) return;
  switch (call->methodIndex) {
    case kSetRgb: {
      if (call->argc < 1) return;
      const int32_t v = ValueToInt32(player, call->argv[0].LookThrough());
      SColorTransform t = object->extras().colorTransform;
      // Zero multipliers wipe out the clip's own colours, so that the offsets alone decide:
      // 0xFF8000 gives 255, 128 and 0. Alpha keeps its multiplier and offset.
      t.redMul = t.greenMul = t.blueMul = 0;
      t.redAdd = int16_t((v >> 16) & 255);
      t.greenAdd = int16_t((v >> 8) & 255);
      t.blueAdd = int16_t(v & 255);
      Store(object, t);
      return;
    }
    case kSetTransform:
      if (call->argc >= 1) SetTransform(call, object);
      return;
    case kGetRgb: {
      const SColorTransform& t = object->extras().colorTransform;
      // A colour set by setRGB comes back unchanged, as its offsets are 0 to 255. Negative offsets
      // spread their sign bits upward: red 1, green 0 and blue -1 read as -1.
      call->result.SetNumber(player, double((int32_t(t.redAdd) << 16) | (int32_t(t.greenAdd) << 8) | t.blueAdd));
      return;
    }
    case kGetTransform:
      GetTransform(call, object->extras().colorTransform);
      return;
    default:
      return;
  }
}

}  // namespace vxm
