/*
 * Holds the state that script objects share: interned names, the prepared accessors of
 * `arguments`, and the decision whether one context may reach an object. Init must succeed before
 * names are used, since it builds the name table, a cache of index names and a rooted array of
 * well-known values; some slots of that array are filled later, on demand. The collector calls
 * back through Sweeper, so names and shared-object records held without a mark are dropped before
 * their memory goes.
 */
#include "core/script/script_runtime.h"

#include <cmath>
#include <cstring>

#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_lookup_epoch.h"
#include "core/script/name_map.h"
#include "core/script/object_ref.h"

namespace vxm {
namespace {

// The position is the event bit: Init interns entry i into wellKnown_[kHandlerFirst + i], and
// GetClipEventHandlerIndex returns i, so "onPress" gives 10. Reordering the list changes those
// answers.
constexpr const char* kHandlerNames[kClipEventHandlerCount] = {
    "onLoad",       "onEnterFrame", "onUnload",         "onMouseMove", "onMouseDown",
    "onMouseUp",    "onKeyDown",    "onKeyUp",          "onData",      "onInitialize",
    "onPress",      "onRelease",    "onReleaseOutside", "onRollOver",  "onRollOut",
    "onDragOver",   "onDragOut",    "",                 "onConstruct",
};

}  // namespace

// Sweeps the name table and the integer-name cache after marking.
class ScriptRuntime::Sweeper : public GcCallback {
 public:
  Sweeper(GarbageCollector* gc, ScriptRuntime* rt) : GcCallback(gc), rt_(rt) {}
  void BeforeSweep() override { rt_->SweepNames(); }
  void OnReap(void* object) override { rt_->DropRecordsOfObject(object); }
  void OnHeapLimit() override { rt_->HeapLimitReached(); }

 private:
  ScriptRuntime* rt_;
};

ScriptRuntime::ScriptRuntime(GarbageCollector* gc) : gc_(gc) {
  for (ScriptValue& v : wellKnown_) v.SetUndefined();
}

ScriptRuntime::~ScriptRuntime() {
  BumpNameLookupEpoch();
  sharedObjectRecords.DestroyAll();
  delete sweeper_;
  delete root_;
  if (indexNames_ != nullptr) MemFree(indexNames_);
}

bool ScriptRuntime::Init() {
  if (!names_.Init()) return false;
  indexCacheSize_ = 100;
  indexNames_ = static_cast<ScriptString**>(MemAlloc(indexCacheSize_ * sizeof(ScriptString*)));
  if (indexNames_ == nullptr) return false;
  // Null means that no name is kept for that index; KeptIndexName and SweepNames both depend on
  // it.
  std::memset(indexNames_, 0, indexCacheSize_ * sizeof(ScriptString*));
  // The root spans the whole array, so values stored in later slots, such as the cell map, are
  // covered without a root of their own.
  root_ = new GcRoot(gc_, wellKnown_, sizeof(wellKnown_));
  sweeper_ = new Sweeper(gc_, this);

  const uint16_t none = 0;
  emptyString_ = ScriptString::Make(gc_, &none, 0, false);
  if (emptyString_ == nullptr) return false;
  uint32_t slot = names_.FindSlot(&none, 0, false);
  wellKnown_[kEmpty] = AddName(emptyString_, slot);

  int saved = currentVersion_;
  currentVersion_ = 8;
  wellKnown_[kProto] = InternNarrow("__proto__", 8);
  wellKnown_[kResolve] = InternNarrow("__resolve", 8);
  wellKnown_[kLength] = InternNarrow("length", 8);
  wellKnown_[kArguments] = InternNarrow("arguments", 8);
  wellKnown_[kThis] = InternNarrow("this", 8);
  wellKnown_[kSuper] = InternNarrow("super", 8);
  for (int i = 0; i < kClipEventHandlerCount; ++i) {
    wellKnown_[kHandlerFirst + i] = InternNarrow(kHandlerNames[i], 8);
  }
  currentVersion_ = saved;
  for (int i = 0; i < kWellKnownCount; ++i) {
    // These four slots are filled after Init. A non-name in any other slot means that an interning
    // above failed, which is checked only here.
    if (i == kArgumentsGetter || i == kArgumentsSetter || i == kArgumentsHolder || i == kVariableCells) continue;
    if (!wellKnown_[i].IsName()) return false;
  }
  return true;
}

// The case rule follows the target version, not the current one: "ONPRESS" gives 10 for version 6
// and -1 for version 7.
int ScriptRuntime::GetClipEventHandlerIndex(ScriptValue name) const {
  name = name.LookThrough();
  if (name.Tag() != kTagName) return -1;
  for (int i = 0; i < kClipEventHandlerCount; ++i) {
    if (i == 17) continue;  // the key press has no handler method
    if (ScriptValue::IsSameObject(name, wellKnown_[kHandlerFirst + i], caseSensitive())) return i;
  }
  return -1;
}

bool ScriptRuntime::DefineArgumentsProperty(ScriptObject* object) {
  // The entry must exist first, because ShareArgumentsAccessor only marks an own entry and refuses
  // when there is none.
  if (object->PutProperty(*this, argumentsName(), ScriptValue::Undefined(), 0) == nullptr) {
    return false;
  }
  // Most calls never change their activation's accessors: they share one
  // record and make no table of their own.
  if (SharedArgumentsRecord() != nullptr && object->ShareArgumentsAccessor(*this)) return true;
  return object->AddGetterSetter(*this, argumentsName(), wellKnown_[kArgumentsGetter],
                                 wellKnown_[kArgumentsSetter], 0);
}

AccessorRecord* ScriptRuntime::SharedArgumentsRecord() {
  // SetArgumentsAccessors clears this pointer, so the next call builds a new holder with the new
  // pair.
  if (sharedArguments_ != nullptr) return sharedArguments_;
  ScriptObject* holder = NewScriptObject(*this, 4);
  if (holder == nullptr) return nullptr;
  holder->AddRef();
  wellKnown_[kArgumentsHolder].ReleaseRef();
  wellKnown_[kArgumentsHolder] = ScriptValue::Tagged(holder, kTagObject);
  if (!holder->AddGetterSetter(*this, argumentsName(), wellKnown_[kArgumentsGetter], wellKnown_[kArgumentsSetter], 0)) {
    // The holder stays in its slot, but sharedArguments_ is still null, so a later call tries
    // again with a fresh one.
    return nullptr;
  }
  sharedArguments_ = holder->FindAccessorRecord(*this, argumentsName());
  return sharedArguments_;
}

ScriptObject* ScriptRuntime::ClipRefObject(ScriptValue v) {
  ObjectRef* ref = v.ClipRef();
  return ref != nullptr ? ref->Resolve(*this, false) : nullptr;
}

char* ScriptRuntime::ClipRefTargetPath(ScriptValue v) {
  ScriptObject* object = ClipRefObject(v);
  void* clip = object != nullptr ? object->GetDisplayObject() : nullptr;
  return clip != nullptr ? ClipTargetPath(clip) : nullptr;
}

NameMap* ScriptRuntime::variableCells() {
  ScriptValue& slot = wellKnown_[kVariableCells];
  if (slot.IsUndefined()) {
    NameMap* map = NameMap::Make(gc_, 16);
    if (map == nullptr) return nullptr;
    // The bare map pointer is stored as a word in the rooted slot. After a failed Make the slot
    // stays undefined and the next call retries.
    slot = ScriptValue::FromWord(reinterpret_cast<uintptr_t>(map));
  }
  return static_cast<NameMap*>(slot.GetPointer());
}

bool ScriptRuntime::CallFunction(ScriptObject*, ScriptObject*, const ScriptValue*, int,
                                 ScriptValue*) {
  // The result is left unwritten, so callers must test the return value before reading it.
  return false;
}

// The qualifier is needed: a plain ToObject would name this member and recurse.
ScriptObject* ScriptRuntime::ToObject(ScriptValue v) { return vxm::ToObject(*this, v); }

int32_t ScriptRuntime::ValueToInt32(ScriptValue v) { return vxm::ValueToInt32(*this, v); }

// Cheap answers come first; mode matters only when CanAccessMovie decides. An object without a
// context skips the domain comparison and goes straight there.
bool ScriptRuntime::CanReach(const ScriptObject* object, int mode) {
  SecurityContext* running = runningIsCurrent_ ? currentContext : RunningContext();
  if (running == nullptr || object == nullptr) return true;
  SecurityContext* own = object->securityContext();
  if (own == running) return true;
  if (own != nullptr && SameDomain(own, running)) return true;
  return CanAccessMovie(object, mode);
}

void ScriptRuntime::SweepNames() {
  BumpNameLookupEpoch();  // a swept name's address may name another later
  ++nameSweeps_;
  names_.Sweep(gc_);
  for (uint32_t i = 0; i < indexCacheSize_; ++i) {
    // The cache does not keep its names alive. An unmarked one is about to be freed, and
    // KeptIndexName would otherwise return a dangling pointer.
    if (indexNames_[i] != nullptr && !gc_->IsMarked(indexNames_[i])) indexNames_[i] = nullptr;
  }
  sharedObjectRecords.DropUnmarked(gc_);
}

void ScriptRuntime::DropRecordsOfObject(const void* object) { sharedObjectRecords.DropRecordsOf(object); }

}  // namespace vxm
