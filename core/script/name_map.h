// NameMap: a hash map from interned names to value words, probed by the
// address of the name's case-folded twin. Its order depends on addresses and
// is never shown to scripts.
#pragma once

#include <cstdint>

#include "core/script/script_heap.h"
#include "core/script/script_value.h"

namespace vxm {

class ScriptString;

class NameMap : public GcObject {
 public:
  struct Slot {
    ScriptString* name;  // null empty, kDeletedName deleted
    ScriptValue value;
  };

  static NameMap* Make(GarbageCollector* gc, uint32_t capacity);

  bool Find(ScriptString* name, ScriptValue* value, bool caseSensitive) const;
  // Adds or replaces; false when the map could not grow.
  bool Insert(ScriptString* name, ScriptValue value, bool caseSensitive);
  bool Remove(ScriptString* name, bool caseSensitive);
  void Clear();
  // Walks the live pairs: position starts at 0; false at the end.
  bool Next(uint32_t* position, ScriptString** name, ScriptValue* value) const;

  // For maps whose values are counted objects.
  bool InsertCounted(ScriptString* name, ScriptValue value, bool caseSensitive);
  bool RemoveCounted(ScriptString* name, bool caseSensitive);
  void ReleaseAll();

  uint32_t capacity() const { return capacity_; }
  uint32_t count() const { return count_; }
  uint32_t deleted() const { return deleted_; }

  NameMap() = default;

 protected:
  bool Init(GarbageCollector* gc, uint32_t capacity);

 private:
  uint32_t Probe(ScriptString* name, bool caseSensitive, bool* found) const;
  bool Rehash(bool caseSensitive);

  Slot* slots_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  uint32_t deleted_ = 0;
};

}  // namespace vxm
