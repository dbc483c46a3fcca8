// Array elements (properties named by the decimal text of their index) and
// the length property of arrays and array-like objects.
#include <algorithm>
#include <cstdint>

#include "core/script/accessors.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_index.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/base/float_to_int.h"

namespace vxm {
namespace {

// Maintains the numbered properties of a script object together with its length: reading,
// appending, popping, moving and shifting elements. An element is an ordinary property entry, so
// the methods turn an index into a name with InternIndex and then use the object's general lookup,
// put and delete. SetLength also removes the elements cut off when an array shrinks, and
// ShiftElements relies on that for the tail. Deletes, puts and watchers may move the entry table,
// so an entry pointer must be looked up again after them.
int32_t ClampToInt32(int64_t n) {
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The index of an element name: the canonical decimal text of a non-negative
// integer ("0", "17"; not "007" or " 7"), else -1.
int64_t ElementIndexOf(ScriptString* s) {
  // The recorded integer is not proof of an element name: AddName also records one for texts with
  // leading whitespace or a sign, which the character checks below reject.
  if (s == nullptr || !s->hasIntValue() || s->intValue() < 0) return -1;
  const uint16_t* units = s->Chars();
  if (units == nullptr || units[0] < '0' || units[0] > '9') return -1;
  if (units[0] == '0' && s->length() != 1) return -1;
  for (uint32_t i = 0; i < s->length(); ++i) {
    if (units[i] < '0' || units[i] > '9') return -1;
  }
  return s->intValue();
}

// Ranges wider than this compared with the property count are walked through
// the existing entries instead of index by index.
bool IsSparseRange(int64_t width, uint32_t count) {
  // With 10 properties the limit is 84: a range of 84 is walked by index, one of 85 through the
  // entries. The constant keeps short ranges on the plain loop even for an empty object.
  return width > int64_t{count} * 2 + 64;
}

// The existing element indices in [low, high), ascending, in a MemAlloc array.
int32_t* CollectElementIndices(const ScriptObject* object, int64_t low, int64_t high,
                               uint32_t* n) {
  *n = 0;
  // The extra slot keeps the request above zero bytes for an object without properties.
  auto* indices = static_cast<int32_t*>(MemAlloc((size_t{object->count()} + 1) * sizeof(int32_t)));
  if (indices == nullptr) return nullptr;
  for (uint32_t i = 0; i < object->count(); ++i) {
    int64_t k = ElementIndexOf(object->entries()[i].NameString());
    if (k >= low && k < high) indices[(*n)++] = static_cast<int32_t>(k);
  }
  // Entries come in table order. ShiftElements needs ascending indices both for its move direction
  // and for its binary search.
  std::sort(indices, indices + *n);
  return indices;
}

}  // namespace

// A missing length reads as 0. The result is not clamped, so it can be negative.
int32_t ScriptObject::GetLength(ScriptRuntime& rt) {
  PropEntry* entry = FindSlotForVersion(rt, rt.lengthName());
  if (entry == nullptr) return 0;
  ScriptValue v = entry->value.LookThrough();
  return v.IsInt() ? v.IntValue() : rt.ValueToInt32(v);
}

// An index at or past the length is refused even when a property of that name exists, and *out is
// left untouched on failure.
bool ScriptObject::GetElement(ScriptRuntime& rt, int32_t index, ScriptValue* out) {
  if (index < 0 || index >= GetLength(rt)) return false;
  PropEntry* entry = FindSlotForVersion(rt, rt.InternIndex(index));
  if (entry == nullptr) return false;
  *out = entry->value.LookThrough();
  return true;
}

// Shrinking an array from 5 to 2 deletes elements 2, 3 and 4 before the new length is stored. On
// other objects just the length value changes.
void ScriptObject::SetLength(ScriptRuntime& rt, int32_t n, bool create) {
  ScriptValue nValue;
  nValue.SetInt(rt, n);
  PropEntry* entry = FindSlotForVersion(rt, rt.lengthName());
  if (entry == nullptr) {
    if (!create) return;
    entry = PutProperty(rt, rt.lengthName(), nValue, kAttrDontEnum | kAttrDontDelete);
    if (entry == nullptr) return;
  }
  ScriptValue oldValue = entry->value.LookThrough();
  int32_t old = 0;
  if (oldValue.IsInt()) {
    old = oldValue.IntValue();
  } else if (oldValue.IsDouble()) {
    double d = oldValue.DoubleValue();
    // NaN differs from itself, so a NaN length counts as 0.
    old = d != d ? 0 : TruncateInt32(d);
  }
  // Only a watcher or a delete may move the entries: without either, the
  // entry found is still the length's.
  bool moved = false;
  // This runs before the equality test, so the watcher is called even when the length stays the
  // same. It gets a copy, and nValue is what gets stored below.
  if (AccessorRecord* record = FindAccessorRecord(rt, rt.lengthName())) {
    ScriptValue watched = nValue;
    CallWatcher(rt, record, entry, &watched, false);
    moved = true;
  }
  if (n == old) return;
  if (classCode_ == kClassArray && n < old) {
    moved = true;
    int64_t low = std::max<int32_t>(n, 0);
    if (IsSparseRange(int64_t{old} - low, count_)) {
      // Only the elements that exist are deleted; a huge length never loops
      // over absent ones.
      uint32_t found = 0;
      int32_t* indices = CollectElementIndices(this, low, old, &found);
      for (uint32_t i = 0; indices != nullptr && i < found; ++i) {
        // The indices were copied out beforehand because a delete may move the entries that a
        // direct walk would be reading.
        DeleteProperty(rt, rt.InternIndex(indices[i]));
      }
      MemFree(indices);
    } else {
      for (int64_t k = low; k < old; ++k) DeleteProperty(rt, rt.InternIndex(static_cast<int32_t>(k)));
    }
  }
  if (moved) entry = FindSlotForVersion(rt, rt.lengthName());
  if (entry != nullptr) entry->value.AssignField(rt.collector(), entries_, nValue);
}

// With length 3 the value goes to name "3", and a non-array then gets length 4. The entry is
// looked up again at the end because SetLength may have moved it.
PropEntry* ScriptObject::AppendElement(ScriptRuntime& rt, ScriptValue value, uint32_t flags) {
  int32_t length = GetLength(rt);
  ScriptValue name = rt.InternIndex(length);
  if (PutProperty(rt, name, value, flags) == nullptr) return nullptr;
  if (classCode_ != kClassArray) SetLength(rt, ClampToInt32(int64_t{length} + 1), true);
  return FindSlotForVersion(rt, name);
}

// The value is read before the delete, which may invalidate the entry. The result tells whether
// the delete succeeded; a non-array keeps its length.
bool ScriptObject::PopElement(ScriptRuntime& rt, ScriptValue* out) {
  if (FindSlotForVersion(rt, rt.lengthName()) == nullptr) return false;
  int32_t length = GetLength(rt);
  if (length == 0) return false;
  int32_t last = ClampToInt32(int64_t{length} - 1);
  ScriptValue name = rt.InternIndex(last);
  if (PropEntry* entry = FindSlotForVersion(rt, name)) *out = entry->value.LookThrough();
  bool deleted = DeleteProperty(rt, name);
  if (classCode_ == kClassArray) SetLength(rt, last, true);
  return deleted;
}

void ScriptObject::SetElementByIndex(ScriptRuntime& rt, int32_t index, ScriptValue value) {
  ScriptValue name = rt.InternIndex(index);
  DeleteProperty(rt, name);
  PutProperty(rt, name, value, 0);
}

// Copies the value and leaves the source entry in place, so the caller has to overwrite or delete
// it. A missing source stores undefined at the destination.
void ScriptObject::MoveElement(ScriptRuntime& rt, int32_t from, int32_t to) {
  ScriptValue fromName = rt.InternIndex(from);
  ScriptValue toName = rt.InternIndex(to);
  if (!fromName.IsName() || !toName.IsName()) return;
  PropEntry* source = FindSlotCached(fromName);
  ScriptValue value = source != nullptr ? source->value.LookThrough() : ScriptValue::Undefined();
  // With an index and a free slot, an existing deletable target is replaced by appending a new
  // entry and clearing the old one, instead of a full delete and put.
  if (index_ != nullptr && count_ < capacity_ && GetDisplayObject() == nullptr) {
    uint32_t number = 0;
    if (index_->Find(entries_, toName.String(), &number, true) &&
        !entries_[number].HasDontDelete()) {
      RemoveAccessors(rt, toName);
      if (count_ >= capacity_) {  // removing accessors never appends, but stay safe
        PutProperty(rt, toName, value, 0);
        return;
      }
      GarbageCollector* gc = rt.collector();
      uint32_t fresh = count_++;
      // The slot counts as used from here on, so it holds a defined value before its name and real
      // value are stored.
      entries_[fresh].value.SetUndefined();
      entries_[fresh].SetName(gc, entries_, toName.String());
      StoreEntryValue(rt, &entries_[fresh], value);
      index_->Insert(entries_, fresh, true);
      entries_[number].Clear(gc);
      return;
    }
    PutProperty(rt, toName, value, 0);
    return;
  }
  DeleteProperty(rt, toName);
  PutProperty(rt, toName, value, 0);
}

void ScriptObject::ShiftElements(ScriptRuntime& rt, int32_t n) {
  if (!rt.CanReach(this, 1)) return;
  if (FindSlotForVersion(rt, rt.lengthName()) == nullptr || n == 0) return;
  int32_t length = GetLength(rt);
  if (length == 0) return;
  bool isArray = classCode_ == kClassArray;
  if (IsSparseRange(length, count_)) {
    // Sparse: move the elements that exist; holes stay holes.
    uint32_t found = 0;
    int32_t* indices = CollectElementIndices(this, 0, length, &found);
    if (indices == nullptr) return;
    if (n < 0) {
      // Moving down must run in ascending order: with n = -2, element 3 may overwrite 1 only after
      // 1 has been handled.
      for (uint32_t i = 0; i < found; ++i) {
        if (indices[i] >= -int64_t{n}) MoveElement(rt, indices[i], indices[i] + n);
      }
    } else {
      // Moving up runs in descending order for the same reason. The unsigned counter is tested
      // before it is decremented, so the loop stops after 0.
      for (uint32_t i = found; i-- > 0;) {
        MoveElement(rt, indices[i], ClampToInt32(int64_t{indices[i]} + n));
      }
    }
    // Sources that no move wrote to are deleted.
    for (uint32_t i = 0; i < found; ++i) {
      int64_t k = indices[i];
      int64_t source = k - n;  // the element that moved to k, if any
      // With indices 100 and 102 and n = 2, 102 was written from 100 and stays, while 100 has no
      // source at 98 and is deleted.
      bool written = std::binary_search(indices, indices + found, static_cast<int32_t>(
                                            std::clamp<int64_t>(source, INT32_MIN, INT32_MAX))) &&
                     source >= 0 && source < length && (n > 0 || source >= -int64_t{n});
      if (!written) DeleteProperty(rt, rt.InternIndex(static_cast<int32_t>(k)));
    }
    MemFree(indices);
  } else if (n < 0) {
    for (int64_t k = -int64_t{n}; k < length; ++k) {
      MoveElement(rt, static_cast<int32_t>(k), static_cast<int32_t>(k + n));
    }
  } else {
    for (int64_t k = int64_t{length} - 1; k >= 0; --k) {
      MoveElement(rt, static_cast<int32_t>(k), ClampToInt32(k + n));
    }
  }
  if (n > 0) {
    // Moves leave the old values in the first n places, so these are replaced by undefined. The
    // loop gives up at the first failed put.
    for (int32_t k = 0; k < n; ++k) {
      ScriptValue name = rt.InternIndex(k);
      DeleteProperty(rt, name);
      if (PutProperty(rt, name, ScriptValue::Undefined(), 0) == nullptr) break;
    }
  }
  if (isArray) {
    // For length 5 and n = -2 the length becomes 3, and SetLength deletes the leftover copies at 3
    // and 4. Shifting out more than the length gives 0.
    SetLength(rt, n < 0 ? ClampToInt32(std::max<int64_t>(int64_t{length} + n, 0))
                        : ClampToInt32(int64_t{length} + n),
              true);
  }
}

}  // namespace vxm
