// Tables 2150 and 2151 (vexil.text.TextRenderer): a movie's own cutoff
// tables for advanced anti-aliasing, its anti-alias override and the
// quadtree level of glyph distance fields. Every call holds the context
// lock of the player globals.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "text/antialias/aa_settings.h"

namespace vxm {
namespace {

// Lets script replace the cutoff table of a font and style, and read or set the anti-alias
// override and maximum level. TextRendererNatives takes the lock, then dispatches on the method
// index, and the handlers find their timeline through TargetTimeline. Cutoff tables are looked up
// for the root movie of that timeline, while the override is kept on the timeline itself.
// Constructing the object does the same work as setting a table.
enum TextRendererMethod {
  kConstructor = 0,
  kSetTable = 1,
  kGetOverride = 2,
  kSetOverride = 3,
  kGetMaxLevel = 4,
  kSetMaxLevel = 5,
};

// The timeline the running script targets, else level 0.
Sprite* TargetTimeline(NativeCall* call) {
  Player& player = *call->player;
  TimelineThread* target = player.interpreter != nullptr ? player.interpreter->currentTarget : nullptr;
  // The target of the call is the second choice, ahead of level 0. Level 0 can be null too, so the
  // result needs a test before it is used.
  if (target == nullptr) target = call->target;
  if (target != nullptr) return static_cast<Sprite*>(target);
  return player.levelZero();
}

// A sprite with no movie set counts as its own root; null passes through.
Sprite* RootOf(Sprite* sprite) {
  if (sprite == nullptr) return nullptr;
  return sprite->movie != nullptr ? sprite->movie : sprite;
}

// The position in the list is the style number, so "bolditalic" gives 3. The comparison is exact:
// "Bold" matches nothing and falls back to normal.
uint32_t StyleOfName(const char* text) {
  static constexpr const char* kNames[] = {"normal", "bold", "italic", "bolditalic"};
  for (uint32_t i = 0; i < 4; ++i) {
    if (std::strcmp(text, kNames[i]) == 0) return i;
  }
  return kAaStyleNormal;
}

// The number a table element holds under `name`, when it holds a number.
bool NumberMember(Player& player, ScriptObject* element, const char* name, double* out) {
  ScriptValue v = ScriptValue::Undefined();
  if (GetMemberByCName(player, element, name, &v, 0, nullptr) != 1) return false;
  if (v.IsInt()) {
    *out = v.IntValue();
    return true;
  }
  if (v.IsDouble()) {
    *out = v.DoubleValue();
    return true;
  }
  // A numeric string such as "12" is not converted. The output is left untouched on failure, which
  // lets callers preset a default.
  return false;
}

// Arguments are font name, style name, colour type and an array of records. The types are checked
// without conversion, so a number in place of a name makes the whole call do nothing.
void SetTable(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc < 4 || !call->argv[0].IsStringOrName() || !call->argv[1].IsStringOrName() ||
      !call->argv[2].IsStringOrName() || !call->argv[3].IsObject())
    return;
  Sprite* target = TargetTimeline(call);
  AaFontTableList* tables = MovieFontTables(RootOf(target));
  if (tables == nullptr) return;
  char* name = ValueToCString(player, call->argv[0]);
  char* style = ValueToCString(player, call->argv[1]);
  char* colour = ValueToCString(player, call->argv[2]);
  if (name != nullptr && style != nullptr && colour != nullptr) {
    const uint32_t fontStyle = StyleOfName(style);
    // Anything other than exactly "light" selects dark text.
    const uint32_t colorType = std::strcmp(colour, "light") == 0 ? kAaLightText : kAaDarkText;
    AaFontTable* table = FindFontTable(tables, name, fontStyle);
    // An existing table for this font and style is emptied and reused, so the new records replace
    // the old ones instead of adding to them.
    if (table != nullptr) {
      table->ClearRecords();
    } else {
      table = new AaFontTable(name, fontStyle);
      if (table != nullptr && !tables->Append(table)) table = nullptr;
    }
    ScriptObject* array = call->argv[3].Object();
    double length = 0;
    // Stays 0 when the object has no numeric length, so such an object adds no records.
    NumberMember(player, array, "length", &length);
    // The range test comes before the cast because converting NaN or an oversized double to an
    // integer is undefined. NaN fails both comparisons and gives 0, as do negative and too large
    // lengths; 2.7 gives 2.
    const int64_t count = length > 0 && length < 2147483647.0 ? static_cast<int64_t>(length) : 0;
    for (int64_t i = 0; table != nullptr && i < count; ++i) {
      char index[24];
      // Elements are fetched as members named "0", "1" and so on. The buffer of 24 has room for
      // any 64-bit decimal with sign and terminator.
      std::snprintf(index, sizeof index, "%lld", static_cast<long long>(i));
      ScriptValue element = ScriptValue::Undefined();
      // A hole or an element that is not an object is skipped, and the ones after it are still
      // read.
      if (GetMemberByCName(player, array, index, &element, 0, nullptr) != 1 || !element.IsObject()) continue;
      ScriptObject* e = element.Object();
      AaTableRecord record;
      record.colorType = colorType;
      double v = 0;
      // Each member is optional: a missing one leaves the field as AaTableRecord set it. The
      // shared v is read only after a successful call, so no value carries over from the previous
      // member.
      if (NumberMember(player, e, "fontSize", &v)) record.size = static_cast<float>(v);
      if (NumberMember(player, e, "insideCutoff", &v)) record.insideCutoff = static_cast<float>(v);
      if (NumberMember(player, e, "outsideCutoff", &v)) record.outsideCutoff = static_cast<float>(v);
      table->AddRecord(record);
      if (target != nullptr && target->displayObject != nullptr) target->displayObject->Invalidate();
    }
  }
  MemFree(name);
  MemFree(style);
  MemFree(colour);
}

void GetOverride(NativeCall* call) {
  Sprite* target = TargetTimeline(call);
  const uint32_t value = target != nullptr ? target->aaOverride : kAaUnset;
  // Three states: 1 is "on", kAaUnset is "default", and any other value reads as "off".
  // SetOverride stores 0 for "off".
  const char* text = value == 1 ? "on" : value == kAaUnset ? "default" : "off";
  call->result.SetStringForVersion(*call->player, text, call->player->GetCurrentVersion());
}

void SetOverride(NativeCall* call) {
  Sprite* target = TargetTimeline(call);
  if (target == nullptr || call->argc < 1) return;
  char* text = ValueToCString(*call->player, call->argv[0]);
  if (text == nullptr) return;
  // The match is exact and there is no error case: any string but "on" and "default", even "On",
  // switches the override off.
  target->aaOverride = std::strcmp(text, "on") == 0 ? 1 : std::strcmp(text, "default") == 0 ? kAaUnset : 0;
  MemFree(text);
}

}  // namespace

void TextRendererNatives(NativeCall* call) {
  Player& player = *call->player;
  AaSettings* settings = GetTextAaSettings(&player);
  // The mutex is recursive, so a nested call on the same thread can take it again without blocking
  // itself. The guard releases it on each return of the switch.
  std::lock_guard<std::recursive_mutex> hold(AaGlobalsOf(&player)->contextLock);
  switch (call->methodIndex) {
    case kConstructor:
      // The construct expression yields no object; its only effect is the table set by the next
      // call.
      call->thisValue.SetUndefined();
      SetTable(call);
      return;
    case kSetTable: SetTable(call); return;
    case kGetOverride: GetOverride(call); return;
    case kSetOverride: SetOverride(call); return;
    case kGetMaxLevel: {
      Sprite* target = TargetTimeline(call);
      // Without a timeline the level reported is 4.
      call->result.SetNumber(player, target != nullptr ? double(target->aaMaxLevel) : 4.0);
      return;
    }
    case kSetMaxLevel: {
      if (call->argc < 1 || settings == nullptr) return;
      const int32_t level = ToInt32(ValueToNumber(player, call->argv[0]));
      settings->SetMaxLevel(static_cast<uint32_t>(level), TargetTimeline(call));
      return;
    }
    default: return;
  }
}

}  // namespace vxm
