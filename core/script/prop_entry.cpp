/*
 * Packs a property's name, its two low attribute bits and the link to an optional attribute record
 * into one tagged word. SetAttributes and SetSyncByte go through MakeAttrRecord, which moves the
 * name into the record the first time an entry needs more room. Changes that could alter a name
 * lookup bump the lookup epoch, and a new pointer passes GcBarrier before the word that holds it
 * is written.
 */
#include "core/script/prop_entry.h"

#include "core/script/name_lookup_epoch.h"
#include "core/script/script_heap.h"

namespace vxm {

PropAttrRecord* PropEntry::MakeAttrRecord(GarbageCollector* gc, const void* container, bool announce) {
  if (HasRecord()) return Record();
  auto* record = static_cast<PropAttrRecord*>(
      gc->Alloc(sizeof(PropAttrRecord), kGcZero | kGcTraced));
  if (record == nullptr) return nullptr;
  ScriptString* name = NameString();
  GcBarrier(gc, record, reinterpret_cast<uintptr_t>(name));
  record->name = name;
  uintptr_t word = reinterpret_cast<uintptr_t>(record) | kRecordBit | (nameWord & kLowAttrMask);
  GcBarrier(gc, container, word);
  nameWord = word;
  if (announce) BumpNameLookupEpoch();
  return record;
}

bool PropEntry::SetAttributes(GarbageCollector* gc, const void* container, uint32_t bits, bool announce) {
  if (announce && (bits & kLowAttrMask & ~nameWord) != 0) BumpNameLookupEpoch();
  nameWord |= bits & kLowAttrMask;
  // Bits 0x0081 split here: 0x0001 is already in the name word, 0x0080 needs the record. When the
  // record cannot be made, the low bits stay set although the result is false.
  uint32_t high = bits & ~static_cast<uint32_t>(kLowAttrMask) & 0xFFFF;
  if (high == 0) return true;
  PropAttrRecord* record = MakeAttrRecord(gc, container, announce);
  if (record == nullptr) return false;
  if (announce && (high & ~uint32_t{record->flags}) != 0) BumpNameLookupEpoch();
  record->flags = static_cast<uint16_t>(record->flags | high);
  return true;
}

void PropEntry::ClearAttributesSlow(uint32_t bits) {
  if ((nameWord & bits & kLowAttrMask) != 0 || (HasRecord() && (Record()->flags & bits) != 0)) BumpNameLookupEpoch();
  nameWord &= ~(uintptr_t{bits} & kLowAttrMask);
  if (HasRecord()) Record()->flags = static_cast<uint16_t>(Record()->flags & ~bits);
}

bool PropEntry::SetSyncByte(GarbageCollector* gc, const void* container, uint8_t sync) {
  PropAttrRecord* record = MakeAttrRecord(gc, container);
  if (record == nullptr) return false;
  record->sync = sync;
  return true;
}

void PropEntry::SetName(GarbageCollector* gc, const void* container, ScriptString* name, bool announce) {
  uintptr_t word = reinterpret_cast<uintptr_t>(name);
  GcBarrier(gc, container, word);
  nameWord = word;
  if (announce) BumpNameLookupEpoch();
}

void PropEntry::Clear(GarbageCollector* gc) {
  if (nameWord != 0) BumpNameLookupEpoch();
  value.ReleaseRef();
  value.SetUndefined();
  // Fetched while the name word still leads to it; once the word is 0 the record could not be
  // found for freeing.
  PropAttrRecord* record = Record();
  nameWord = 0;
  if (record != nullptr) GcFree(gc, record);
}

}  // namespace vxm
