#include "player/actions/scoped_assignment.h"

#include "core/script/accessors.h"
#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/named_slots.h"
#include "player/interpreter/scope_chain.h"
#include "player/interpreter/scope_lookup_cache.h"
#include "player/interpreter/script_context_setup.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "player/script_clips/clip_properties.h"
#include "core/script/name_paths.h"
#include "core/script/scope_link.h"
#include "core/script/rare_fields.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/timeline/action_queue.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

bool StartsWithUnderscore(ScriptValue name) {
  ScriptString* s = name.String();
  const uint16_t* units = s != nullptr && s->length() > 0 ? s->Chars() : nullptr;
  return units != nullptr && units[0] == '_';
}

// Whether a prototype of object (at most 256 of them) holds a setter for name.
bool InheritsSetter(PlayerCore& player, ScriptObject* object, ScriptValue name) {
  int steps = 0;
  for (ScriptObject* p = object->GetPrototype(player); p != nullptr; p = p->GetPrototype(player)) {
    if (++steps > kMaxPrototypeSteps) {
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

// The global object, asked for only when a new variable needs a home.
class LazyGlobal {
 public:
  explicit LazyGlobal(PlayerCore& player) : player_(&player) {}
  explicit LazyGlobal(const ScriptObject* global) : global_(global) {}
  const ScriptObject* Get() {
    if (player_ != nullptr) {
      global_ = player_->GetGlobalObject(false);
      player_ = nullptr;
    }
    return global_;
  }

 private:
  PlayerCore* player_ = nullptr;
  const ScriptObject* global_ = nullptr;
};

// No object but the global object could take a new variable.
static bool OnlyCandidateIsGlobal(ScriptObject* const* objects, int count, const ScriptObject* global) {
  int live = 0;
  const ScriptObject* last = nullptr;
  for (int i = 0; i < count; ++i) {
    if (objects[i] == nullptr) continue;
    ++live;
    last = objects[i];
  }
  return live <= 1 && (last == nullptr || last == global);
}

static ScriptObject* AssignAlong(PlayerCore& player, ScriptObject* const* objects, int count, ScriptValue name,
                                 ScriptValue value, bool oldRules, LazyGlobal global) {
  name = name.LookThrough();
  if (!name.IsStringOrName()) return nullptr;
  ScriptObject* beforeLast = nullptr;
  ScriptObject* last = nullptr;
  for (int i = 0; i < count; ++i) {
    ScriptObject* object = objects[i];
    if (object == nullptr) continue;
    // A scope object made from a text-field variable scrolls its field.
    if (object->rare().variableName.IsName() && player.ScrollTextVariable(object, name, value)) return object;
    if (!oldRules && StartsWithUnderscore(name)) {
      auto* clip = static_cast<TimelineThread*>(object->GetDisplayObject());
      int index = clip != nullptr ? GetUnderscorePropertyIndex(name) : -1;
      if (index >= 0) {
        SetClipPropertyFromValue(player, clip, index, value);
        return object;
      }
    }
    if (object->FindSlotForVersion(player, name) != nullptr || InheritsSetter(player, object, name)) {
      object->PutProperty(player, name, value, 0);
      return object;
    }
    if (player.abortFlag) return nullptr;
    beforeLast = last;
    last = object;
  }
  ScriptObject* home = (last != nullptr && last == global.Get() && beforeLast != nullptr) ? beforeLast : last;
  if (home != nullptr) home->PutProperty(player, name, value, 0);
  return home;
}

ScriptObject* AssignAlongObjects(PlayerCore& player, ScriptObject* const* objects, int count, ScriptValue name,
                                 ScriptValue value, bool oldRules, const ScriptObject* global) {
  return AssignAlong(player, objects, count, name, value, oldRules, LazyGlobal(global));
}

ScriptObject* AssignAlongChain(PlayerCore& player, ScopeLink* chain, ScriptValue name, ScriptValue value,
                               bool oldRules, const ScriptObject* global) {
  ScriptObject* objects[kMaxScopeLinks];
  int n = 0;
  for (ScopeLink* link = chain; link != nullptr && n < kMaxScopeLinks; link = link->next()) {
    objects[n++] = link->GetObject(player);
  }
  return AssignAlongObjects(player, objects, n, name, value, oldRules, global);
}

ScriptObject* SetScopedVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptValue value) {
  TimelineThread* base = clip != nullptr ? clip : static_cast<TimelineThread*>(player.levelZero());
  ScriptValue variable = name.LookThrough();
  bool path = NameHasPathCharacters(variable);
  // A plain name whose holder is known (no clip property, no text variable
  // on the way) goes there at once. So it does in a call without its
  // activation: the kept answer was found by a walk without it, and never
  // for a name the missing activation would hold.
  ScriptObject* known = nullptr;
  PropEntry* entry = nullptr;
  if (!path && variable.IsName() && !StartsWithUnderscore(variable) &&
      FindCachedScopeVariable(player, base, variable, &known, &entry)) {
    known->PutProperty(player, variable, value, 0);
    return known;
  }
  // So does the first scope object (never a text field's, whose variable
  // scrolls the field).
  if (!path && variable.IsName() && !StartsWithUnderscore(variable) &&
      FindFromScopeHead(player, base, variable, &known) != nullptr) {
    known->PutProperty(player, variable, value, 0);
    return known;
  }
  ScriptObject* objects[kMaxScopeLinks];
  int n = path ? GetScopeObjects(player, base, objects) : GetScopeObjectsForName(player, base, variable, objects);
  if (path) {
    char* text = ValueToCString(player, variable);
    const char* separator = text != nullptr ? FindVariableSeparator(player, text) : nullptr;
    if (separator != nullptr) {
      if (separator == text) {
        MemFree(text);
        return nullptr;
      }
      char* target = StrNDup(text, static_cast<size_t>(separator - text));
      variable = player.InternNarrow(separator + 1, player.rulesVersion());
      for (int i = 0; i < n; ++i) {
        if (objects[i] != nullptr) objects[i] = target != nullptr ? ResolveTargetPath(player, objects[i], target, 0) : nullptr;
      }
      MemFree(target);
    }
    MemFree(text);
  }
  // Objects the running context may not reach are passed over.
  for (int i = 0; i < n; ++i) {
    if (!MayReach(player, objects[i], 1)) objects[i] = nullptr;
  }
  // A call running without its activation: when the global object would
  // be the only candidate for a new variable, the activation would have
  // taken it. It is made now and the assignment starts again.
  ScriptContext* running = player.displayList().contextTop;
  if (running != nullptr && running->activationOmitted != 0 && variable.word == name.LookThrough().word &&
      OnlyCandidateIsGlobal(objects, n, player.GetGlobalObject(false))) {
    if (running->namedSlots != 0) {
      MaterializeNamedSlots(player, running);
    } else {
      MaterializeActivation(player, running);
    }
    if (running->activationOmitted == 0) return SetScopedVariable(player, clip, name, value);
  }
  return AssignAlong(player, objects, n, variable, value, player.oldMovieMode, LazyGlobal(player));
}

ScriptObject* SetVariableFromText(PlayerCore& player, TimelineThread* clip, const char* name, const char* text) {
  if (name == nullptr) return nullptr;
  int version = clip != nullptr ? clip->GetVersion() : player.rulesVersion();
  ScriptValue value;
  value.SetStringCopy(player, text != nullptr ? text : "", version);
  ScriptValue variable = player.InternNarrow(name, player.rulesVersion());
  if (!variable.IsName()) return nullptr;
  return SetScopedVariable(player, clip, variable, value);
}

}  // namespace vxm
