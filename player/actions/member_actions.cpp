/*
 * Reads, writes, deletes and lists members of script objects, and reads or sets clip properties by
 * number. The handlers pop their operands, top first, and resolve them to an object or clip before
 * leaving the work to the object or to the clip helpers. Writing has the most cases: a text-field
 * variable, a clip property or tracked shared data may each change what happens. Opcodes that
 * yield a value push one even when the object or clip is missing; the two write handlers push
 * nothing.
 */
#include "player/actions/member_actions.h"

#include <cmath>

#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/name_enumeration.h"
#include "player/interpreter/popped_value.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/name_paths.h"
#include "core/script/prop_entry.h"
#include "core/script/rare_fields.h"
#include "core/script/script_object.h"
#include "core/script/shared_object_tracking.h"
#include "core/base/string_buffer.h"
#include "core/script/value_stack.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// A property index operand: numbers truncate toward zero, other values go
// through ToNumber; -1 for NaN and values out of every range.
int PropertyIndexOperand(Player& player, ScriptValue v) {
  double d = v.IsNumber() ? v.NumberValue() : ToNumber(player, v);
  // The range is tested before the cast, which is undefined for a double that does not fit an int.
  // The lower bound is -1, not 0, because of truncation: -0.5 still gives index 0.
  if (std::isnan(d) || d <= -1 || d >= kClipPropertyCount) return -1;
  return static_cast<int>(d);
}

// The clip a property opcode names: the target for an empty path.
TimelineThread* PropertyClip(ActionContext& cx, ScriptValue pathValue) {
  char* path = ValueToCString(cx.player, pathValue);
  // A path that converts to null counts as empty. The string belongs to this function and is freed
  // once the lookup is done.
  TimelineThread* clip = path == nullptr || path[0] == 0 ? cx.target : FindTargetClip(cx.player, cx.target, path, 0);
  MemFree(path);
  return clip;
}

TimelineThread* ClipOfObject(ScriptObject* object) {
  return object != nullptr ? static_cast<TimelineThread*>(object->GetDisplayObject()) : nullptr;
}

}  // namespace

void OpReadMemberHandler(ActionContext& cx) {
  PoppedValue nameValue(cx.stack);
  PoppedValue objectValue(cx.stack);
  ScriptObject* object = ToObject(cx.player, objectValue.raw());
  ScriptValue name = ValueToName(cx.player, *nameValue);
  ScriptValue result = ScriptValue::Undefined();
  if (object != nullptr) {
    if (cx.version >= 7) {
      GetMemberCaseSensitive(cx.player, object, name, &result, kLookupResolve | kLookupKeepCell, nullptr);
    } else {
      GetMember(cx.player, object, name, &result, kLookupResolve | kLookupKeepCell, nullptr);
    }
  }
  PushResultKeepingCell(cx.player, cx.stack, result);
}

void OpWriteMemberHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  PoppedValue nameValue(cx.stack);
  PoppedValue objectValue(cx.stack);
  ScriptObject* object = ToObject(cx.player, objectValue.raw());
  ScriptValue name = ValueToName(cx.player, *nameValue);
  if (object == nullptr || name.word == cx.player.emptyName().word) return;
  // `scroll` of an object made from a text-field variable scrolls the field
  // bound to that variable, and nothing else happens.
  if (object->rare().variableName.IsName() && cx.player.ScrollTextVariable(object, name, *value)) return;
  if (TimelineThread* clip = ClipOfObject(object)) {
    // The name of an underscore property belongs to the clip: the value is set there and not
    // stored as a member of the object. A negative index means an ordinary name, which goes on to
    // the code below.
    int index = GetUnderscorePropertyIndex(name);
    if (index >= 0) return SetClipPropertyFromValue(cx.player, clip, index, *value);
  }
  // Shared-object data: only a changed value is reported, and an object
  // value that is replaced no longer lies below this object.
  bool tracked = IsSharedObjectTracked(object);
  bool changed = true;
  if (tracked) {
    // Looked up before PutProperty replaces the value. A name without a slot leaves changed true,
    // so a new property is reported.
    if (PropEntry* old = object->FindSlotForVersion(cx.player, name)) {
      ScriptValue before = old->value.LookThrough();
      ScriptValue now = (*value).LookThrough();
      changed = IsSharedValueChange(cx.player, before, now);
      // Replacing object A by 5 or by object B removes A's parent entry for this object; writing A
      // over itself keeps it.
      if (before.IsObject() && (!now.IsObject() || now.Object() != before.Object()))
        RemoveParentEntry(before.Object(), object);
    }
  }
  PropEntry* put = object->PutProperty(cx.player, name, *value, 0);
  if (put != nullptr && changed && tracked) TrackPropertyWrite(cx.player, object, name);
}

void OpDeleteMemberHandler(ActionContext& cx) {
  PoppedValue nameValue(cx.stack);
  PoppedValue objectValue(cx.stack);
  ScriptObject* object = ToObject(cx.player, *objectValue);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  // Below version 7 a null object deletes the variable of that name along
  // the target's scope.
  bool deleted = false;
  if (object != nullptr) {
    deleted = IsSharedObjectTracked(object) ? TrackPropertyDelete(cx.player, object, name)
                                            : object->DeleteProperty(cx.player, name);
  } else {
    // The version that counts is the target clip's own, with level zero standing in when there is
    // no target; cx.version is not asked.
    TimelineThread* target = cx.target != nullptr ? cx.target : static_cast<TimelineThread*>(cx.player.levelZero());
    if (target != nullptr && target->GetVersion() < 7) deleted = DeleteVariable(cx.player, cx.target, name);
  }
  PushResult(cx.player, cx.stack, ScriptValue::Bool(deleted));
}

void OpEnumerateObjectHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  // Pushed before the names, so it lies beneath them and marks the end for a loop that pops them
  // one by one.
  PushResult(cx.player, cx.stack, ScriptValue::Undefined());
  EnumerateValue(cx.player, *value, cx.stack);
}

void OpClipPathHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  ScriptValue v = *value;
  ScriptObject* object = v.TypeCode() == kTypeClipRef ? cx.player.ClipRefObject(v) : nullptr;
  TimelineThread* clip = ClipOfObject(object);
  if (clip == nullptr) return PushResult(cx.player, cx.stack, ScriptValue::Undefined());
  StringBuffer path;
  GetTargetPath(cx.player, &path, clip, '.', false);
  ScriptValue text;
  // The string is made for the version of the clip it names, not for that of the running block.
  text.SetStringCopy(cx.player, path.Data() != nullptr ? path.Data() : "", clip->GetVersion());
  PushResult(cx.player, cx.stack, text);
}

void OpReadClipPropertyHandler(ActionContext& cx) {
  PoppedValue indexValue(cx.stack);
  PoppedValue pathValue(cx.stack);
  int index = PropertyIndexOperand(cx.player, *indexValue);
  TimelineThread* clip = PropertyClip(cx, *pathValue);
  ScriptValue result = ScriptValue::Undefined();
  if (clip != nullptr) GetClipProperty(cx.player, clip, index, &result);
  PushResult(cx.player, cx.stack, result);
}

void OpWriteClipPropertyHandler(ActionContext& cx) {
  // Value on top, then index, then path: the order of these declarations is the pop order.
  PoppedValue value(cx.stack);
  PoppedValue indexValue(cx.stack);
  PoppedValue pathValue(cx.stack);
  int index = PropertyIndexOperand(cx.player, *indexValue);
  TimelineThread* clip = PropertyClip(cx, *pathValue);
  if (clip != nullptr) SetClipPropertyFromValue(cx.player, clip, index, *value);
}

}  // namespace vxm
