// The global object of each security domain, the class links of objects,
// registered clip classes and the construction of clip objects.
#include "player/interpreter/global_object.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/global_object_natives.h"
#include "player/script_clips/clip_object.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/actions/library_actions.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/name_map.h"
#include "core/script/object_ref.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/value_stack.h"
#include "core/script/security_scope.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/player_core.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

ScriptDomains::ScriptDomains(GarbageCollector* gc) : gc_(gc) {}

ScriptDomains::~ScriptDomains() {
  // The collector may be going too: only the registration is undone here;
  // what the records held is the collector's to free.
  delete root_;
  // The root goes before the array, so the collector is never left with a range that points into
  // freed memory.
  MemFree(domains_);
}

// Searches the records one by one for the key. The pointer returned is good only until a later
// call with create set, which may move the array, so it must not be kept across anything that can
// run script.
ScriptDomains::Domain* ScriptDomains::Find(const SecurityContext* context, bool create) {
  if (context == nullptr) return nullptr;
  // Contexts that name the same domain share one record, and with it one global object and one
  // class table. A context without a domain is its own key.
  const void* key = context->domain != nullptr ? context->domain : context;
  for (uint32_t i = 0; i < count_; ++i) {
    if (domains_[i].key == key) return &domains_[i];
  }
  if (!create) return nullptr;
  // Room doubles when it is used up: the first record makes room for 4, the fifth for 8, the ninth
  // for 16. If memory runs out here, the old array, its root range and the count are unchanged.
  if (count_ == capacity_) {
    uint32_t capacity = capacity_ == 0 ? 4 : capacity_ * 2;
    auto* grown = static_cast<Domain*>(MemAlloc(capacity * sizeof(Domain)));
    if (grown == nullptr) return nullptr;
    // The root range covers the whole capacity and not just the records in use, so the spare ones
    // must hold null pointers when the collector scans them.
    std::memset(static_cast<void*>(grown), 0, capacity * sizeof(Domain));
    if (count_ != 0) std::memcpy(static_cast<void*>(grown), domains_, count_ * sizeof(Domain));
    if (root_ == nullptr) {
      root_ = new GcRoot(gc_, grown, capacity * sizeof(Domain));
      if (root_ == nullptr) {
        MemFree(grown);
        return nullptr;
      }
    } else {
      // The root moves to the new array while the old one still exists; freeing first would leave
      // the collector scanning freed memory.
      root_->SetRange(grown, capacity * sizeof(Domain));
    }
    MemFree(domains_);
    domains_ = grown;
    capacity_ = capacity;
  }
  Domain* d = &domains_[count_++];
  d->key = key;
  d->global = nullptr;
  d->classes = nullptr;
  return d;
}

namespace {

constexpr int32_t kLibraryDepth = 15999;

ScriptValue ObjectValue(ScriptObject* object) { return ScriptValue::Tagged(object, kTagObject); }

// A core that cannot run script (no full player) gets, in place of the
// class library, the native constructors that the core itself relies on.
struct CoreClass {
  const char* name;
  uint32_t table;
  uint32_t index;
};
// Object and Function are not listed because SetupGlobalObject has already put them on the global
// object when this table is used.
constexpr CoreClass kCoreClasses[] = {{"Array", 252, 0},     {"Button", 105, 0}, {"TextField", 104, 0},
                                      {"Video", 667, 0},     {"Number", 106, 2}, {"String", 251, 0},
                                      {"Boolean", 107, 2}};

// Stops at the first class that cannot be made; those already put on the global object stay there.
// Object and Function must be there beforehand, since the class links set below are found by name.
bool MakeCoreClasses(PlayerCore& p, ScriptObject* global) {
  const GlobalObjectNatives& natives = InstalledGlobalObjectNatives();
  for (const CoreClass& c : kCoreClasses) {
    // createNativeFunction reports failure only by leaving the value as it was, so it has to start
    // undefined for the IsObject test to notice.
    ScriptValue constructor = ScriptValue::Undefined();
    natives.createNativeFunction(p, c.table, c.index, true, &constructor);
    if (!constructor.IsObject() || global->PutProperty(p, p.InternNarrow(c.name, 8), constructor, 0) == nullptr) {
      return false;
    }
  }
  // MovieClip is a script function of the library: here a native that does
  // nothing but carry the prototype.
  ScriptObject* clip = natives.defineNativeFunction(p, global, "MovieClip", natives.unbuiltNatives, 0);
  // A plain object linked to Object serves as the prototype and points back through `constructor`.
  // SetObjectClass needs the `prototype` entry set below before it can link a clip to this class.
  ScriptObject* prototype = NewScriptObject(p, 4);
  if (clip == nullptr || prototype == nullptr) return false;
  p.SetObjectClassByName(prototype, "Object", false);
  prototype->PutProperty(p, p.InternNarrow("constructor", 8), ObjectValue(clip), kAttrDontEnum | kAttrDontDelete);
  clip->PutProperty(p, p.InternNarrow("prototype", 8), ObjectValue(prototype), kAttrDontEnum | kAttrDontDelete);
  p.SetObjectClassByName(clip, "Function", true);
  return true;
}

// Inflates the class library into a temporary sprite at the library depth
// and runs its block; false when the sprite cannot be made. A library that
// does not inflate leaves the global object as the set-up made it.
bool RunClassLibrary(Player& player, ScriptObject* global, SecurityContext* running) {
  auto* sprite = new (player.collector()) Sprite(&player);
  if (sprite == nullptr) return false;
  if (sprite->scriptObject == nullptr) {
    delete sprite;
    return false;
  }
  sprite->depth = kLibraryDepth;
  sprite->notDisplayed = true;
  sprite->scriptObject->SetSecurityContext(running);
  size_t size = 0;
  uint8_t* movie = InstalledGlobalObjectNatives().inflateLibraryMovie(&size);
  if (movie != nullptr) {
    if (sprite->PushMovieBytes(movie, size)) {
      sprite->StopPlaying();
      RunLibraryActions(player, sprite, global);
    }
    // This entry is a reference from the global object to itself, put there by the set-up. It goes
    // once the library block has had its turn, also when the sprite did not take the bytes.
    global->DeleteProperty(player, player.InternNarrow("_global", 8));
    MemFree(movie);
  } else {
#ifndef NDEBUG
    std::fprintf(stderr, "class library movie did not inflate: no built-in classes\n");
#endif
  }
  delete sprite;
  return true;
}

}  // namespace

// Answers for the running context, and with null when there is none. Without create it only looks;
// with it, the first request makes the domain's record and fills its global object.
ScriptObject* PlayerCore::GetGlobalObject(bool create) {
  SecurityContext* running = RunningContext();
  if (running == nullptr) return nullptr;
  if (scriptDomains_ == nullptr) {
    if (!create) return nullptr;
    scriptDomains_ = new ScriptDomains(collector());
  }
  ScriptDomains::Domain* d = scriptDomains_->Find(running, create);
  if (d == nullptr) return nullptr;
  // The set-up comes back here through SetObjectClass while bindingLibrary is set. It then gets
  // the partly filled object already stored in the record, instead of starting a second set-up.
  if (d->global == nullptr && create && !bindingLibrary) SetupGlobalObject();
  // The set-up may run the class library, which can add records and move the array, so the record
  // is looked up afresh.
  d = scriptDomains_->Find(running, false);
  return d != nullptr ? d->global : nullptr;
}

// Works in stages that each depend on `made`: the first failure skips the later ones but still
// reaches the line that restores bindingLibrary. A domain that already has a global object is left
// alone.
bool PlayerCore::SetupGlobalObject() {
  SecurityContext* running = RunningContext();
  if (running == nullptr) return false;
  if (scriptDomains_ == nullptr) scriptDomains_ = new ScriptDomains(collector());
  ScriptDomains::Domain* d = scriptDomains_->Find(running, true);
  if (d == nullptr) return false;
  if (d->global != nullptr) return true;
  SecurityScope scope(*this, running);
  bool wasBinding = bindingLibrary;
  bindingLibrary = true;
  const GlobalObjectNatives& natives = InstalledGlobalObjectNatives();
  ScriptObject* global = NewScriptObject(*this, 64);
  bool made = global != nullptr;
  if (made) {
    global->AddRef();
    // Stored before anything is put on the object, because the class lookups further down go
    // through GetGlobalObject and must find this one. The record holds the reference counted just
    // above.
    d->global = global;
    // Both native functions share one dispatcher; the native data, 0 or 1, tells it which of them
    // was called.
    made = global->PutProperty(*this, InternNarrow("_global", 8), ObjectValue(global), 0) != nullptr &&
           natives.defineNativeFunction(*this, global, "XSnative", natives.entryDispatcher, 0) != nullptr &&
           natives.defineNativeFunction(*this, global, "XSconstructor", natives.entryDispatcher, 1) != nullptr;
  }
  // Object first: the prototype of Function (and of every later class)
  // links to its prototype. One constructor serves as both.
  ScriptValue objectConstructor = ScriptValue::Undefined();
  ScriptValue functionConstructor = ScriptValue::Undefined();
  if (made) {
    natives.createNativeFunction(*this, 101, 9, true, &objectConstructor);
    made = objectConstructor.IsObject() &&
           global->PutProperty(*this, InternNarrow("Object", 8), objectConstructor, 0) != nullptr;
  }
  if (made) {
    natives.createNativeFunction(*this, 101, 9, true, &functionConstructor);
    made = functionConstructor.IsObject() &&
           global->PutProperty(*this, InternNarrow("Function", 8), functionConstructor, kAttrHiddenBelow6) != nullptr;
  }
  if (made) {
    // The links have to wait until here, since SetObjectClass looks Function up by name on the
    // global object. Function thereby becomes its own `constructor`, and its prototype link leads
    // to its own `prototype`.
    ScriptValue functionName = InternNarrow("Function", 8);
    SetObjectClass(objectConstructor.Object(), functionName, false);
    SetObjectClass(functionConstructor.Object(), functionName, false);
    ScriptValue nan;
    nan.SetNumber(*this, std::numeric_limits<double>::quiet_NaN());
    ScriptValue infinity;
    infinity.SetNumber(*this, std::numeric_limits<double>::infinity());
    made = global->PutProperty(*this, InternNarrow("NaN", 8), nan, 0) != nullptr &&
           global->PutProperty(*this, InternNarrow("Infinity", 8), infinity, 0) != nullptr;
  }
  if (made) {
    if (Player* player = AsPlayer()) {
      // The library's capabilities query reads the player's query string.
      player->BuildCapabilities();
      made = RunClassLibrary(*player, global, running);
    } else {
      made = MakeCoreClasses(*this, global);
      global->DeleteProperty(*this, InternNarrow("_global", 8));
    }
    // Done last so that it also covers the names the library or the core classes added: a for..in
    // loop over the global object then does not list them.
    PropIterator it;
    it.Init(global, false);
    while (PropEntry* e = it.Next()) e->SetAttributes(collector(), global->entries(), kAttrDontEnum);
  }
  // Put back rather than cleared, so a set-up that runs inside another leaves the outer one's
  // guard in force.
  bindingLibrary = wasBinding;
  return made;
}

// Makes the object an instance of the named class through its `constructor` entry and its
// prototype link. Nothing is reported when the class or its prototype is not found; both lookups
// come before the first store, so the object then keeps the links it had.
void PlayerCore::SetObjectClass(ScriptObject* object, ScriptValue className, bool hidden) {
  if (object == nullptr || !className.IsStringOrName()) return;
  // The class is taken from the domain of the object itself, which need not be the caller's: the
  // same name may stand for another constructor there.
  SecurityScope scope(*this, object->securityContext());
  ScriptObject* global = GetGlobalObject(true);
  if (global == nullptr) return;
  ScriptValue found = ScriptValue::Undefined();
  if (!GetMemberForTarget(*this, global, className, &found, 0, nullptr) || !found.IsObject()) return;
  ScriptObject* constructor = found.Object();
  ScriptValue prototype = ScriptValue::Undefined();
  if (!GetMemberForTarget(*this, constructor, InternNarrow("prototype", 8), &prototype, 0, nullptr) ||
      !prototype.IsObject()) {
    return;
  }
  // The lookup's values are borrowed; both stay reachable from the global object.
  object->PutProperty(*this, InternNarrow("constructor", 8), ObjectValue(constructor),
                      kAttrDontEnum | kAttrDontDelete);
  // hidden affects the prototype link alone; the `constructor` entry has the same attributes
  // either way.
  object->SetProto(*this, prototype, hidden ? uint32_t{kAttrHiddenBelow6} : 0u);
}

void PlayerCore::SetObjectClassByName(ScriptObject* object, const char* className, bool hidden) {
  SetObjectClass(object, InternNarrow(className, targetVersion()), hidden);
}

// Returns 1 when the table is as asked and 0 otherwise. A null constructor just removes the
// symbol, and that gives 1 even if it was not registered. When a symbol held by A is registered
// for B, A loses its class name and its entry first, then B is inserted and named.
int PlayerCore::RegisterClass(const char* symbol, ScriptObject* constructor) {
  SecurityContext* running = RunningContext();
  if (running == nullptr || symbol == nullptr) return 0;
  if (scriptDomains_ == nullptr) scriptDomains_ = new ScriptDomains(collector());
  ScriptDomains::Domain* d = scriptDomains_->Find(running, true);
  if (d == nullptr) return 0;
  if (d->classes == nullptr) d->classes = NameMap::Make(collector(), 16);
  if (d->classes == nullptr) return 0;
  ScriptValue name = InternNarrow(symbol, targetVersion());
  if (!name.IsName()) return 0;
  bool exact = caseSensitive();
  ScriptValue old = ScriptValue::Undefined();
  if (d->classes->Find(name.String(), &old, exact)) {
    // The old name is cleared before the new one is set: if the same constructor is registered
    // again, the other order would wipe out the name just given.
    if (old.IsObject()) old.Object()->SetClassName(nullptr);
    d->classes->RemoveCounted(name.String(), exact);
  }
  if (constructor != nullptr) {
    if (!d->classes->InsertCounted(name.String(), ObjectValue(constructor), exact)) return 0;
    constructor->SetClassName(symbol);
  }
  return 1;
}

// Only looks, and makes neither a record nor a table. With no running context Find answers null,
// which ends the search. No reference is added for the caller.
ScriptObject* PlayerCore::FindRegisteredClass(const char* symbol) {
  if (scriptDomains_ == nullptr || symbol == nullptr) return nullptr;
  ScriptDomains::Domain* d = scriptDomains_->Find(RunningContext(), false);
  if (d == nullptr || d->classes == nullptr) return nullptr;
  ScriptValue name = InternNarrow(symbol, targetVersion());
  ScriptValue found = ScriptValue::Undefined();
  if (!name.IsName() || !d->classes->Find(name.String(), &found, caseSensitive())) return nullptr;
  return found.IsObject() ? found.Object() : nullptr;
}

bool PlayerCore::GiveClipDefaultClass(ScriptObject* object) {
  if (object == nullptr || object->GetDisplayObject() == nullptr) return false;
  SetObjectClassByName(object, "MovieClip", false);
  // SetObjectClassByName reports nothing, so success is read from the prototype; an object that
  // already had one counts as well.
  return object->GetPrototype(*this) != nullptr;
}

ScriptObject* PlayerCore::WrapperPrototype(uint8_t classCode) {
  const char* name = classCode == kClassNumber    ? "Number"
                     : classCode == kClassBoolean ? "Boolean"
                     : classCode == kClassString  ? "String"
                                                  : nullptr;
  // Other class codes leave the name null, and the global object is then not even made.
  ScriptObject* global = name != nullptr ? GetGlobalObject(true) : nullptr;
  if (global == nullptr) return nullptr;
  ScriptValue constructor = ScriptValue::Undefined();
  ScriptValue prototype = ScriptValue::Undefined();
  if (!GetMemberByCName(*this, global, name, &constructor, 0, nullptr) || !constructor.IsObject() ||
      !GetMemberByCName(*this, constructor.Object(), "prototype", &prototype, 0, nullptr) ||
      !prototype.IsObject()) {
    return nullptr;
  }
  return prototype.Object();
}

// The class is constructed with the value through the global object, as
// `new` would: a movie that replaced the class or its prototype wraps its
// primitives with its own. Without a global object (no running security
// context) the wrapper is a bare object of the class.
bool PlayerCore::ConstructWrapper(ScriptValue plain, uint8_t classCode, ScriptValue* out) {
  Player* player = AsPlayer();
  ScriptObject* global = player != nullptr ? GetGlobalObject(true) : nullptr;
  InterpreterState* state = global != nullptr ? GetInterpreterState(*this) : nullptr;
  if (state == nullptr) return ScriptRuntime::ConstructWrapper(plain, classCode, out);
  ScriptValue name = player->wellKnownName(classCode == kClassNumber    ? Player::kNameNumberClass
                                           : classCode == kClassBoolean ? Player::kNameBooleanClass
                                                                        : Player::kNameStringClass);
  ValueStack& stack = *state->stack();
  uint32_t depth = stack.count();
  if (!stack.Push(plain)) return false;
  if (vxm::CallFunction(*player, global, nullptr, name, 1, true, nullptr, 0, false) == 1) {
    ActionInterpreter::DoActions(*player, true);
  }
  // With 5 values on the stack, the argument makes 6; the call replaces it with the result, and
  // the pop returns to 5. A run that is aborted may leave 5, caught here. If CallFunction touched
  // nothing, the primitive itself is popped and fails the IsObject test at the end.
  if (stack.count() <= depth) {
    stack.Truncate(depth);
    return false;
  }
  ScriptValue wrapper = stack.Pop();
  stack.Truncate(depth);
  *out = wrapper;
  wrapper.Release();  // read at once by the caller, as a borrowed value
  return out->IsObject();
}

// Chooses a constructor by the kind of clip, runs it on the object the clip already has, and may
// then queue a load event. Without a constructor, just the construct event and the init object
// follow, in that order.
void PlayerCore::ConstructClip(TimelineThread* clip) {
  ++constructedClips;
  ScriptObject* object = clip != nullptr ? clip->scriptObject : nullptr;
  if (object == nullptr) return;
  SecurityScope scope(*this, object->securityContext());
  DisplayObject* display = clip->displayObject;
  // A clip without a display object gets -1, which matches no kind below, so it is given neither a
  // constructor nor class links here.
  int kind = display != nullptr ? display->kind() : -1;
  ScriptObject* constructor = nullptr;
  if (kind == kCharButton || kind == kCharTextField || kind == kCharVideo) {
    // Buttons, text fields and videos are constructed only when the instance has a name; the
    // others go on without a constructor.
    if (display->name.IsNameString()) {
      const char* name = kind == kCharButton ? "Button" : kind == kCharTextField ? "TextField" : "Video";
      ScriptObject* global = GetGlobalObject(true);
      ScriptValue found = ScriptValue::Undefined();
      if (global != nullptr && GetMemberByCName(*this, global, name, &found, 0, nullptr) &&
          found.IsObject()) {
        constructor = found.Object();
      }
    }
  } else if (kind == kCharSprite || kind == kCharLoadedMovie || kind == kCharRootDisplay) {
    Character* character = display->character;
    if (character != nullptr && character->exportName != nullptr) {
      constructor = FindRegisteredClass(character->exportName);
    }
    // The object is linked to MovieClip but no constructor body runs, because constructor stays
    // null.
    if (constructor == nullptr) SetObjectClassByName(object, "MovieClip", false);
  }
  if (constructor == nullptr) {
    clip->RunConstructEvent();
    clip->ApplyInitObject();
    return;
  }
  // The constructor runs on the clip's own object; it may remove the clip,
  // which destroys the object: its reference tells.
  ObjectRef* self = object->GetObjectRef(*this);
  if (self == nullptr) return;
  if (Player* player = AsPlayer()) {
    // Constructed on the clip's own object with the clip as target: the
    // links to the class, then the constructor body.
    InterpreterState* state = GetInterpreterState(*this);
    uint32_t depth = state != nullptr ? state->stack()->count() : 0;
    // The function is passed directly, so the name stays undefined. The last argument hands the
    // construct event to CallFunction, which is why this path does not run it itself. A result of
    // 1 means the body still waits for the interpreter.
    if (vxm::CallFunction(*player, object, clip, ScriptValue::Undefined(), 0, true, constructor, 0, true) == 1) {
      ActionInterpreter::DoActions(*player, true);
    }
    // Cutting back to the earlier depth fits each outcome: from 3, a result makes 4 and an abort
    // leaves 3, and both end at 3.
    if (state != nullptr) state->stack()->Truncate(depth);  // the constructed object
  } else {
    // A core without a player runs the constructor through its call hook;
    // the construct event and the init object come before its body.
    ScriptValue prototype = ScriptValue::Undefined();
    if (GetMemberByCName(*this, constructor, "prototype", &prototype, 0, nullptr) && prototype.IsObject()) {
      object->PutProperty(*this, InternNarrow("constructor", 8), ObjectValue(constructor),
                          kAttrDontEnum | kAttrDontDelete);
      object->SetProto(*this, prototype, 0);
    }
    clip->RunConstructEvent();
    // The construct event can run script that removes the clip. The pointer is only compared here,
    // not followed, and the clip must not be used after a mismatch.
    if (self->target() != object) return;
    clip->ApplyInitObject();
    ScriptValue result = ScriptValue::Undefined();
    CallFunction(constructor, object, nullptr, 0, &result);
  }
  if (self->target() != object) return;
  // A class whose onLoad handles the load event gets it although the clip
  // has no clip actions of its own.
  if (kind == kCharSprite && clip->clipActions == nullptr &&
      (object->GetHandlerMask(*this) & 1u) != 0) {
    // Clips without a constructor returned earlier, so this event goes only to sprites whose class
    // has just been constructed.
    displayList().queues[kQueueFrame]->Add(this, nullptr, 0, clip, 0, nullptr);
  }
}

ScriptObject* NewArrayObject(PlayerCore& player, uint32_t capacity) {
  // The limit is tested before adding, since a capacity near the top of 32 bits would wrap to a
  // tiny number. A capacity of 10 gives room for 13.
  uint32_t room = capacity > kMaxProperties - 3 ? kMaxProperties : capacity + 3;
  ScriptObject* array = NewScriptObject(player, room);
  if (array == nullptr) return nullptr;
  array->setClassCode(kClassArray);
  if (array->PutProperty(player, player.lengthName(), ScriptValue::InlineInt(0), kAttrDontEnum) ==
      nullptr) {
    return nullptr;
  }
  // A class that cannot be found is no failure here: the array is returned all the same, without
  // the links.
  player.SetObjectClassByName(array, "Array", false);
  return array;
}

}  // namespace vxm
