// PropEntry: one property of a script object (value word and name word with
// attribute bits), and the attribute record made when an entry needs more.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class GarbageCollector;
class ScriptString;

// Attribute bits of a property; the same numbering is used for put flags.
enum PropAttr : uint32_t {
  kAttrDontEnum = 0x0001,
  kAttrDontDelete = 0x0002,
  kAttrReadOnly = 0x0004,
  kPutForceWrite = 0x0040,  // put flag only, never stored
  kAttrHiddenBelow6 = 0x0080,
  kAttrHiddenUntilStored = 0x0100,
  kAttrAddProperty = 0x0200,  // also a put flag: skip the search for inherited setters
  kAttrHiddenBelow7 = 0x0400,
  kAttrAccessor = 0x0800,  // the accessor table holds a record for the name
  kAttrHiddenBelow8 = 0x1000,
};

// Attributes beyond the two kept in the name word, and the sync byte of the
// shared-object writer.
struct PropAttrRecord {
  ScriptString* name;
  uint8_t sync;
  uint8_t spare;
  uint16_t flags;  // bits 2-15 of the attribute set
};

struct PropEntry {
  ScriptValue value;
  uintptr_t nameWord;  // name | attribute bits 0-1; bit 2: points to a record

  static constexpr uintptr_t kRecordBit = 4;
  static constexpr uintptr_t kLowAttrMask = 3;

  bool HasRecord() const { return (nameWord & kRecordBit) != 0; }
  PropAttrRecord* Record() const {
    return HasRecord() ? reinterpret_cast<PropAttrRecord*>(nameWord & ~uintptr_t{7}) : nullptr;
  }
  ScriptString* NameString() const {
    if (HasRecord()) return Record()->name;
    return reinterpret_cast<ScriptString*>(nameWord & ~uintptr_t{7});
  }
  bool IsFree() const { return NameString() == nullptr; }
  // The name as a tag-5 value; undefined for a free entry.
  ScriptValue GetName() const {
    ScriptString* s = NameString();
    return s == nullptr ? ScriptValue::Undefined() : ScriptValue::Name(s);
  }
  uint32_t GetAttributes() const {
    uint32_t bits = static_cast<uint32_t>(nameWord & kLowAttrMask);
    if (HasRecord()) bits |= Record()->flags;
    return bits;
  }
  bool HasAttr(uint32_t bits) const { return (GetAttributes() & bits) != 0; }
  bool IsHiddenBelow7() const { return HasAttr(kAttrHiddenBelow7); }
  bool IsHiddenBelow8() const { return HasAttr(kAttrHiddenBelow8); }
  bool HasAccessorRecord() const { return HasAttr(kAttrAccessor); }
  bool HasDontDelete() const { return HasAttr(kAttrDontDelete); }

  // container: the entries array that holds this entry (for the barrier).
  // SetAttributes makes the record when bits beyond the low two are set; false
  // when it cannot be allocated.
  // announce false: the owner is an object whose changes concern no kept
  // name answer (see ScriptObject::MovesNameLookups).
  bool SetAttributes(GarbageCollector* gc, const void* container, uint32_t bits, bool announce = true);
  void ClearAttributes(uint32_t bits) {
    if (HasRecord() || (nameWord & bits & kLowAttrMask) != 0) ClearAttributesSlow(bits);
  }
  void ClearAttributesSlow(uint32_t bits);
  PropAttrRecord* MakeAttrRecord(GarbageCollector* gc, const void* container, bool announce = true);
  uint8_t GetSyncByte() const { return HasRecord() ? Record()->sync : 0; }
  bool SetSyncByte(GarbageCollector* gc, const void* container, uint8_t sync);
  bool SetSyncBit0(GarbageCollector* gc, const void* container) {
    return SetSyncByte(gc, container, GetSyncByte() | 1);
  }
  bool HasSyncBit0() const { return (GetSyncByte() & 1) != 0; }
  bool HasSyncBit1() const { return (GetSyncByte() & 2) != 0; }
  // The name word becomes the plain name pointer (barrier); the raw form is
  // for entries being filled by a reader before anything can see them.
  void SetName(GarbageCollector* gc, const void* container, ScriptString* name, bool announce = true);
  void SetNameRaw(ScriptString* name) { nameWord = reinterpret_cast<uintptr_t>(name); }
  // Releases an object value, stores undefined, frees the record, name word 0.
  void Clear(GarbageCollector* gc);
};

static_assert(sizeof(PropEntry) == 2 * sizeof(void*));

}  // namespace vxm
