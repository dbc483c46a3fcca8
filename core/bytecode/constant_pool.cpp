/*
 * Turns the name list of a pool record into a collected block of interned strings, and hands the
 * same block back when the record runs again. GetConstantPool derives a key from where the bytes
 * lie in the movie data, looks it up, and on a miss calls ReadPool and enters the result. Without
 * a key, each call builds a new pool.
 */
#include "core/bytecode/constant_pool.h"

#include <cstring>

#include "core/script/name_map.h"
#include "core/script/script_function.h"
#include "core/script/script_heap.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm {

ConstantPool* ReadPool(ScriptRuntime& rt, const uint8_t* bytes, uint32_t available, int version) {
  uint32_t n = 0;
  // With null or short input n stays 0, so the loops below never touch the bytes.
  if (bytes != nullptr && available >= 2) n = bytes[0] | (uint32_t{bytes[1]} << 8);
  // The extra slot holds the count word.
  auto* pool = static_cast<ConstantPool*>(GcAllocArray(
      rt.collector(), size_t{n} + 1, sizeof(ScriptValue), kGcZero | kGcTraced));
  if (pool == nullptr) return nullptr;
  pool->countWord = ScriptValue::InlineInt(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) pool->names[i].SetUndefined();
  uint32_t at = 2;
  for (uint32_t i = 0; i < n && at < available; ++i) {
    const void* end = std::memchr(bytes + at, 0, available - at);
    if (end == nullptr) break;  // a string left open ends the pool
    ScriptValue name = rt.InternNarrow(reinterpret_cast<const char*>(bytes + at), version);
    GcBarrier(rt.collector(), pool, name.word);
    pool->names[i] = name;
    // For the bytes 02 00 61 00 62 00, at goes from 2 to 4 to 6, one past each NUL.
    at = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - bytes) + 1;
  }
  return pool;
}

ConstantPool* GetConstantPool(ScriptRuntime& rt, const MovieCode* movie, NameMap** cache,
                              const uint8_t* bytes, uint32_t available, int version) {
  ScriptString* key = nullptr;
  if (movie != nullptr && cache != nullptr && movie->data != nullptr && bytes >= movie->data &&
      bytes < movie->data + movie->length) {
    auto offset = static_cast<int32_t>(bytes - movie->data);
    ScriptValue name = rt.InternIndex(offset);
    if (name.IsStringOrName()) key = name.String();
  }
  if (key != nullptr && *cache != nullptr) {
    ScriptValue hit;
    if ((*cache)->Find(key, &hit, true)) return static_cast<ConstantPool*>(hit.GetPointer());
  }
  ConstantPool* pool = ReadPool(rt, bytes, available, version);
  if (pool == nullptr || key == nullptr) return pool;
  // A failed map allocation only costs the reuse: the new pool is still returned.
  if (*cache == nullptr) *cache = NameMap::Make(rt.collector(), 8);
  // The pool travels as a bare pointer word (tag 0): the map keeps it alive
  // and nothing takes it for a counted object.
  if (*cache != nullptr) (*cache)->Insert(key, ScriptValue::FromWord(uintptr_t(pool)), true);
  return pool;
}

}  // namespace vxm
