// ScriptValue: the one tagged word in which every script-visible value travels.
// The low 3 bits are the tag; pointers to collected objects are 8-aligned.
#pragma once

#include <cstdint>

namespace vxm {

class GarbageCollector;
class RcObject;
class ScriptObject;
class ScriptRuntime;
class ScriptString;
class ObjectRef;

enum ValueTag : uintptr_t {
  kTagInt = 0,
  kTagDouble = 1,
  kTagSpecial = 2,
  kTagClipRef = 3,
  kTagString = 4,
  kTagName = 5,
  kTagObject = 6,
  kTagCell = 7,
};

// What type-dependent code switches on: the tag, the special's subtype, and
// for a named cell the code of the value inside it.
enum ValueType : uint32_t {
  kTypeInt = 0,
  kTypeDouble = 1,
  kTypeUndefined = 2,
  kTypeClipRef = 3,
  kTypeString = 4,
  kTypeName = 5,
  kTypeObject = 6,
  kTypeNull = 10,
  kTypeBool = 18,
};

constexpr uintptr_t kUndefinedWord = 2;
constexpr uintptr_t kNullWord = 10;
constexpr uintptr_t kFalseWord = 18;
constexpr uintptr_t kTrueWord = 50;

// Integers that stay unboxed: a signed 29-bit range, as scripts have always seen.
constexpr int32_t kMinInlineInt = -268435456;
constexpr int32_t kMaxInlineInt = 268435455;

struct NamedCell;

struct ScriptValue {
  uintptr_t word;  // all-zero is the integer 0

  static constexpr ScriptValue FromWord(uintptr_t w) { return ScriptValue{w}; }
  static constexpr ScriptValue Undefined() { return ScriptValue{kUndefinedWord}; }
  static constexpr ScriptValue Null() { return ScriptValue{kNullWord}; }
  static constexpr ScriptValue Bool(bool b) { return ScriptValue{b ? kTrueWord : kFalseWord}; }
  static constexpr bool FitsInline(int64_t n) { return n >= kMinInlineInt && n <= kMaxInlineInt; }
  // An integer of the 29-bit range (callers check FitsInline).
  static constexpr ScriptValue InlineInt(int32_t n) {
    return ScriptValue{static_cast<uintptr_t>(static_cast<intptr_t>(n) * 8)};
  }
  static ScriptValue Tagged(const void* pointer, ValueTag tag) {
    return ScriptValue{reinterpret_cast<uintptr_t>(pointer) | tag};
  }
  // An interned name (tag 5) for a string held in the name table.
  static ScriptValue Name(const ScriptString* s) { return Tagged(s, kTagName); }

  uintptr_t Tag() const { return word & 7; }
  void* GetPointer() const { return reinterpret_cast<void*>(word & ~uintptr_t{7}); }
  bool IsCell() const { return Tag() == kTagCell; }
  NamedCell* Cell() const { return static_cast<NamedCell*>(GetPointer()); }
  // The value itself, or the value inside a named cell.
  inline ScriptValue LookThrough() const;

  inline uint32_t TypeCode() const;
  bool IsUndefined() const { return LookThrough().word == kUndefinedWord; }
  bool IsNull() const { return LookThrough().word == kNullWord; }
  bool IsNumber() const { return TypeCode() <= kTypeDouble; }
  bool IsInt() const { return LookThrough().Tag() == kTagInt; }
  bool IsDouble() const { return LookThrough().Tag() == kTagDouble; }
  bool IsObject() const { return TypeCode() == kTypeObject; }
  bool IsName() const { return TypeCode() == kTypeName; }
  // A string value or an interned name.
  bool IsStringOrName() const {
    uintptr_t t = LookThrough().Tag();
    return t == kTagString || t == kTagName;
  }
  bool IsNameString() const;

  // Payload reads; callers check the type first.
  int32_t IntValue() const {
    return static_cast<int32_t>(static_cast<intptr_t>(LookThrough().word) >> 3);
  }
  double DoubleValue() const { return *static_cast<const double*>(LookThrough().GetPointer()); }
  double NumberValue() const { return IsInt() ? IntValue() : DoubleValue(); }
  bool BoolValue() const { return (LookThrough().word >> 5) != 0; }
  ScriptString* String() const { return static_cast<ScriptString*>(LookThrough().GetPointer()); }
  ScriptObject* Object() const { return reinterpret_cast<ScriptObject*>(LookThrough().GetPointer()); }
  // The flattened units of a string or name value.
  const uint16_t* StringChars() const;
  // New MemAlloc narrow copies (caller frees); see ScriptString::ToNarrowCopy.
  char* GetStringCopy(ScriptRuntime& rt) const;
  char* GetUtf8Copy(ScriptRuntime& rt) const;
  // The ObjectRef of a clip reference (tag 3), else null.
  ObjectRef* ClipRef() const {
    ScriptValue v = LookThrough();
    return v.Tag() == kTagClipRef ? static_cast<ObjectRef*>(v.GetPointer()) : nullptr;
  }
  bool IsClipRef() const { return LookThrough().Tag() == kTagClipRef; }
  // The clip that an object value stands for, else null.
  void* GetDisplayObject() const;
  // The same for objects and clip references (resolved with the access check).
  void* GetDisplayObject(ScriptRuntime& rt) const;
  // The cell's name for a named cell, undefined otherwise.
  ScriptValue GetCellName() const;

  static bool IsSameObject(ScriptValue a, ScriptValue b, bool strict);

  // Initialising stores: the old word is not released.
  void SetUndefined() { word = kUndefinedWord; }
  void SetBool(bool b) { word = b ? kTrueWord : kFalseWord; }
  void SetNumber(ScriptRuntime& rt, double d);
  void SetInt(ScriptRuntime& rt, int32_t n);
  void SetString(ScriptString* s) { *this = Tagged(s, kTagString); }
  void SetStringCopy(ScriptRuntime& rt, const char* text, int version);
  void SetStringForVersion(ScriptRuntime& rt, const char* text, int version);
  // An object the running context may not reach gives undefined; an object
  // that stands for a clip gives a clip reference to its ObjectRef.
  void SetObject(ScriptRuntime& rt, ScriptObject* object);
  // A clip reference to the ObjectRef of a clip's script object (undefined
  // when none can be made).
  void SetClipRef(ScriptRuntime& rt, ScriptObject* clipObject);
  bool SetNewObject(ScriptRuntime& rt);
  bool SetNewArray(ScriptRuntime& rt);
  void InitCopy(ScriptValue source) {
    *this = source.LookThrough();
    AddRef();
  }

  // Assigning stores: the old value is released first.
  void AssignNumber(ScriptRuntime& rt, double d) { Release(); SetNumber(rt, d); }
  void AssignInt(ScriptRuntime& rt, int32_t n) { Release(); SetInt(rt, n); }
  void AssignBool(bool b) { Release(); SetBool(b); }
  void SetNull() { Release(); word = kNullWord; }
  void AssignString(ScriptString* s) { Release(); SetString(s); }
  void AssignStringCopyText(ScriptRuntime& rt, const char* text, int version) {
    Release();
    SetStringCopy(rt, text, version);
  }
  void AssignStringForVersion(ScriptRuntime& rt, const char* text, int version);
  void AssignObject(ScriptRuntime& rt, ScriptObject* object);
  bool AssignNewObject(ScriptRuntime& rt);
  bool AssignNewArray(ScriptRuntime& rt);
  void Assign(ScriptValue source) {
    ScriptValue v = source.LookThrough();
    if (v.word == word) return;
    v.AddRef();
    Release();
    *this = v;
  }
  void Clear() { Release(); word = kUndefinedWord; }

  // Stores into a value word that lies inside the collected object container:
  // the barrier sees the new word before it is written.
  void AssignField(GarbageCollector* gc, const void* container, ScriptValue source);
  void StoreNumber(ScriptRuntime& rt, const void* container, double d);
  void StoreString(GarbageCollector* gc, const void* container, ScriptString* s);
  void StoreObject(ScriptRuntime& rt, const void* container, ScriptObject* object);
  void StoreStringCopyText(ScriptRuntime& rt, const void* container, const char* text,
                           int version);
  void StoreStringForVersion(ScriptRuntime& rt, const void* container, const char* text,
                             int version);

  // Drops one counted reference of the object the value points to.
  void ReleaseRef() const {
    if (Tag() == kTagObject) ReleaseObjectRef();
  }
  // Takes one counted reference of the object the value points to.
  void AddRef() const {
    if (Tag() == kTagObject) AddObjectRef();
  }
  void Release() { ReleaseRef(); }

  // Named cells: tie the value in this slot to a text-field variable name.
  void AttachName(ScriptRuntime& rt, ScriptValue name);
  void StoreNamed(ScriptRuntime& rt, const void* container, ScriptValue name);
  static void SetCellValue(GarbageCollector* gc, NamedCell* cell, ScriptValue value);

 private:
  void ReleaseObjectRef() const;
  void AddObjectRef() const;
};

static_assert(sizeof(ScriptValue) == sizeof(void*));

// Two value words on the collected heap: an interned name and a value.
struct NamedCell {
  ScriptValue name;
  ScriptValue value;
};

inline ScriptValue ScriptValue::LookThrough() const {
  return IsCell() ? Cell()->value : *this;
}

inline uint32_t ScriptValue::TypeCode() const {
  ScriptValue v = LookThrough();
  uintptr_t tag = v.Tag();
  if (tag == kTagSpecial) return static_cast<uint32_t>(v.word & 31);
  return static_cast<uint32_t>(tag);
}

// Boxes a double into a new collected cell (null on failure).
ScriptValue BoxNumber(GarbageCollector* gc, double d);
// The word that storing d gives: an integer when d is a 29-bit integer, else boxed.
ScriptValue NumberValueOfSlow(GarbageCollector* gc, double d);
inline ScriptValue NumberValueOf(GarbageCollector* gc, double d) {
  // In range and integral (-0 included): the integer word at once.
  if (d >= kMinInlineInt && d <= kMaxInlineInt) {
    auto n = static_cast<int32_t>(d);
    if (static_cast<double>(n) == d) return ScriptValue::InlineInt(n);
  }
  return NumberValueOfSlow(gc, d);
}

}  // namespace vxm
