/*
 * Collects names onto the operand stack for a for-in loop. EnumerateValue decides what a value
 * offers: a reachable clip gives its children's names and then hands its script object to
 * EnumerateNames, an object goes there directly, and other values push nothing. EnumerateNames
 * walks the prototype chain from the object upwards, with one table of seen keys shared by the
 * whole walk.
 */
#include "player/interpreter/name_enumeration.h"

#include "core/base/hash_table.h"
#include "player/interpreter/popped_value.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/script/value_stack.h"
#include "player/display/display_object.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

constexpr int kMaxChainObjects = 257;

// The key under which a name counts as seen: the string itself with exact
// comparison, its folded twin otherwise.
uintptr_t SeenKey(ScriptValue name, bool caseSensitive) {
  ScriptString* s = name.String();
  ScriptString* twin = caseSensitive ? nullptr : s->twin();
  return reinterpret_cast<uintptr_t>(twin != nullptr ? twin : s);
}

}  // namespace

void EnumerateNames(ScriptRuntime& rt, ScriptObject* object, ValueStack& stack) {
  if (object == nullptr) return;
  const bool caseSensitive = rt.caseSensitive();
  auto* seen = new HashTable(64, 0);
  int objects = 0;
  for (ScriptObject* o = object; o != nullptr; o = o->GetPrototype(rt)) {
    if (++objects > kMaxChainObjects) {
      rt.abortFlag = true;
      break;
    }
    PropIterator it;
    it.Init(o, false);
    while (PropEntry* entry = it.Next()) {
      // A hidden entry is skipped before its key is recorded, so an enumerable entry of the same
      // name further up the chain is still pushed.
      if (entry->HasAttr(kAttrDontEnum)) continue;
      ScriptValue name = entry->GetName();
      if (!name.IsStringOrName()) continue;
      uintptr_t key = SeenKey(name, caseSensitive);
      uintptr_t found = 0;
      if (seen != nullptr && seen->Find(key, &found) != 0) continue;
      if (seen != nullptr) seen->Insert(key, 1);
      PushResult(rt, stack, name);
    }
    // A chain of exactly 257 objects ends here without the abort flag; with a 258th, the flag is
    // set and that object's names are not pushed.
    if (objects == kMaxChainObjects) {
      // The 257th object was walked; a longer chain stops here.
      if (o->GetPrototype(rt) != nullptr) rt.abortFlag = true;
      break;
    }
  }
  delete seen;
}

void EnumerateValue(ScriptRuntime& rt, ScriptValue value, ValueStack& stack) {
  value = value.LookThrough();
  if (value.TypeCode() == kTypeClipRef) {
    ScriptObject* object = rt.ClipRefObject(value);
    auto* clip = object != nullptr ? static_cast<TimelineThread*>(object->GetDisplayObject()) : nullptr;
    if (clip == nullptr || clip->scriptObject == nullptr || !rt.CanReach(clip->scriptObject, 1)) return;
    if (clip->displayObject != nullptr) {
      // Child names bypass the seen table, so a child named like an enumerable property of the
      // clip is pushed twice.
      for (DisplayObject* child = clip->displayObject->firstChild; child != nullptr; child = child->next) {
        if (child->name.IsStringOrName()) PushResult(rt, stack, child->name);
      }
    }
    EnumerateNames(rt, clip->scriptObject, stack);
    return;
  }
  if (value.IsObject()) EnumerateNames(rt, value.Object(), stack);
}

}  // namespace vxm
