/*
 * Stores a script object's properties as an array of entries in the order they were added, with a
 * PropIndex beside it once the object is large enough. InitStorage must succeed before the object
 * is used; AppendEntry then fills slots from the front and calls MakeRoomForEntry when none is
 * left, which packs out removed entries or doubles the array. Changes that could make a remembered
 * name lookup wrong move the name-lookup epoch first when MovesNameLookups says so. Counted
 * references are released by hand on teardown, except during a sweep.
 */
#include "core/script/script_object.h"

#include <cstring>

#include "core/script/accessors.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_lookup_epoch.h"
#include "core/script/object_ref.h"
#include "core/script/prop_index.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/script/shared_object_tracking.h"

namespace vxm {
namespace {

PropEntry* NewEntries(GarbageCollector* gc, uint32_t capacity) {
  auto* entries = static_cast<PropEntry*>(
      GcAllocArray(gc, capacity, sizeof(PropEntry), kGcZero | kGcTraced));
  if (entries == nullptr) return nullptr;
  // Unused slots need a valid value too, because the destructor and the clearing loops run over
  // the whole capacity, not just the used entries.
  for (uint32_t i = 0; i < capacity; ++i) entries[i].value.SetUndefined();
  return entries;
}

void ReleaseObject(ScriptObject* object) {
  if (object != nullptr) object->Release();
}

}  // namespace

ScriptObject* NewScriptObject(ScriptRuntime& rt, uint32_t capacity) {
  ScriptObject* object = GcMake<ScriptObject>(rt.collector());
  if (object == nullptr || !object->InitStorage(rt.collector(), capacity)) return nullptr;
  object->InitContexts(rt.currentContext, rt.effectiveContext);
  return object;
}

// Made on first request and then kept, so later calls return the same ref. SetSelfRef reports no
// failure, hence the field is read back before the ref is handed out.
ObjectRef* ScriptObject::GetObjectRef(ScriptRuntime& rt) {
  if (rare_->objectRef != nullptr) return rare_->objectRef;
  auto* ref = new (GcBeside, this) ObjectRef(rt, this);
  if (ref == nullptr) return nullptr;
  SetSelfRef(ref);
  if (rare_->objectRef != ref) {  // no private rare fields could be made
    delete ref;
    return nullptr;
  }
  return ref;
}

DisplayRef* ScriptObject::GetDisplayRef(ScriptRuntime& rt) {
  if (rare_->displayRef != nullptr) return rare_->displayRef;
  auto* ref = new (GcBeside, this) DisplayRef(rt, this);
  if (ref == nullptr) return nullptr;
  SetDisplayRef(ref);
  if (rare_->displayRef != ref) {
    delete ref;
    return nullptr;
  }
  return ref;
}

bool ScriptObject::InitStorage(GarbageCollector* gc, uint32_t capacity) {
  if (capacity < 4) capacity = 4;
  if (capacity > kMaxProperties) return false;
  PropEntry* entries = NewEntries(gc, capacity);
  if (entries == nullptr) return false;
  GcStoreWord(gc, this, &entries_, entries);
  cache_ = entries_;
  capacity_ = capacity;
  count_ = 0;
  if (capacity >= 8) {
    PropIndex* index = PropIndex::Make(gc, capacity);
    if (index == nullptr) return false;
    GcStoreWord(gc, this, &index_, index);
  }
  return true;
}

ScriptObject::~ScriptObject() {
  if (MovesNameLookups()) BumpNameLookupEpoch();
  if (rare_->finalizer != nullptr) {
    ObjectFinalizer finalizer = rare_->finalizer;
    // The shared defaults hold no finalizer, so this record is private and can be changed.
    // Clearing the field before the call keeps the finalizer from running twice.
    rare_->finalizer = nullptr;
    finalizer(this, rare_->nativeData);
  }
  if (HasPrivateRareFields()) {
    UnlinkDyingObject(this);
    // References held elsewhere stay and resolve by path from now on; in a
    // sweep only those that outlive it are told.
    if (rare_->objectRef != nullptr && SurvivesSweep(rare_->objectRef)) rare_->objectRef->Detach();
    if (rare_->displayRef != nullptr && SurvivesSweep(rare_->displayRef)) rare_->displayRef->Detach();
    rare_->objectRef = nullptr;
    rare_->displayRef = nullptr;
    // The name is a MemAlloc block outside the collected heap, so it must be freed here.
    if (rare_->className != nullptr) {
      MemFree(rare_->className);
      rare_->className = nullptr;
    }
  }
  security_ = nullptr;
  effective_ = nullptr;
  // Counted references matter only to a reap; when a sweep destroys the
  // object, what it points to may have died in the same sweep.
  GarbageCollector* gc = GcOf(this);
  bool counting = !gc->collecting();
  if (entries_ != nullptr) {
    if (counting) {
      for (uint32_t i = 0; i < capacity_; ++i) entries_[i].value.ReleaseRef();
    }
    GcFree(gc, entries_);
    entries_ = nullptr;
  }
  if (counting) {
    ReleaseObject(protoCache_);
    superLink_.ReleaseRef();
  }
  protoCache_ = nullptr;
  superLink_.SetUndefined();
}

void ScriptObject::ReleaseRefSlot(const void* container, ScriptObject** slot,
                                  ScriptObject* object) {
  // The new object is counted before the old one is let go, so setting the same object again can't
  // destroy it. The old one is released last, when the slot no longer points at it.
  if (object != nullptr) object->AddRef();
  ScriptObject* old = *slot;
  GcStoreWord(GcOf(container), container, slot, object);
  ReleaseObject(old);
}

void ScriptObject::SetSecurityContext(SecurityContext* context) {
  if (MovesNameLookups()) BumpNameLookupEpoch();
  GcStoreWord(GcOf(this), this, &security_, context);
}

void ScriptObject::SetEffectiveContext(SecurityContext* context) {
  if (MovesNameLookups()) BumpNameLookupEpoch();
  GcStoreWord(GcOf(this), this, &effective_, context);
}

void ScriptObject::InitContexts(SecurityContext* security, SecurityContext* effective) {
  GcStoreWord(GcOf(this), this, &security_, security);
  GcStoreWord(GcOf(this), this, &effective_, effective);
}

void ScriptObject::SetSuperLink(ScriptValue objectValue) {
  if (MovesNameLookups()) BumpNameLookupEpoch();
  superLink_.AssignField(GcOf(this), this, objectValue);
}

ScriptObject* ScriptObject::GetSuperLinkObject() const {
  if (ObjectRef* ref = superLink_.ClipRef()) return ref->target();
  return superLink_.IsObject() ? superLink_.Object() : nullptr;
}

bool ScriptObject::MakeRoomForEntry() {
  if (MovesNameLookups()) BumpNameLookupEpoch();  // entries move
  GarbageCollector* gc = GcOf(this);
  uint32_t live = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (!entries_[i].IsFree()) ++live;
  }
  bool holes = live != count_;
  PropEntry* target = entries_;
  // Doubles when at least three quarters of the slots are live, else packs in place. With 16
  // slots, 12 live entries (48 >= 48) give 32 slots; 11 (44 < 48) move into the first 11 and free
  // 5.
  if (uint64_t{live} * 4 >= uint64_t{capacity_} * 3) {
    if (capacity_ >= kMaxProperties) return false;
    target = NewEntries(gc, capacity_ * 2);
    if (target == nullptr) return false;
  }
  if (target != entries_ && !holes) {
    std::memcpy(static_cast<void*>(target), entries_, size_t{count_} * sizeof(PropEntry));
  } else {
    // Live entries move down in order; properties keep their relative order.
    uint32_t next = 0;
    for (uint32_t i = 0; i < count_; ++i) {
      if (entries_[i].IsFree()) continue;
      if (target != entries_ || next != i) {
        target[next] = entries_[i];
        if (target == entries_) {
          // The count moved along with the value, so the old slot is blanked without a release.
          entries_[i].value.SetUndefined();
          entries_[i].nameWord = 0;
        }
      }
      ++next;
    }
  }
  count_ = live;
  if (target != entries_) {
    PropEntry* old = entries_;
    GcStoreWord(gc, this, &entries_, target);
    capacity_ *= 2;
    GcFree(gc, old);
  }
  cache_ = entries_;
  // Entry numbers change only when holes are packed out; plain growth keeps them, and the index
  // stays valid.
  if (index_ != nullptr && holes) {
    index_->Reset();
    for (uint32_t i = 0; i < count_; ++i) {
      if (!index_->Insert(entries_, i, true)) return false;
    }
  }
  return true;
}

bool ScriptObject::IndexAllEntries(bool caseSensitive) {
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i].IsFree()) continue;
    if (!index_->Insert(entries_, i, caseSensitive)) return false;
  }
  return true;
}

// Does not search for the name first. A failure after the slot is filled clears it and leaves
// count_ where it was, so null means no half-made property remains.
PropEntry* ScriptObject::AppendEntry(ScriptRuntime& rt, ScriptString* name, uint32_t attributes) {
  const bool announce = MovesNameLookups();
  if (announce) BumpNameLookupEpoch();
  GarbageCollector* gc = rt.collector();
  if (count_ >= kMaxProperties) return nullptr;
  if (count_ == capacity_ && !MakeRoomForEntry()) return nullptr;
  // Read only now, because packing may have lowered count_.
  uint32_t number = count_;
  PropEntry* entry = &entries_[number];
  entry->value.SetUndefined();
  entry->SetName(gc, entries_, name, announce);
  NoteSpecialName(rt, name);
  if (!entry->SetAttributes(gc, entries_, attributes & ~uint32_t{kPutForceWrite}, announce)) {
    entry->Clear(gc);
    return nullptr;
  }
  bool caseSensitive = rt.caseSensitive();
  if (index_ != nullptr) {
    if (!index_->Insert(entries_, number, caseSensitive)) {
      entry->Clear(gc);
      return nullptr;
    }
    ++count_;
  } else {
    ++count_;
    // An object started with 4 slots and never losing an entry grows to 8 at the fifth and 16 at
    // the ninth, where number is 8 and the index is made. count_ is raised beforehand so that
    // IndexAllEntries includes the new entry.
    if (number >= 8) {
      PropIndex* index = PropIndex::Make(gc, 16);
      if (index == nullptr) {
        --count_;
        entry->Clear(gc);
        return nullptr;
      }
      GcStoreWord(gc, this, &index_, index);
      if (!IndexAllEntries(caseSensitive)) {
        index_ = nullptr;
        --count_;
        entry->Clear(gc);
        return nullptr;
      }
    }
  }
  return entry;
}

void ScriptObject::NoteSpecialName(ScriptRuntime& rt, const ScriptString* name) {
  // A name matches as the lookups match it: the same string, or the same
  // case-folded twin. A name without a twin (or a runtime still without its
  // well-known names) marks the object to be safe.
  auto matches = [name](ScriptValue special) {
    if (!special.IsName() || name->twin() == nullptr) return true;
    const ScriptString* s = special.String();
    return name == s || name->twin() == s->twin();
  };
  if (matches(rt.protoName())) SetFlag(kObjectMayHaveProto);
  if (matches(rt.resolveName())) SetFlag(kObjectMayHaveResolve);
}

void ScriptObject::EmptyForReuse(uint8_t keep) {
  GarbageCollector* gc = GcOf(this);
  for (uint32_t i = 0; i < capacity_; ++i) {
    PropEntry& entry = entries_[i];
    PropAttrRecord* record = entry.Record();
    entry.nameWord = 0;
    if (record != nullptr) GcFree(gc, record);
    ScriptValue value = entry.value;
    // The slot is emptied before the release, which may destroy an object and so run its
    // finalizer.
    entry.value.SetUndefined();
    value.ReleaseRef();
  }
  count_ = 0;
  cache_ = entries_;
  flags_ = keep;
}

void ScriptObject::ClearProperties() {
  GarbageCollector* gc = GcOf(this);
  if (HasPrivateRareFields()) UnlinkDyingObject(this);
  if (index_ != nullptr) index_->Reset();
  // count_ stays as it is: the cleared slots are holes that MakeRoomForEntry packs out once the
  // array is full.
  for (uint32_t i = 0; i < capacity_; ++i) entries_[i].Clear(gc);
  cache_ = entries_;
  superLink_.ReleaseRef();
  superLink_.SetUndefined();
  ReleaseObject(protoCache_);
  protoCache_ = nullptr;
  if (HasPrivateRareFields()) {
    if (ScriptValue* list = rare_->interfaces) {
      uint32_t n = static_cast<uint32_t>(list[0].IntValue());
      for (uint32_t i = 0; i < n; ++i) list[i + 1].ReleaseRef();
      // With the field null again, SetInterfaces accepts a new list.
      rare_->interfaces = nullptr;
      GcFree(gc, list);
    }
    if (AccessorTable* table = rare_->accessors) {
      rare_->accessors = nullptr;
      GcFree(gc, table);
    }
  }
  handlerMask_ = 0;
}

// Covers the whole capacity and lets Next skip free slots: with 4 slots, 0 to 3 stopping at 4, or
// in reverse 3 to 0 stopping at -1. The array pointer is kept, so nothing may be appended during
// the walk, as growth frees the old array.
void PropIterator::Init(const ScriptObject* object, bool reverse) {
  entries = object->entries_;
  if (reverse) {
    position = static_cast<int64_t>(object->capacity_) - 1;
    end = -1;
    step = -1;
  } else {
    position = 0;
    end = object->capacity_;
    step = 1;
  }
}

PropEntry* PropIterator::Next() {
  while (position != end) {
    PropEntry* entry = &entries[position];
    // Advanced before returning, so the caller may clear the returned entry and go on.
    position += step;
    if (!entry->IsFree()) return entry;
  }
  return nullptr;
}

}  // namespace vxm
