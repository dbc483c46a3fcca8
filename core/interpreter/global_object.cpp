// The global object of each security domain, the class links of objects,
// registered clip classes and the construction of clip objects.
#include "core/interpreter/global_object.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/interpreter/action_interpreter.h"
#include "core/interpreter/clip_object.h"
#include "core/interpreter/function_call.h"
#include "core/interpreter/interpreter_state.h"
#include "core/mem_alloc.h"
#include "core/member_lookup.h"
#include "core/name_map.h"
#include "core/object_ref.h"
#include "core/prop_entry.h"
#include "core/script_object.h"
#include "core/script_string.h"
#include "core/value_stack.h"
#include "core/security_scope.h"
#include "player/character.h"
#include "player/display_object.h"
#include "player/player.h"
#include "player/player_core.h"
#include "player/security_context.h"
#include "player/timeline_thread.h"

namespace vxm {

ScriptDomains::ScriptDomains(GarbageCollector* gc) : gc_(gc) {}

ScriptDomains::~ScriptDomains() {
  // The collector may be going too: only the registration is undone here;
  // what the records held is the collector's to free.
  delete root_;
  MemFree(domains_);
}

// Contexts that share a domain share one record; a context without a domain is its own key. The
// returned pointer points into the array, so a later call that creates a record may leave it
// dangling when the array grows. Null means no context, no record when create is false, or no
// memory.
ScriptDomains::Domain* ScriptDomains::Find(const SecurityContext* context, bool create) {
  if (context == nullptr) return nullptr;
  const void* key = context->domain != nullptr ? context->domain : context;
  for (uint32_t i = 0; i < count_; ++i) {
    if (domains_[i].key == key) return &domains_[i];
  }
  if (!create) return nullptr;
  if (count_ == capacity_) {
    // Capacity goes 4, 8, 16 and so on, so the fifth domain is the first to move existing records.
    uint32_t capacity = capacity_ == 0 ? 4 : capacity_ * 2;
    auto* grown = static_cast<Domain*>(MemAlloc(capacity * sizeof(Domain)));
    if (grown == nullptr) return nullptr;
    // The collector root covers the full capacity, not just the records in use, so the unused tail
    // must hold nulls.
    std::memset(static_cast<void*>(grown), 0, capacity * sizeof(Domain));
    if (count_ != 0) std::memcpy(static_cast<void*>(grown), domains_, count_ * sizeof(Domain));
    if (root_ == nullptr) {
      root_ = new GcRoot(gc_, grown, capacity * sizeof(Domain));
      if (root_ == nullptr) {
        MemFree(grown);
        return nullptr;
      }
    } else {
      // The root moves to the new block before the old one is freed, so the collector never has a
      // range over freed memory.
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

// The class constructors that the global set-up makes until the built-in
// class library binds its natives: each is a function object whose call
// leaves the construction to the call machinery (a new `this` object).
void ClassConstructorEntry(NativeCall*) {}

// Object must stay first: its prototype is the base handed to every later class, and a name placed
// before it would get a null base.
constexpr const char* kClassNames[] = {"Object", "Function", "Array",  "MovieClip", "Button",
                                       "TextField", "Video", "Number", "String",    "Boolean"};

ScriptValue ObjectValue(ScriptObject* object) { return ScriptValue::Tagged(object, kTagObject); }

// A constructor with its prototype; the prototype links to base's prototype.
ScriptObject* MakeClass(PlayerCore& p, ScriptObject* basePrototype, ScriptObject** prototypeOut) {
  ScriptObject* constructor = NewScriptObject(p, 4);
  ScriptObject* prototype = NewScriptObject(p, 4);
  if (constructor == nullptr || prototype == nullptr) return nullptr;
  constructor->SetNativeDispatcher(&ClassConstructorEntry);
  // The set-up needs a callable constructor, so an object that did not become a function fails the
  // whole class.
  if (!constructor->IsFunction()) return nullptr;
  ScriptValue prototypeName = p.InternNarrow("prototype", 8);
  ScriptValue constructorName = p.InternNarrow("constructor", 8);
  // The two objects refer to each other, the constructor through "prototype" and the prototype
  // through "constructor". Neither link can be enumerated or deleted.
  if (constructor->PutProperty(p, prototypeName, ObjectValue(prototype),
                               kAttrDontEnum | kAttrDontDelete) == nullptr ||
      prototype->PutProperty(p, constructorName, ObjectValue(constructor),
                             kAttrDontEnum | kAttrDontDelete) == nullptr) {
    return nullptr;
  }
  // Only Object passes a null base, which leaves its prototype without a parent link from here.
  if (basePrototype != nullptr &&
      !prototype->SetProto(p, ObjectValue(basePrototype), 0)) {
    return nullptr;
  }
  *prototypeOut = prototype;
  return constructor;
}

}  // namespace

// Returns the global object of the running context's domain, built on first use when create is
// set. While bindingLibrary is set no set-up is started, so calls made from within the set-up get
// the partly filled object instead of recursing.
ScriptObject* PlayerCore::GetGlobalObject(bool create) {
  SecurityContext* running = RunningContext();
  if (running == nullptr) return nullptr;
  if (scriptDomains_ == nullptr) {
    if (!create) return nullptr;
    scriptDomains_ = new ScriptDomains(collector());
  }
  ScriptDomains::Domain* d = scriptDomains_->Find(running, create);
  if (d == nullptr) return nullptr;
  if (d->global == nullptr && create && !bindingLibrary) SetupGlobalObject();
  // The set-up can add domain records and so move the array, which makes the earlier pointer
  // unusable; the record is looked up again.
  d = scriptDomains_->Find(running, false);
  return d != nullptr ? d->global : nullptr;
}

// Builds the global object of the running domain in two passes: first each class constructor with
// its prototype, then the links from the constructors to Function. A domain that already has a
// global object is left alone and reported as true.
bool PlayerCore::SetupGlobalObject() {
  SecurityContext* running = RunningContext();
  if (running == nullptr) return false;
  if (scriptDomains_ == nullptr) scriptDomains_ = new ScriptDomains(collector());
  ScriptDomains::Domain* d = scriptDomains_->Find(running, true);
  if (d == nullptr) return false;
  if (d->global != nullptr) return true;
  SecurityScope scope(*this, running);
  // The old value is put back at the end, so a set-up entered while the flag is already set does
  // not clear it early.
  bool wasBinding = bindingLibrary;
  bindingLibrary = true;
  ScriptObject* global = NewScriptObject(*this, 16);
  bool made = global != nullptr;
  if (made) {
    // The object is counted and stored in the domain record before it is filled. The record keeps
    // it reachable during the allocations that follow, and GetGlobalObject can already return it
    // to SetObjectClass below.
    global->AddRef();
    d->global = global;
    // This self-reference exists only during the set-up; it is deleted again once the classes and
    // constants are in place.
    made = global->PutProperty(*this, InternNarrow("_global", 8), ObjectValue(global), 0) != nullptr;
  }
  // Object first: every other prototype links to its prototype.
  ScriptObject* objectPrototype = nullptr;
  for (const char* name : kClassNames) {
    if (!made) break;
    ScriptObject* prototype = nullptr;
    bool isObject = std::strcmp(name, "Object") == 0;
    ScriptObject* constructor = MakeClass(*this, isObject ? nullptr : objectPrototype, &prototype);
    // Function is the only class stored with kAttrHiddenBelow6.
    uint32_t attributes = std::strcmp(name, "Function") == 0 ? uint32_t{kAttrHiddenBelow6} : 0u;
    made = constructor != nullptr &&
           global->PutProperty(*this, InternNarrow(name, 8), ObjectValue(constructor), attributes) !=
               nullptr;
    if (isObject) objectPrototype = prototype;
  }
  if (made) {
    // The constructors are functions: they get the Function class.
    ScriptValue functionName = InternNarrow("Function", 8);
    // A separate pass is needed because SetObjectClass looks up Function and its prototype in the
    // global object, and Object is made before Function exists. Function itself is linked here
    // too.
    for (const char* name : kClassNames) {
      ScriptValue constructor = ScriptValue::Undefined();
      if (GetMemberCaseSensitive(*this, global, InternNarrow(name, 8), &constructor, 0, nullptr) &&
          constructor.IsObject()) {
        SetObjectClass(constructor.Object(), functionName, false);
      }
    }
    ScriptValue nan;
    nan.SetNumber(*this, std::numeric_limits<double>::quiet_NaN());
    ScriptValue infinity;
    infinity.SetNumber(*this, std::numeric_limits<double>::infinity());
    made = global->PutProperty(*this, InternNarrow("NaN", 8), nan, 0) != nullptr &&
           global->PutProperty(*this, InternNarrow("Infinity", 8), infinity, 0) != nullptr;
    global->DeleteProperty(*this, InternNarrow("_global", 8));
    // Runs after the last property is added, so that the classes, NaN and Infinity are all kept
    // out of enumeration.
    PropIterator it;
    it.Init(global, false);
    while (PropEntry* e = it.Next()) e->SetAttributes(collector(), global->entries(), kAttrDontEnum);
  }
  // Nothing between setting the flag and this line returns early, so a failed set-up restores it
  // as well.
  bindingLibrary = wasBinding;
  return made;
}

// Links an object to a class by name: finds the constructor in the global object, reads its
// prototype, then sets the object's "constructor" property and prototype link. The scope makes the
// lookup use the domain of the object, not that of the caller. If a lookup fails, the object stays
// unchanged. With hidden set, the prototype link carries kAttrHiddenBelow6.
void PlayerCore::SetObjectClass(ScriptObject* object, ScriptValue className, bool hidden) {
  if (object == nullptr || !className.IsStringOrName()) return;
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
  object->SetProto(*this, prototype, hidden ? uint32_t{kAttrHiddenBelow6} : 0u);
}

void PlayerCore::SetObjectClassByName(ScriptObject* object, const char* className, bool hidden) {
  SetObjectClass(object, InternNarrow(className, targetVersion()), hidden);
}

// Binds a symbol to a constructor within the running domain, replacing an earlier binding. A null
// constructor just removes the binding. Returns 1 on success, also when there was nothing to
// remove, and 0 on failure.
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
  // Without case sensitivity, registering "ball" replaces an entry made for "Ball".
  bool exact = caseSensitive();
  ScriptValue old = ScriptValue::Undefined();
  if (d->classes->Find(name.String(), &old, exact)) {
    // The old constructor's class name is cleared before the new one is set. In the other order,
    // registering the same constructor again under its symbol would leave it without a name.
    if (old.IsObject()) old.Object()->SetClassName(nullptr);
    d->classes->RemoveCounted(name.String(), exact);
  }
  if (constructor != nullptr) {
    if (!d->classes->InsertCounted(name.String(), ObjectValue(constructor), exact)) return 0;
    constructor->SetClassName(symbol);
  }
  return 1;
}

// Only looks up and never creates a domain record or class map. It uses the current case rule, as
// RegisterClass does, and gives null for an unknown symbol.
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
  // The answer depends on whether the object has a prototype now, so one it had before also counts
  // when the class lookup fails.
  return object->GetPrototype(*this) != nullptr;
}

ScriptObject* PlayerCore::WrapperPrototype(uint8_t classCode) {
  // A class code other than these three gives a null name, which skips the global lookup and
  // returns null.
  const char* name = classCode == kClassNumber    ? "Number"
                     : classCode == kClassBoolean ? "Boolean"
                     : classCode == kClassString  ? "String"
                                                  : nullptr;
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

// Picks a constructor by the kind of display object and runs it on the clip's existing script
// object. Without one, only the construct event and the init object are applied. Scripts run on
// the way may remove the clip, so the object is checked again before later steps use it.
void PlayerCore::ConstructClip(TimelineThread* clip) {
  ++constructedClips;
  ScriptObject* object = clip != nullptr ? clip->scriptObject : nullptr;
  if (object == nullptr) return;
  SecurityScope scope(*this, object->securityContext());
  DisplayObject* display = clip->displayObject;
  // A clip without a display object gets -1, which matches no kind and so takes the path without a
  // constructor.
  int kind = display != nullptr ? display->kind() : -1;
  ScriptObject* constructor = nullptr;
  if (kind == kCharButton || kind == kCharTextField || kind == kCharVideo) {
    // An unnamed button, text field or video gets no constructor and takes the short path below.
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
      // A class registered under the character's export name wins; otherwise the clip is linked to
      // MovieClip, and no constructor is run for it.
      constructor = FindRegisteredClass(character->exportName);
    }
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
    // The stack may already hold values of an outer run, so its depth is noted and only what this
    // call leaves above it is dropped.
    uint32_t depth = state != nullptr ? state->stack()->count() : 0;
    // Only a return of 1 leads to DoActions; with any other result nothing is run here.
    if (vxm::CallFunction(*player, object, clip, ScriptValue::Undefined(), 0, true, constructor, 0, true) == 1) {
      ActionInterpreter::DoActions(*player, true);
    }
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
    // The construct event may have removed the clip; the init object and the constructor body are
    // then skipped.
    if (self->target() != object) return;
    clip->ApplyInitObject();
    ScriptValue result = ScriptValue::Undefined();
    CallFunction(constructor, object, nullptr, 0, &result);
  }
  // The constructor may have removed the clip too, so this check comes before the object and clip
  // are read again.
  if (self->target() != object) return;
  // A class whose onLoad handles the load event gets it although the clip
  // has no clip actions of its own.
  if (kind == kCharSprite && clip->clipActions == nullptr &&
      (object->GetHandlerMask(*this) & 1u) != 0) {
    // The entry goes into the frame queue and is not run here, so construction is finished when
    // the load event is handled.
    displayList().queues[kQueueFrame]->Add(this, nullptr, 0, clip, 0, nullptr);
  }
}

ScriptObject* NewArrayObject(PlayerCore& player, uint32_t capacity) {
  // Leaves room for three properties beyond the elements: a capacity of 10 gives 13. Comparing
  // against kMaxProperties - 3 first keeps the addition from wrapping for a huge capacity.
  uint32_t room = capacity > kMaxProperties - 3 ? kMaxProperties : capacity + 3;
  ScriptObject* array = NewScriptObject(player, room);
  if (array == nullptr) return nullptr;
  array->setClassCode(kClassArray);
  // The length starts at 0 whatever the capacity, which only reserves room.
  if (array->PutProperty(player, player.lengthName(), ScriptValue::InlineInt(0), kAttrDontEnum) ==
      nullptr) {
    return nullptr;
  }
  // This call reports no result, so an array is still returned when the Array class cannot be
  // found.
  player.SetObjectClassByName(array, "Array", false);
  return array;
}

}  // namespace vxm
