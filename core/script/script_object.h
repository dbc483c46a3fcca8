// ScriptObject: the object of the script world (objects, arrays, functions,
// prototypes, activations). Properties live in an inline entries array in
// insertion order, with a hash index once the object grows and a one-entry
// cache; seldom-used fields live in a shared copy-on-write record.
#pragma once

#include <cstdint>

#include "core/script/prop_entry.h"
#include "core/script/rare_fields.h"
#include "core/script/script_heap.h"
#include "core/script/script_runtime.h"
#include "core/script/script_value.h"

namespace vxm {

class AccessorTable;
class PropIndex;
class ScriptRuntime;
class ScriptString;
struct AccessorRecord;
struct SecurityContext;

// Built-in class codes of script objects (0 for plain objects).
enum ClassCode : uint8_t {
  kClassObject = 0,
  kClassTextField = 2,
  kClassButton = 3,
  kClassNumber = 4,
  kClassBoolean = 5,
  kClassString = 6,
  kClassArray = 7,
  kClassDate = 8,
  kClassSound = 9,
  kClassXmlNode = 10,
  kClassXmlDocument = 10,  // an XML object
  kClassXmlNodeAlt = 11,   // an XMLNode object
  kClassCamera = 12,
  kClassMicrophone = 13,
  kClassNetConnection = 15,
  kClassNetStream = 16,
  kClassVideo = 17,
  kClassTextFormat = 18,
  kClassSharedObject = 19,
  kClassSharedObjectData = 20,
  kClassPrintJob = 21,
  kClassMovieClipLoader = 22,
  kClassStyleSheet = 23,
  kClassRemotingResponse = 24,
  kClassXml = 25,
  kClassLoadVars = 25,
  kClassTextSnapshot = 26,
  kClassBitmapData = 27,
  kClassFirstFilter = 28,
  kClassLastFilter = 36,
  kClassColorTransform = 37,
  kClassTransform = 38,
};

// Object flag bits.
enum ObjectFlag : uint8_t {
  kObjectHasAccessors = 1,
  kObjectNativeAccessorsInstalled = 2,
  kObjectResolveIsObject = 4,
  // Set once an entry named __proto__ or __resolve (in any case) was added:
  // objects without them answer those two lookups at once.
  kObjectMayHaveProto = 8,
  kObjectMayHaveResolve = 16,
  // A call's activation (kept member answers never take its entries).
  kObjectActivation = 32,
  // A kept name answer (or a chain's kept first clip) passed this object,
  // or a kept member answer holds one of its entries.
  kObjectInKeptAnswer = 64,
  // An activation whose `arguments` accessor is the runtime's shared record:
  // it has no accessor table of its own until its accessors change.
  kObjectSharedArguments = 128,
};

// Walks along prototype chains stop after this many steps (and set the abort flag).
constexpr int kMaxPrototypeSteps = 256;
// A property count beyond which puts fail like an allocation failure.
constexpr uint32_t kMaxProperties = 1u << 24;

class ScriptObject : public RcObject {
 public:
  ScriptObject() = default;
  ~ScriptObject() override;

  // Allocates the entries (and an index for capacity 8 or more); false on failure.
  bool InitStorage(GarbageCollector* gc, uint32_t capacity);

  virtual bool IsFunction() const { return rare_->dispatcher != nullptr; }
  // The clip that the object stands for; null for plain objects.
  virtual void* GetDisplayObject() const { return nullptr; }

  // Storage.
  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  PropEntry* entries() const { return entries_; }
  PropIndex* index() const { return index_; }
  uint8_t classCode() const { return classCode_; }
  void setClassCode(uint8_t code) { classCode_ = code; }
  uint8_t flags() const { return flags_; }
  void SetFlag(uint8_t bit) { flags_ |= bit; }
  void ClearFlag(uint8_t bit) { flags_ = static_cast<uint8_t>(flags_ & ~bit); }
  // Whether a change of the object's entries, links or contexts, or its
  // death, may alter where a name is found (and so moves the name-lookup
  // epoch): once a kept answer passed the object or keeps one of its
  // entries. No kept answer can stand on an object none of them names (a
  // new object's first members, an activation's locals).
  bool MovesNameLookups() const { return (flags_ & kObjectInKeptAnswer) != 0; }
  uint32_t handlerMask() const { return handlerMask_; }
  ScriptObject* prototypeCache() const { return protoCache_; }
  bool Owns(const PropEntry* entry) const {
    return entry >= entries_ && entry < entries_ + capacity_;
  }
  // Appends an entry for name (compacting or growing first when full); null
  // on failure. The entries array may move: holders of entries re-find them.
  PropEntry* AppendEntry(ScriptRuntime& rt, ScriptString* name, uint32_t attributes);
  // Empties the object; count and capacity stay (the entries become holes).
  void ClearProperties();
  // Empties an object of four entries (no index) that no kept name answer
  // names, for use as a new one: its values let go, its names and attribute
  // records dropped, no entry in use, its flags keep. Nothing is announced:
  // no answer can stand on its entries.
  void EmptyForReuse(uint8_t keep);

  // Replaces a counted object pointer held in the collected object container:
  // the old object loses its reference, the new one is stored and counted.
  static void ReleaseRefSlot(const void* container, ScriptObject** slot, ScriptObject* object);

  // The object's ObjectRef and DisplayRef, made on first use; null when
  // memory runs out.
  ObjectRef* GetObjectRef(ScriptRuntime& rt);
  DisplayRef* GetDisplayRef(ScriptRuntime& rt);

  // Security contexts.
  bool HasSecurityContext() const { return security_ != nullptr; }
  // The effective context when set, else the context the object was made in.
  SecurityContext* GetSecurityOwner() const { return effective_ != nullptr ? effective_ : security_; }
  SecurityContext* securityContext() const { return security_; }
  SecurityContext* effectiveContext() const { return effective_; }
  void SetSecurityContext(SecurityContext* context);
  // Both contexts of a new object (which no kept answer can have passed).
  void InitContexts(SecurityContext* security, SecurityContext* effective);
  void SetEffectiveContext(SecurityContext* context);

  // Super link.
  ScriptValue superLink() const { return superLink_; }
  void SetSuperLink(ScriptValue objectValue);
  ScriptObject* GetSuperLinkObject() const;
  bool HasSuperLink() const { return superLink_.word != kUndefinedWord && GetSuperLinkObject() != nullptr; }

  // Lookup (null when absent or refused). An object without entries answers
  // at once.
  PropEntry* FindSlot(ScriptRuntime& rt, ScriptValue name, bool caseSensitive) {
    return count_ == 0 ? nullptr : FindEntry(rt, name, caseSensitive);
  }
  PropEntry* FindSlotForVersion(ScriptRuntime& rt, ScriptValue name) {
    return count_ == 0 ? nullptr : FindEntry(rt, name, rt.caseSensitive());
  }
  PropEntry* FindSlotCached(ScriptValue name) {
    if (cache_ != nullptr && cache_->nameWord == (name.word & ~uintptr_t{7}) && name.Tag() == kTagName) {
      return cache_;  // a plain name word: no attribute bits, no record
    }
    return count_ == 0 ? nullptr : FindEntryCached(name);
  }
  PropEntry* FindResolveSlot(ScriptRuntime& rt) {
    if ((flags_ & kObjectMayHaveResolve) == 0) return nullptr;
    return FindEntry(rt, rt.resolveName(), rt.caseSensitive());
  }
  PropEntry* GetPropertyByName(ScriptRuntime& rt, const char* name);
  PropEntry* GetPropertyByNameNoCase(ScriptRuntime& rt, const char* name);
  ScriptObject* GetPrototype(ScriptRuntime& rt) {
    return (flags_ & kObjectMayHaveProto) == 0 ? nullptr : FindPrototype(rt);
  }

  // Writing and deleting.
  PropEntry* PutProperty(ScriptRuntime& rt, ScriptValue name, ScriptValue value, uint32_t flags);
  bool PutByName(ScriptRuntime& rt, const char* name, ScriptValue value, uint32_t flags);
  bool PutNumberByName(ScriptRuntime& rt, const char* name, double d);
  bool PutBoolByName(ScriptRuntime& rt, const char* name, bool b);
  bool PutStringByName(ScriptRuntime& rt, const char* name, const char* text);
  bool PutStringValue(ScriptRuntime& rt, ScriptValue name, const char* text);
  bool SetProto(ScriptRuntime& rt, ScriptValue prototype, uint32_t flags);
  bool DeleteProperty(ScriptRuntime& rt, ScriptValue name);
  void StoreEntryValue(ScriptRuntime& rt, PropEntry* entry, ScriptValue value);
  uint32_t GetHandlerMask(ScriptRuntime& rt);
  uint32_t GetInheritedHandlerMask(ScriptRuntime& rt);
  void UpdateHandlerMask(ScriptRuntime& rt);

  // Array elements and length.
  int32_t GetLength(ScriptRuntime& rt);
  bool GetElement(ScriptRuntime& rt, int32_t index, ScriptValue* out);
  void SetLength(ScriptRuntime& rt, int32_t n, bool create);
  PropEntry* AppendElement(ScriptRuntime& rt, ScriptValue value, uint32_t flags);
  bool PopElement(ScriptRuntime& rt, ScriptValue* out);
  void SetElementByIndex(ScriptRuntime& rt, int32_t index, ScriptValue value);
  void MoveElement(ScriptRuntime& rt, int32_t from, int32_t to);
  void ShiftElements(ScriptRuntime& rt, int32_t n);

  // Rare fields (copy on write).
  const ObjectRareFields& rare() const { return *rare_; }
  bool HasPrivateRareFields() const { return rare_ != ObjectRareFields::Default(); }
  void SetSerial(int32_t serial);
  void SetSoundRef(void* sound);
  void SetAccessorTable(AccessorTable* table);
  void SetVariableName(ScriptValue name);
  void SetSelfRef(ObjectRef* ref);
  void SetDisplayRef(DisplayRef* ref);
  void SetClassName(const char* name);
  void SetNativeDispatcher(NativeDispatcher dispatcher);
  void SetFinalizer(ObjectFinalizer finalizer);
  void SetNativeData(uintptr_t data);
  uintptr_t* GetDirtyList();
  void SetInterfaces(const ScriptValue* values, uint32_t n);
  ScriptObject* GetInterface(uint32_t i) const;
  uint32_t GetInterfaceCount() const;

  // Accessors and watchers.
  bool AddGetterSetter(ScriptRuntime& rt, ScriptValue name, ScriptValue getter,
                       ScriptValue setter, uint32_t attributes);
  bool AddNativeAccessor(ScriptRuntime& rt, ScriptValue name, NativeDispatcher dispatcher,
                         uintptr_t getterIndex, uintptr_t setterIndex, uint32_t attributes);
  bool Watch(ScriptRuntime& rt, ScriptValue name, ScriptValue callback, ScriptValue data,
             bool caseSensitive);
  bool Unwatch(ScriptRuntime& rt, ScriptValue name);
  void RemoveAccessors(ScriptRuntime& rt, ScriptValue name);
  AccessorRecord* FindAccessorRecord(ScriptRuntime& rt, ScriptValue name);
  // Marks the own `arguments` entry as an accessor whose record is the
  // runtime's shared one (no table, no record of its own); false when the
  // object has accessors already or lacks the entry.
  bool ShareArgumentsAccessor(ScriptRuntime& rt);
  void CallWatcher(ScriptRuntime& rt, AccessorRecord* record, PropEntry* entry,
                   ScriptValue* value, bool created);

 private:
  // Makes the private rare-field record; false on failure.
  bool OwnRareFields();
  PropEntry* ScanEntries(ScriptString* name, bool caseSensitive) const;
  PropEntry* FindEntry(ScriptRuntime& rt, ScriptValue name, bool caseSensitive);
  PropEntry* FindEntryCached(ScriptValue name);
  ScriptObject* FindPrototype(ScriptRuntime& rt);
  void NoteSpecialName(ScriptRuntime& rt, const ScriptString* name);
  bool IndexAllEntries(bool caseSensitive);
  bool MakeRoomForEntry();

  ScriptValue superLink_ = ScriptValue::Undefined();
  ScriptObject* protoCache_ = nullptr;  // counted
  PropEntry* cache_ = nullptr;
  PropIndex* index_ = nullptr;
  PropEntry* entries_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint8_t flags_ = 0;
  uint8_t classCode_ = 0;
  uint32_t handlerMask_ = 0;
  SecurityContext* security_ = nullptr;
  SecurityContext* effective_ = nullptr;
  ObjectRareFields* rare_ = ObjectRareFields::Default();

  friend class ScriptFunction;
  friend struct PropIterator;
};

// A new plain object with the runtime's current security contexts; null on failure.
ScriptObject* NewScriptObject(ScriptRuntime& rt, uint32_t capacity);

// Walks the named entries forward or in reverse.
struct PropIterator {
  int64_t position;
  int64_t end;
  int step;
  PropEntry* entries;

  void Init(const ScriptObject* object, bool reverse);
  PropEntry* Next();
};

// ScriptRuntime::CanReach with its common answers inline: no object, or an
// object of the running context.
inline bool MayReach(ScriptRuntime& rt, const ScriptObject* object, int mode) {
  if (object == nullptr || (rt.runningIsCurrent() && object->securityContext() == rt.currentContext)) return true;
  return rt.CanReach(object, mode);
}

}  // namespace vxm
