/*
 * Gives an object its own record of seldom-used fields the first time a change needs one; until
 * then rare_ points at the shared defaults. The setters first compare with the current value, so
 * writing a default again allocates nothing, then call OwnRareFields and store into the private
 * record. If that record can't be allocated the write is dropped without a report, so a caller
 * that must know reads the field back.
 */
#include "core/script/rare_fields.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/script/name_lookup_epoch.h"
#include "core/script/script_heap.h"
#include "core/script/script_object.h"

namespace vxm {

void ObjectRareFields::Init() {
  serial = -1;
  sound = nullptr;
  accessors = nullptr;
  variableName.SetUndefined();
  objectRef = nullptr;
  displayRef = nullptr;
  className = nullptr;
  dispatcher = nullptr;
  finalizer = nullptr;
  nativeData = 0;
  dirtyList = 0;
  interfaces = nullptr;
}

ObjectRareFields* ObjectRareFields::Default() {
  static ObjectRareFields defaults = [] {
    ObjectRareFields d;
    d.Init();
    return d;
  }();
  return &defaults;
}

bool ScriptObject::OwnRareFields() {
  if (HasPrivateRareFields()) return true;
  GarbageCollector* gc = GcOf(this);
  auto* record = static_cast<ObjectRareFields*>(
      gc->Alloc(sizeof(ObjectRareFields), kGcZero | kGcTraced));
  if (record == nullptr) return false;
  // Zeroed memory is not the default state, since serial must be -1. The record is filled before
  // rare_ points at it.
  record->Init();
  GcStoreWord(gc, this, &rare_, record);
  return true;
}

void ScriptObject::SetSerial(int32_t serial) {
  // rare_ is read again after OwnRareFields, which may have replaced the shared record with a
  // private one.
  if (rare_->serial == serial || !OwnRareFields()) return;
  rare_->serial = serial;
}

void ScriptObject::SetSoundRef(void* sound) {
  if (classCode_ != kClassSound || rare_->sound == sound || !OwnRareFields()) return;
  rare_->sound = sound;
}

void ScriptObject::SetAccessorTable(AccessorTable* table) {
  if (rare_->accessors == table || !OwnRareFields()) return;
  GcStoreWord(GcOf(this), rare_, &rare_->accessors, table);
}

void ScriptObject::SetVariableName(ScriptValue name) {
  if (rare_->variableName.word == name.word || !OwnRareFields()) return;
  if (MovesNameLookups()) BumpNameLookupEpoch();
  GcBarrier(GcOf(this), rare_, name.word);
  rare_->variableName = name;
}

void ScriptObject::SetSelfRef(ObjectRef* ref) {
  if (rare_->objectRef == ref || !OwnRareFields()) return;
  GcStoreWord(GcOf(this), rare_, &rare_->objectRef, ref);
}

void ScriptObject::SetDisplayRef(DisplayRef* ref) {
  if (rare_->displayRef == ref || !OwnRareFields()) return;
  GcStoreWord(GcOf(this), rare_, &rare_->displayRef, ref);
}

void ScriptObject::SetClassName(const char* name) {
  const char* old = rare_->className;
  if (old == name || (old != nullptr && name != nullptr && std::strcmp(old, name) == 0)) return;
  if (!OwnRareFields()) return;
  char* copy = nullptr;
  if (name != nullptr) {
    size_t n = std::strlen(name);
    copy = static_cast<char*>(MemAlloc(n + 1));
    if (copy == nullptr) return;
    std::memcpy(copy, name, n + 1);
  }
  // The old name goes only after the copy exists: a failed allocation keeps it, and name may even
  // point into it.
  if (rare_->className != nullptr) MemFree(rare_->className);
  rare_->className = copy;
}

void ScriptObject::SetNativeDispatcher(NativeDispatcher dispatcher) {
  if (rare_->dispatcher == dispatcher || !OwnRareFields()) return;
  rare_->dispatcher = dispatcher;
}

void ScriptObject::SetFinalizer(ObjectFinalizer finalizer) {
  if (rare_->finalizer == finalizer || !OwnRareFields()) return;
  rare_->finalizer = finalizer;
}

void ScriptObject::SetNativeData(uintptr_t data) {
  if (rare_->nativeData == data || !OwnRareFields()) return;
  GcBarrier(GcOf(this), rare_, data);
  rare_->nativeData = data;
}

uintptr_t* ScriptObject::GetDirtyList() {
  // The caller can write through the returned address, so even a plain read needs a private
  // record; otherwise the write would reach every object that shares the defaults.
  if (!OwnRareFields()) return nullptr;
  return &rare_->dirtyList;
}

void ScriptObject::SetInterfaces(const ScriptValue* values, uint32_t n) {
  // The list is set once: while one exists, later calls do nothing. The upper limit keeps n
  // storable as an inline integer.
  if (rare_->interfaces != nullptr || n == 0 || n > kMaxInlineInt || !OwnRareFields()) return;
  GarbageCollector* gc = GcOf(this);
  auto* list = static_cast<ScriptValue*>(
      GcAllocArray(gc, size_t{n} + 1, sizeof(ScriptValue), kGcZero | kGcTraced));
  if (list == nullptr) return;
  // For three interfaces the array has four slots: list[0] holds 3 and list[1] to list[3] the
  // values.
  list[0] = ScriptValue::InlineInt(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) list[i + 1].InitCopy(values[i]);
  GcStoreWord(gc, rare_, &rare_->interfaces, list);
}

ScriptObject* ScriptObject::GetInterface(uint32_t i) const {
  if (i >= GetInterfaceCount()) return nullptr;
  ScriptValue v = rare_->interfaces[i + 1];
  return v.IsObject() ? v.Object() : nullptr;
}

uint32_t ScriptObject::GetInterfaceCount() const {
  ScriptValue* list = rare_->interfaces;
  return list == nullptr ? 0 : static_cast<uint32_t>(list[0].IntValue());
}

}  // namespace vxm
