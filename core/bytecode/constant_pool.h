// Constant pools of action blocks: the interned names an OpNamePool record
// lists, and the per-movie cache that lets a pool executed again be reused.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class NameMap;
struct MovieCode;
class ScriptRuntime;

// A collected, traced block: the count, then count names. Entries whose
// string did not end inside the block (and all after them) are undefined.
struct ConstantPool {
  ScriptValue countWord;  // an integer value: never taken for a pointer
  ScriptValue names[1];

  uint32_t count() const { return static_cast<uint32_t>(countWord.IntValue()); }
  // The entry at index, undefined when index is not below the count.
  ScriptValue At(uint32_t index) const {
    return index < count() ? names[index] : ScriptValue::Undefined();
  }
};

// Reads a pool from the bytes after the record's length field; `available`
// is the rest of the block (not the operand length). A count of 0, or fewer
// than 2 bytes, gives an empty pool. Null on allocation failure.
ConstantPool* ReadPool(ScriptRuntime& rt, const uint8_t* bytes, uint32_t available, int version);

// The pool of the record whose operands start at bytes. When the bytes lie
// inside movie's data (movie may be null), the movie's pool cache *cache
// (a NameMap keyed by the offset of the bytes within the data; created on
// first use, kept reachable by its owner) answers a pool read before, and a
// new pool is entered there. Null on allocation failure.
ConstantPool* GetConstantPool(ScriptRuntime& rt, const MovieCode* movie, NameMap** cache,
                              const uint8_t* bytes, uint32_t available, int version);

}  // namespace vxm
