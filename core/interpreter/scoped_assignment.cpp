/*
 * Assigns a variable by walking the scope chain from the front and stopping at the first object
 * that takes the name. An object takes it as a clip property, as a slot it already has, or through
 * an inherited setter. When none does, the walk has remembered its last two reachable objects and
 * creates the variable on one of them.
 */
#include "core/interpreter/scoped_assignment.h"

#include "core/accessors.h"
#include "core/interpreter/clip_properties.h"
#include "core/name_paths.h"
#include "core/scope_link.h"
#include "core/script_object.h"
#include "core/script_string.h"
#include "player/player_core.h"
#include "player/timeline_thread.h"

namespace vxm {

namespace {

bool StartsWithUnderscore(ScriptValue name) {
  ScriptString* s = name.String();
  const uint16_t* units = s != nullptr && s->length() > 0 ? s->Chars() : nullptr;
  // Empty names and values that are not strings count as having no underscore.
  return units != nullptr && units[0] == '_';
}

// Whether a prototype of object (at most 256 of them) holds a setter for name.
bool InheritsSetter(PlayerCore& player, ScriptObject* object, ScriptValue name) {
  int steps = 0;
  for (ScriptObject* p = object->GetPrototype(player); p != nullptr; p = p->GetPrototype(player)) {
    if (++steps > kMaxPrototypeSteps) {
      // A chain that is too long, or loops, stops the script; the caller has to look at abortFlag
      // to tell this from a plain "no setter".
      player.abortFlag = true;
      return false;
    }
    if ((p->flags() & kObjectHasAccessors) == 0) continue;
    AccessorRecord* record = p->FindAccessorRecord(player, name);
    if (record != nullptr && !record->setter.IsUndefined()) return true;
  }
  return false;
}

}  // namespace

ScriptObject* AssignAlongChain(PlayerCore& player, ScopeLink* chain, ScriptValue name, ScriptValue value,
                               bool oldRules, const ScriptObject* global) {
  name = name.LookThrough();
  if (!name.IsStringOrName()) return nullptr;
  ScriptObject* beforeLast = nullptr;
  ScriptObject* last = nullptr;
  for (ScopeLink* link = chain; link != nullptr; link = link->next()) {
    ScriptObject* object = link->GetObject(player);
    if (object == nullptr) continue;
    if (!oldRules && StartsWithUnderscore(name)) {
      auto* clip = static_cast<TimelineThread*>(object->GetDisplayObject());
      // The index stays -1 for objects that are not clips and for unknown underscore names, which
      // then go on as ordinary variables.
      int index = clip != nullptr ? GetUnderscorePropertyIndex(name) : -1;
      if (index >= 0) {
        SetClipPropertyFromValue(player, clip, index, value);
        return object;
      }
    }
    // The object's own slot is checked first, so the prototype walk runs only when the slot is
    // missing.
    if (object->FindSlotForVersion(player, name) != nullptr || InheritsSetter(player, object, name)) {
      object->PutProperty(player, name, value, 0);
      return object;
    }
    // Leaves before the fallback below, so an aborted walk creates no variable.
    if (player.abortFlag) return nullptr;
    beforeLast = last;
    last = object;
  }
  // For a chain of function scope, timeline and global, a new name lands on the timeline. If the
  // global object is the only one reachable, it receives the variable itself.
  ScriptObject* home = (last == global && beforeLast != nullptr) ? beforeLast : last;
  if (home != nullptr) home->PutProperty(player, name, value, 0);
  return home;
}

}  // namespace vxm
