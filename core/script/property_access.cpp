// Finding, writing and deleting the own properties of a script object.
#include <cstdint>

#include "core/script/accessors.h"
#include "core/script/name_map.h"
#include "core/script/object_ref.h"
#include "core/script/plain_store.h"
#include "core/script/prop_index.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/base/number_text.h"

namespace vxm {
namespace {

// Null for a value that is no name once looked through; the callers take that as "no such
// property" or refuse the write.
ScriptString* NameOf(ScriptValue name) {
  name = name.LookThrough();
  return name.Tag() == kTagName ? name.String() : nullptr;
}

bool SameName(ScriptString* a, ScriptValue b, bool caseSensitive) {
  return ScriptValue::IsSameObject(ScriptValue::Name(a), b, caseSensitive);
}

}  // namespace

// Without case sensitivity the first entry in array order whose twin matches wins, even if an
// exact match stands further on. Free entries have a null name and match nothing.
PropEntry* ScriptObject::ScanEntries(ScriptString* name, bool caseSensitive) const {
  ScriptString* twin = name->twin();
  for (uint32_t i = 0; i < count_; ++i) {
    ScriptString* other = entries_[i].NameString();
    if (other == name) return &entries_[i];
    if (!caseSensitive && other != nullptr && twin != nullptr && other->twin() == twin) {
      return &entries_[i];
    }
  }
  return nullptr;
}

PropEntry* ScriptObject::FindEntry(ScriptRuntime& rt, ScriptValue name, bool caseSensitive) {
  ScriptString* s = NameOf(name);
  if (s == nullptr) return nullptr;
  PropEntry* entry = nullptr;
  // The cached entry is checked by its present name, so one that was cleared or renamed misses by
  // itself. cache_ points into entries_ and is good only as long as that array is.
  if (cache_ != nullptr && cache_->NameString() == s) {
    entry = cache_;
  } else if (index_ != nullptr) {
    uint32_t number = 0;
    if (index_->Find(entries_, s, &number, caseSensitive)) entry = &entries_[number];
  } else {
    entry = ScanEntries(s, caseSensitive);
  }
  // An exact match may serve the next exact search (a write after its test).
  if (caseSensitive && entry != nullptr) cache_ = entry;
  // The access test asks nothing of the object's entries: a name that is not
  // there needs none.
  if (entry == nullptr || !MayReach(rt, this, 1)) return nullptr;
  return entry;
}

// Matches the exact case and, unlike FindEntry, makes no access test.
PropEntry* ScriptObject::FindEntryCached(ScriptValue name) {
  ScriptString* s = NameOf(name);
  if (s == nullptr) return nullptr;
  if (cache_ != nullptr && cache_->NameString() == s) return cache_;
  PropEntry* entry = nullptr;
  if (index_ != nullptr) {
    uint32_t number = 0;
    if (index_->Find(entries_, s, &number, true)) entry = &entries_[number];
  } else {
    entry = ScanEntries(s, true);
  }
  if (entry != nullptr) cache_ = entry;
  return entry;
}

PropEntry* ScriptObject::GetPropertyByName(ScriptRuntime& rt, const char* name) {
  return FindSlot(rt, rt.InternCString(name), rt.caseSensitive());
}

PropEntry* ScriptObject::GetPropertyByNameNoCase(ScriptRuntime& rt, const char* name) {
  return FindSlot(rt, rt.InternCString(name), false);
}

ScriptObject* ScriptObject::FindPrototype(ScriptRuntime& rt) {
  PropEntry* entry = FindSlotForVersion(rt, rt.protoName());
  if (entry == nullptr || !entry->value.IsObject()) return nullptr;
  uint32_t attributes = entry->GetAttributes();
  // Any of the three bits hides the entry below version 6. With kAttrHiddenBelow7 set, version 6
  // gets null and version 7 gets the prototype. The pointer is returned without an AddRef.
  if ((attributes & (kAttrHiddenBelow6 | kAttrHiddenBelow7 | kAttrHiddenBelow8)) != 0) {
    int version = rt.currentVersion();
    if (version < 6) return nullptr;
    if (version == 6 && (attributes & (kAttrHiddenBelow7 | kAttrHiddenBelow8)) != 0) return nullptr;
    if (version == 7 && (attributes & kAttrHiddenBelow8) != 0) return nullptr;
  }
  return entry->value.Object();
}

void ScriptObject::StoreEntryValue(ScriptRuntime& rt, PropEntry* entry, ScriptValue value) {
  // Read before the assignment overwrites the value word; StoreNamed then puts the new value back
  // under the same cell name, so the variable stays bound to its cell.
  ScriptValue cellName = entry->value.GetCellName();
  entry->value.AssignField(rt.collector(), entries_, value);
  if (cellName.IsName()) entry->value.StoreNamed(rt, entries_, cellName);
}

// Null means the write was refused or its entry was lost on the way. A non-null entry need not be
// this object's own: when an inherited setter takes the write, it is the prototype's entry and
// nothing is stored here.
PropEntry* ScriptObject::PutProperty(ScriptRuntime& rt, ScriptValue name, ScriptValue value,
                                     uint32_t flags) {
  ScriptString* s = NameOf(name);
  if (s == nullptr || s->length() == 0 || !MayReach(rt, this, 1)) return nullptr;
  name = ScriptValue::Name(s);
  value = value.LookThrough();
  GarbageCollector* gc = rt.collector();
  int version = rt.currentVersion();
  bool caseSensitive = rt.caseSensitive();
  const uint16_t* units = s->Chars();
  if (units == nullptr) return nullptr;

  // Arrays keep length up to date before the value is stored.
  if (classCode_ == kClassArray) {
    if (s->hasIntValue()) {
      int32_t i = s->intValue();
      // With length 3, a write at 5 makes the length 6 and a write at 1 leaves it. INT32_MAX is
      // kept as it is because adding 1 would overflow.
      if (GetLength(rt) <= i) SetLength(rt, i == INT32_MAX ? INT32_MAX : i + 1, true);
    } else if (SameName(s, rt.lengthName(), caseSensitive)) {
      SetLength(rt, rt.ValueToInt32(value), false);
    } else if (version < 7) {
      // Below version 7 a name that carries no integer value but reads as a decimal number extends
      // the array too.
      int32_t i = 0;
      if (ParseIntRadixWide(units, &i, 10, false) != 0 && GetLength(rt) <= i) {
        SetLength(rt, i == INT32_MAX ? INT32_MAX : i + 1, true);
      }
    }
  }

  PropEntry* entry = caseSensitive ? FindSlotCached(name) : FindSlot(rt, name, false);
  // An entry without an attribute record is neither read-only nor hidden and
  // has no accessor: unless the name is a handler's or starts with '_', or
  // text fields may show the variable, the value is all that changes.
  if (entry != nullptr && !entry->HasRecord() && rt.boundVariableCount == 0 && units[0] != '_' &&
      !(units[0] == 'o' && units[1] == 'n')) {
    // A value in a named cell must keep its cell name, which StorePlainEntryValue does not look
    // after.
    if (entry->value.IsCell()) {
      StoreEntryValue(rt, entry, value);
    } else {
      StorePlainEntryValue(gc, this, entry, value);
    }
    return entry;
  }
  AccessorRecord* inherited = nullptr;
  ScriptObject* setterOwner = this;
  bool created = false;
  if (entry != nullptr) {
    // Tested for an entry found on this object; a read-only property of a prototype does not stop
    // the write.
    if (entry->HasAttr(kAttrReadOnly) && (flags & kPutForceWrite) == 0) return nullptr;
  } else {
    // The remaining flags become the attributes of the new entry, and this bit must never be
    // stored.
    flags &= ~uint32_t{kPutForceWrite};
    if ((flags & kAttrAddProperty) == 0) {
      // An inherited setter (addProperty on a prototype) takes the write.
      ScriptObject* proto = GetPrototype(rt);
      for (int steps = 0; proto != nullptr; ++steps) {
        // Bounds a chain that is very long or loops back on itself. The abort flag is raised, yet
        // the write goes on and appends an entry of its own.
        if (steps >= kMaxPrototypeSteps) {
          rt.abortFlag = true;
          break;
        }
        if ((proto->flags_ & kObjectHasAccessors) != 0) {
          PropEntry* found =
              caseSensitive ? proto->FindSlotCached(name) : proto->FindSlot(rt, name, false);
          AccessorRecord* record = proto->FindAccessorRecord(rt, name);
          // A record without a getter does not take the write, nor does one hidden from the
          // running version; the search then moves on to the next prototype.
          if (found != nullptr && record != nullptr && !record->getter.IsUndefined() &&
              !(found->IsHiddenBelow8() && version < 8)) {
            entry = found;
            inherited = record;
            setterOwner = proto;
            break;
          }
        }
        proto = proto->GetPrototype(rt);
      }
    }
    if (inherited == nullptr) {
      entry = AppendEntry(rt, s, flags);
      if (entry == nullptr) return nullptr;
      created = true;
      // The accessor table may hold a record for the name before any entry exists. The new entry
      // has to carry kAttrAccessor, or the record's watcher and setter would be passed over below.
      bool keptAccessor = (rare_->accessors != nullptr && rare_->accessors->FindRecord(s, caseSensitive) != nullptr) ||
                          ((flags_ & kObjectSharedArguments) != 0 &&
                           ScriptValue::IsSameObject(ScriptValue::Name(s), rt.argumentsName(), caseSensitive));
      if (keptAccessor && !entry->SetAttributes(gc, entries_, kAttrAccessor)) {
        return nullptr;
      }
    }
  }

  if (entry->HasAccessorRecord()) {
    AccessorRecord* record = inherited != nullptr ? inherited : FindAccessorRecord(rt, name);
    if (record != nullptr && entry->IsHiddenBelow8() && version < 8) {
      if (inherited == nullptr && (flags_ & kObjectSharedArguments) != 0) {
        // The shared record stays as it is: this object stops using it.
        ClearFlag(kObjectSharedArguments);
        record = nullptr;
      } else {
        // A movie below version 8 cannot see this accessor, so its write turns the property into a
        // plain one. The record itself stays, and its watcher is still called.
        record->Store(gc, &record->getter, ScriptValue::Undefined());
        record->Store(gc, &record->setter, ScriptValue::Undefined());
      }
      entry->ClearAttributes(kAttrAccessor);
    }
    // With an inherited setter the record belongs to the prototype, so a watcher has to be looked
    // up on this object separately.
    AccessorRecord* watcher = inherited != nullptr ? FindAccessorRecord(rt, name) : record;
    // Watchers and setters run scripts that may grow or compact the entries
    // arrays; the entry is found again afterwards.
    PropEntry* ownerEntries = setterOwner->entries_;
    uintptr_t nameWord = entry->nameWord;
    // A clip's object may be destroyed by the scripts called here: its
    // ObjectRef tells whether it still stands.
    ObjectRef* self = GetDisplayObject() != nullptr ? GetObjectRef(rt) : nullptr;
    auto gone = [&] { return self != nullptr && self->Resolve(rt, false) != this; };
    if (watcher != nullptr) {
      // The value goes by address: what the watcher leaves in it is what the setter receives and
      // what is stored.
      CallWatcher(rt, watcher, entry, &value, created);
      if (gone()) return nullptr;
    }
    // Keeps a setter that writes its own property from recursing without end. Below version 7 the
    // inner write finds busy set, skips the call and just stores; from version 7 on calls may nest
    // until the counter passes kMaxAccessorNesting.
    if (record != nullptr && record->busy == 0 && record->nesting <= kMaxAccessorNesting) {
      if (ScriptObject* setter = rt.ToObject(record->setter)) {
        if (version >= 7) {
          ++record->nesting;
        } else {
          record->busy = 1;
        }
        ScriptValue ignored = ScriptValue::Undefined();
        rt.CallFunction(setter, this, &value, 1, &ignored);
        // Undone before the gone() test, so that leaving early does not keep the record marked as
        // running.
        if (version >= 7) {
          --record->nesting;
        } else {
          record->busy = 0;
        }
        if (gone()) return nullptr;
      }
    }
    // The array pointers are compared first: if the array was replaced, entry may point into freed
    // memory and must not be read. The name word then reveals an entry cleared or moved within the
    // same array.
    if (setterOwner->entries_ != ownerEntries || entry->nameWord != nameWord) {
      if (inherited != nullptr) {
        entry = caseSensitive ? setterOwner->FindSlotCached(name)
                              : setterOwner->FindSlot(rt, name, false);
      } else {
        entry = caseSensitive ? FindSlotCached(name) : FindSlot(rt, name, false);
      }
      // The script deleted the property, so there is nothing left to store into.
      if (entry == nullptr) return nullptr;
    }
  }

  // A movie that writes a property hidden from it makes it visible to all.
  if (version < 6 && (flags & kAttrHiddenBelow6) == 0) entry->ClearAttributes(kAttrHiddenBelow6);
  // A version 6 write clears the marks for 7 and 8, a version 7 write only the one for 8. Passing
  // the bit in flags keeps the property hidden.
  if (version < 7 && (flags & kAttrHiddenBelow7) == 0) entry->ClearAttributes(kAttrHiddenBelow7);
  if (version < 8 && (flags & kAttrHiddenBelow8) == 0) entry->ClearAttributes(kAttrHiddenBelow8);

  if (inherited == nullptr) {
    // Also done after the object's own setter has run: the entry keeps the written value beside
    // the accessor.
    StoreEntryValue(rt, entry, value);
    entry->ClearAttributes(kAttrHiddenUntilStored);
  }

  // The two-letter test spares most names the handler lookup. A handler with index 3 sets bit 0x8,
  // and handlerInheritance makes GetHandlerMask search prototypes from now on.
  if (units[0] == 'o' && units[1] == 'n') {
    int index = rt.GetClipEventHandlerIndex(name);
    if (index >= 0) {
      rt.handlerInheritance = true;
      handlerMask_ |= 1u << index;
    }
  }
  if (units[0] == '_') {
    if (SameName(s, rt.protoName(), caseSensitive)) {
      ScriptObject* proto = value.IsObject() ? value.Object() : nullptr;
      // The new prototype is counted before the old one is released; if both are the same object,
      // its count could otherwise reach zero in between. A value that is no object leaves
      // protoCache_ null.
      if (proto != nullptr) proto->AddRef();
      if (protoCache_ != nullptr) protoCache_->Release();
      GcStoreWord(gc, this, &protoCache_, proto);
      // Handlers may already sit on the chain being attached. Unless the flag is raised for them,
      // GetHandlerMask would go on reporting just the object's own bits.
      for (int steps = 0; proto != nullptr && !rt.handlerInheritance && steps < kMaxPrototypeSteps;
           ++steps) {
        if (proto->handlerMask_ != 0) rt.handlerInheritance = true;
        proto = proto->protoCache_;
      }
    } else if (SameName(s, rt.resolveName(), caseSensitive) && value.IsObject()) {
      // Cleared again by DeleteProperty when the entry it removes holds an object.
      SetFlag(kObjectResolveIsObject);
    }
  }

  // A clip's variable that a text field may show lives in a named cell,
  // found by the field through the map of variable paths.
  if (rt.boundVariableCount != 0 && !entry->value.IsCell() && GetDisplayObject() != nullptr) {
    PropEntry* before = entries_;
    ScriptValue path = rt.ValueVariablePath(this, name);
    // Without a path no text field can be bound to the variable; the value is already stored, so
    // the write has succeeded.
    if (!path.IsName()) return entry;
    // Working out the path may have replaced the entries array, which would leave entry dangling.
    if (entries_ != before) {
      entry = caseSensitive ? FindSlotCached(name) : FindSlot(rt, name, false);
      if (entry == nullptr) return nullptr;
    }
    entry->value.StoreNamed(rt, entries_, path);
    NameMap* cells = rt.variableCells();
    // The value is tested again because StoreNamed may not have produced a cell; only a real cell
    // goes into the map.
    if (entry->value.IsCell() && cells != nullptr) {
      cells->Insert(path.String(), ScriptValue::Tagged(entry->value.Cell(), kTagCell),
                    caseSensitive);
    }
  }
  if (inherited == nullptr && rt.boundVariableCount != 0 && entry->value.IsCell()) {
    rt.NoteBoundVariableWrite(entry->value.GetCellName(), value);
  }
  return entry;
}

bool ScriptObject::PutByName(ScriptRuntime& rt, const char* name, ScriptValue value,
                             uint32_t flags) {
  return PutProperty(rt, rt.InternCString(name), value, flags) != nullptr;
}

bool ScriptObject::PutNumberByName(ScriptRuntime& rt, const char* name, double d) {
  ScriptValue v;
  v.SetNumber(rt, d);
  return PutByName(rt, name, v, 0);
}

bool ScriptObject::PutBoolByName(ScriptRuntime& rt, const char* name, bool b) {
  return PutByName(rt, name, ScriptValue::Bool(b), 0);
}

bool ScriptObject::PutStringByName(ScriptRuntime& rt, const char* name, const char* text) {
  return PutStringValue(rt, rt.InternCString(name), text);
}

bool ScriptObject::PutStringValue(ScriptRuntime& rt, ScriptValue name, const char* text) {
  // A name or a text the heap's ceiling refused stores nothing.
  if (!name.IsStringOrName()) return false;
  ScriptString* s = NewStringFromNarrow(rt, text, rt.currentVersion());
  if (s == nullptr) {
    // No string is an expected result for null or empty text, which is stored as the empty string.
    // For any other text it means the allocation failed, and nothing is stored.
    if (text != nullptr && text[0] != 0) return false;
    s = rt.emptyString();
  }
  ScriptValue v;
  v.SetString(s);
  return PutProperty(rt, name, v, 0) != nullptr;
}

// Goes through PutProperty so that protoCache_ and the handler state follow the new prototype. The
// two added attributes take effect when the entry is created; an existing entry keeps those it
// has.
bool ScriptObject::SetProto(ScriptRuntime& rt, ScriptValue prototype, uint32_t flags) {
  return PutProperty(rt, rt.protoName(), prototype, flags | kAttrDontEnum | kAttrDontDelete) !=
         nullptr;
}

bool ScriptObject::DeleteProperty(ScriptRuntime& rt, ScriptValue name) {
  ScriptString* s = NameOf(name);
  if (s == nullptr) return false;
  name = ScriptValue::Name(s);
  bool caseSensitive = rt.caseSensitive();
  PropEntry* entry = FindSlot(rt, name, caseSensitive);
  if (entry == nullptr || entry->HasDontDelete()) return false;
  // This, the cell name and the clip test are taken now because Clear wipes the value they depend
  // on.
  bool resolveObject = SameName(s, rt.resolveName(), caseSensitive) && entry->value.IsObject();
  ScriptValue cellName = entry->value.GetCellName();
  bool clip = GetDisplayObject() != nullptr;
  // The index slot of exactly this entry goes (another case of the name may
  // be indexed too).
  if (index_ != nullptr) index_->Remove(entries_, entry->NameString(), true);
  // Has to come after the index removal, which recognises the slot by the name still in the entry.
  entry->Clear(rt.collector());
  if (clip && cellName.IsName()) {
    if (NameMap* cells = rt.variableCells()) cells->Remove(cellName.String(), caseSensitive);
  }
  const uint16_t* units = s->Chars();
  if (units != nullptr && units[0] == 'o' && units[1] == 'n') {
    int index = rt.GetClipEventHandlerIndex(name);
    // Takes back the bit PutProperty set for this handler; bits on prototypes are untouched.
    if (index >= 0) handlerMask_ &= ~(1u << index);
  }
  if (resolveObject) ClearFlag(kObjectResolveIsObject);
  if (clip && rt.boundVariableCount != 0) {
    ScriptValue path = rt.ValueVariablePath(this, name);
    if (path.IsName()) rt.ClearBoundTextFields(path);
  }
  RemoveAccessors(rt, name);
  return true;
}

// As long as no handler has been noted, the object's own mask is the whole answer and the
// prototype walk is saved.
uint32_t ScriptObject::GetHandlerMask(ScriptRuntime& rt) {
  return rt.handlerInheritance ? GetInheritedHandlerMask(rt) : handlerMask_;
}

uint32_t ScriptObject::GetInheritedHandlerMask(ScriptRuntime& rt) {
  void* clip = GetDisplayObject();
  // Asking with all bits set shows whether the clip admits any handler at all; if not, the walk is
  // pointless.
  if (clip != nullptr && rt.FilterClipHandlerMask(clip, ~uint32_t{0}) == 0) return 0;
  uint32_t mask = handlerMask_;
  ScriptObject* proto = GetPrototype(rt);
  for (int steps = 0; proto != nullptr; ++steps) {
    if (steps >= kMaxPrototypeSteps) {
      rt.abortFlag = true;
      break;
    }
    // An own mask of 0x1 and a prototype's 0x4 give 0x5; for a clip the sum is filtered once more
    // at the end.
    mask |= proto->handlerMask_;
    proto = proto->GetPrototype(rt);
  }
  return clip != nullptr ? rt.FilterClipHandlerMask(clip, mask) : mask;
}

// Folds the inherited bits into the object's own mask. It is a snapshot: handlers added to a
// prototype later do not appear in handlerMask_ by themselves.
void ScriptObject::UpdateHandlerMask(ScriptRuntime& rt) { handlerMask_ = GetInheritedHandlerMask(rt); }

}  // namespace vxm
