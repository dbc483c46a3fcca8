// Accessor records (getter, setter and watcher of one property name) and the
// AccessorTable of an object that maps names to them.
#pragma once

#include <cstdint>

#include "core/script/name_map.h"
#include "core/script/script_value.h"

namespace vxm {

// Watchers and setters nest at most this deep (from version 7).
constexpr uint8_t kMaxAccessorNesting = 64;

struct AccessorRecord {
  ScriptValue watchCallback;
  ScriptValue watchData;
  ScriptValue getter;
  ScriptValue setter;
  uint8_t nesting;  // calls under way, from version 7
  uint8_t busy;     // a call is under way, below version 7

  static AccessorRecord* Make(GarbageCollector* gc);
  // Counted stores into the record's value words.
  void Store(GarbageCollector* gc, ScriptValue* field, ScriptValue value);
};

class AccessorTable : public NameMap {
 public:
  // Most objects with accessors have one to three (an activation has its
  // `arguments` only): the table starts small and grows as names are added.
  static constexpr uint32_t kInitialSlots = 4;
  static AccessorTable* Make(GarbageCollector* gc);

  AccessorRecord* FindRecord(ScriptString* name, bool caseSensitive) const;
  bool InsertRecord(ScriptString* name, AccessorRecord* record, bool caseSensitive) {
    return Insert(name, ScriptValue::FromWord(reinterpret_cast<uintptr_t>(record)), caseSensitive);
  }
};

}  // namespace vxm
