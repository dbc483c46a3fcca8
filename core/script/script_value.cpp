/*
 * Creates, converts and stores the tagged words that carry script values. Set methods fill a fresh
 * word and release nothing, Assign methods release the old value, and Store methods and
 * AssignField also tell the collector about a word placed inside a heap object. Only words tagged
 * as objects carry a counted reference; strings, boxed doubles, clip references and cells are left
 * to the collector. Replacing an object follows one order throughout: take the new reference, drop
 * the old one, write the word. Named cells wrap a value with a name, and stores look through them
 * so that a cell never ends up inside another.
 */
#include "core/script/script_value.h"

#include <cstring>

#include "core/script/script_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/base/float_to_int.h"
#include "core/memory/mem_alloc.h"
#include "core/script/object_ref.h"

namespace vxm {

ScriptValue BoxNumber(GarbageCollector* gc, double d) {
  // An 8-byte cell, not zeroed, not traced; a heap that cannot supply one
  // leaves the value undefined.
  auto* cell = static_cast<double*>(gc->Alloc(sizeof(double), 0));
  if (cell == nullptr) return ScriptValue::Undefined();
  *cell = d;
  return ScriptValue::Tagged(cell, kTagDouble);
}

ScriptValue NumberValueOfSlow(GarbageCollector* gc, double d) {
  // Round half to even into 32 bits, keep 29 of them, and compare with d:
  // every 29-bit integer (and -0) becomes an integer word.
  int32_t n = NearestInt32(d);
  // Shifting up and back keeps the low 29 bits with their sign. 268435456 comes back as
  // -268435456, differs from d and is boxed; 0.5 rounds to 0 and is boxed too. NaN equals nothing,
  // so it always goes to a box.
  int32_t truncated = static_cast<int32_t>(static_cast<uint32_t>(n) << 3) >> 3;
  if (static_cast<double>(truncated) == d) return ScriptValue::InlineInt(truncated);
  return BoxNumber(gc, d);
}

// The interned empty name does not count, so a true result promises at least one unit.
bool ScriptValue::IsNameString() const {
  return TypeCode() == kTypeName && String()->length() != 0;
}

const uint16_t* ScriptValue::StringChars() const {
  return IsStringOrName() ? String()->Chars() : nullptr;
}

namespace {
char* NewEmptyText() {
  char* text = static_cast<char*>(MemAlloc(1));
  if (text != nullptr) text[0] = 0;
  return text;
}
}  // namespace

// A value that is no string gives an allocated empty text, while an empty string gives null
// through ToNarrowCopy. Callers have to accept both as empty.
char* ScriptValue::GetStringCopy(ScriptRuntime&) const {
  if (!IsStringOrName() || String() == nullptr) return NewEmptyText();
  return String()->ToNarrowCopy();
}

char* ScriptValue::GetUtf8Copy(ScriptRuntime&) const {
  if (!IsStringOrName() || String() == nullptr) return NewEmptyText();
  return String()->ToUtf8Copy();
}

void* ScriptValue::GetDisplayObject() const {
  return IsObject() ? Object()->GetDisplayObject() : nullptr;
}

void* ScriptValue::GetDisplayObject(ScriptRuntime& rt) const {
  // A clip reference holds an ObjectRef and not the object, so the clip is looked up anew at each
  // call, and the lookup can come back empty.
  if (ObjectRef* ref = ClipRef()) {
    ScriptObject* object = ref->Resolve(rt, false);
    return object != nullptr ? object->GetDisplayObject() : nullptr;
  }
  return GetDisplayObject();
}

ScriptValue ScriptValue::GetCellName() const {
  return IsCell() ? Cell()->name : Undefined();
}

bool ScriptValue::IsSameObject(ScriptValue a, ScriptValue b, bool strict) {
  a = a.LookThrough();
  b = b.LookThrough();
  // One word means the same object, string, small integer or special value. Two boxed doubles
  // match only if they share a cell, even when their numbers are equal.
  if (a.word == b.word) return true;
  if (strict) return false;
  uintptr_t ta = a.Tag();
  uintptr_t tb = b.Tag();
  if ((ta != kTagString && ta != kTagName) || (tb != kTagString && tb != kTagName)) return false;
  // Names that differ only in case share a twin, so "Foo" and "foo" match here. A string that was
  // never given a twin matches nothing but itself.
  ScriptString* twin = a.String()->twin();
  return twin != nullptr && twin == b.String()->twin();
}

void ScriptValue::SetNumber(ScriptRuntime& rt, double d) { *this = NumberValueOf(rt.collector(), d); }

void ScriptValue::SetInt(ScriptRuntime& rt, int32_t n) {
  // 268435455 still fits in the word; 268435456 needs a box.
  if (FitsInline(n)) {
    *this = InlineInt(n);
  } else {
    *this = BoxNumber(rt.collector(), static_cast<double>(n));
  }
}

void ScriptValue::SetStringCopy(ScriptRuntime& rt, const char* text, int version) {
  ScriptString* s = NewStringFromNarrow(rt, text, version);
  // Running out of memory leaves an empty string, so the word is a valid string value in any case.
  if (s == nullptr) s = rt.emptyString();
  SetString(s);
}

void ScriptValue::SetStringForVersion(ScriptRuntime& rt, const char* text, int version) {
  // Below version 6 null text leaves the word untouched, so it must already hold a value. From 6
  // on null becomes the empty string.
  if (text == nullptr && version < 6) return;
  SetStringCopy(rt, text, version);
}

void ScriptValue::AssignStringForVersion(ScriptRuntime& rt, const char* text, int version) {
  // This test has to come before the release: when nothing is stored, the old value must keep its
  // reference.
  if (text == nullptr && version < 6) return;
  Release();
  SetStringCopy(rt, text, version);
}

// Takes no counted reference. Callers that keep the word in a slot call AddRef afterwards, which
// acts only if the outcome is a plain object and not undefined or a clip reference.
void ScriptValue::SetObject(ScriptRuntime& rt, ScriptObject* object) {
  // An object of the running context is reachable without asking.
  if (object == nullptr ||
      (!(rt.runningIsCurrent() && object->securityContext() == rt.currentContext) && !rt.CanReach(object, 0))) {
    word = kUndefinedWord;
    return;
  }
  if (object->GetDisplayObject() != nullptr) {
    SetClipRef(rt, object);
    return;
  }
  *this = Tagged(object, kTagObject);
}

void ScriptValue::SetClipRef(ScriptRuntime& rt, ScriptObject* clipObject) {
  ObjectRef* ref = clipObject != nullptr ? clipObject->GetObjectRef(rt) : nullptr;
  *this = ref != nullptr ? Tagged(ref, kTagClipRef) : Undefined();
}

bool ScriptValue::SetNewObject(ScriptRuntime& rt) {
  ScriptObject* object = NewScriptObject(rt, 4);
  SetObject(rt, object);
  return object != nullptr;
}

bool ScriptValue::SetNewArray(ScriptRuntime& rt) {
  ScriptObject* object = NewScriptObject(rt, 4);
  // The class code is set while the object is still at hand, as SetObject may store something
  // other than a direct pointer to it.
  if (object != nullptr) object->setClassCode(kClassArray);
  // A null object is passed on as well, so the word becomes undefined when the allocation failed.
  SetObject(rt, object);
  return object != nullptr;
}

void ScriptValue::AssignObject(ScriptRuntime& rt, ScriptObject* object) {
  ScriptValue v;
  v.SetObject(rt, object);
  // The new reference is taken before the old one is dropped. If the slot already holds this
  // object, its count would otherwise fall first and could reach zero while it is still needed.
  v.AddRef();
  Release();
  *this = v;
}

bool ScriptValue::AssignNewObject(ScriptRuntime& rt) {
  // The object is built in a local word, so the slot keeps its old value until the new one is
  // complete. After a failure the slot is undefined and the result false.
  ScriptValue v;
  bool made = v.SetNewObject(rt);
  v.AddRef();
  Release();
  *this = v;
  return made;
}

bool ScriptValue::AssignNewArray(ScriptRuntime& rt) {
  ScriptValue v;
  bool made = v.SetNewArray(rt);
  v.AddRef();
  Release();
  *this = v;
  return made;
}

// A cell in the source is read through, so the slot receives the plain value. A cell already in
// the slot is replaced, unlike with SetCellValue, which keeps the cell and changes its content.
void ScriptValue::AssignField(GarbageCollector* gc, const void* container, ScriptValue source) {
  ScriptValue v = source.LookThrough();
  // Integers and specials point at nothing the collector follows.
  if (v.Tag() != kTagInt && v.Tag() != kTagSpecial) GcBarrier(gc, container, v.word);
  Assign(v);
}

void ScriptValue::StoreNumber(ScriptRuntime& rt, const void* container, double d) {
  // Boxing may allocate, and it is finished before the slot is touched.
  ScriptValue v = NumberValueOf(rt.collector(), d);
  GcBarrier(rt.collector(), container, v.word);
  Release();
  *this = v;
}

// Strings are not counted, so only the old value needs a release and the new one no AddRef.
void ScriptValue::StoreString(GarbageCollector* gc, const void* container, ScriptString* s) {
  ScriptValue v = Tagged(s, kTagString);
  GcBarrier(gc, container, v.word);
  Release();
  *this = v;
}

void ScriptValue::StoreObject(ScriptRuntime& rt, const void* container, ScriptObject* object) {
  ScriptValue v;
  v.SetObject(rt, object);
  // The barrier gets the word that SetObject settled on, which can be a clip reference or
  // undefined instead of the object passed in.
  GcBarrier(rt.collector(), container, v.word);
  v.AddRef();
  Release();
  *this = v;
}

void ScriptValue::StoreStringCopyText(ScriptRuntime& rt, const void* container, const char* text,
                                      int version) {
  ScriptString* s = NewStringFromNarrow(rt, text, version);
  StoreString(rt.collector(), container, s != nullptr ? s : rt.emptyString());
}

void ScriptValue::StoreStringForVersion(ScriptRuntime& rt, const void* container,
                                        const char* text, int version) {
  if (text == nullptr && version < 6) return;
  StoreStringCopyText(rt, container, text, version);
}

// Reached only when this word itself carries the object tag. Releasing a word that holds a cell
// therefore does nothing, and the value inside keeps the reference the cell took.
void ScriptValue::ReleaseObjectRef() const {
  static_cast<RcObject*>(static_cast<GcObject*>(Object()))->Release();
}

void ScriptValue::AddObjectRef() const {
  static_cast<RcObject*>(static_cast<GcObject*>(Object()))->AddRef();
}

namespace {

// A new cell holding value (which gains a reference for the cell) and name.
NamedCell* NewCell(GarbageCollector* gc, ScriptValue name, ScriptValue value) {
  auto* cell = static_cast<NamedCell*>(gc->Alloc(sizeof(NamedCell), kGcZero | kGcTraced));
  if (cell == nullptr) return nullptr;
  // Zeroed memory would read as two integers 0, so both words are made undefined before the real
  // contents go in.
  cell->name.SetUndefined();
  cell->value.SetUndefined();
  GcBarrier(gc, cell, value.word);
  value.AddRef();
  cell->value = value;
  GcBarrier(gc, cell, name.word);
  // No reference is taken for the name, since names are not counted.
  cell->name = name;
  return cell;
}

}  // namespace

// With an interned name the value moves into a new cell; with any other name a cell in this slot
// is unwrapped again. If no cell can be allocated, the slot keeps its plain value.
void ScriptValue::AttachName(ScriptRuntime& rt, ScriptValue name) {
  if (name.TypeCode() == kTypeName) {
    // Both words are looked through first, so naming a value that already sits in a cell makes a
    // new cell around the bare value.
    NamedCell* cell = NewCell(rt.collector(), name.LookThrough(), LookThrough());
    if (cell == nullptr) return;
    Release();  // the cell holds the value now
    *this = Tagged(cell, kTagCell);
  } else if (IsCell()) {
    ScriptValue v = LookThrough();
    // The old cell keeps its own reference, and other slots may still point to it, so this slot
    // takes one for itself.
    v.AddRef();
    *this = v;
  }
}

// The counterpart of AttachName for a slot inside a heap object: the same two cases, with the
// barrier told of the new word before it is written.
void ScriptValue::StoreNamed(ScriptRuntime& rt, const void* container, ScriptValue name) {
  GarbageCollector* gc = rt.collector();
  if (name.TypeCode() == kTypeName) {
    NamedCell* cell = NewCell(gc, name.LookThrough(), LookThrough());
    if (cell == nullptr) return;
    ScriptValue v = Tagged(cell, kTagCell);
    GcBarrier(gc, container, v.word);
    Release();
    *this = v;
  } else if (IsCell()) {
    ScriptValue v = LookThrough();
    GcBarrier(gc, container, v.word);
    v.AddRef();
    *this = v;
  }
}

// Changes the value in place, so each slot that holds this cell sees it at once and the name stays
// attached.
void ScriptValue::SetCellValue(GarbageCollector* gc, NamedCell* cell, ScriptValue value) {
  ScriptValue v = value.LookThrough();
  GcBarrier(gc, cell, v.word);
  // The same order as in the assigning stores, so writing back the object the cell already holds
  // does not let its count drop in between.
  v.AddRef();
  cell->value.ReleaseRef();
  cell->value = v;
}

}  // namespace vxm
