/*
 * Allocates traced value arrays and fills one with interned names read from action bytes. The
 * reader checks each string's end against the block size, so truncated data yields a partly filled
 * pool.
 */
#include "core/script/value_array.h"

#include <cstring>

#include "core/script/script_heap.h"
#include "core/script/script_runtime.h"

namespace vxm {

ScriptValue* NewValueArray(ScriptRuntime& rt, uint32_t n) {
  auto* values = static_cast<ScriptValue*>(
      GcAllocArray(rt.collector(), n == 0 ? 1 : n, sizeof(ScriptValue), kGcZero | kGcTraced));
  // An empty request still allocates one slot, so null means failure and not zero length.
  if (values == nullptr) return nullptr;
  for (uint32_t i = 0; i < n; ++i) values[i].SetUndefined();
  return values;
}

ScriptValue* ReadConstantPool(ScriptRuntime& rt, const uint8_t* operands, uint32_t available,
                              int version, uint32_t* count) {
  *count = 0;
  if (operands == nullptr || available < 2) return nullptr;
  // Low byte first: bytes 0x02 0x01 give 258.
  uint32_t n = operands[0] | (uint32_t{operands[1]} << 8);
  if (n == 0) return nullptr;
  ScriptValue* pool = NewValueArray(rt, n);
  if (pool == nullptr) return nullptr;
  *count = n;
  uint32_t at = 2;
  for (uint32_t i = 0; i < n && at < available; ++i) {
    const void* end = std::memchr(operands + at, 0, available - at);
    if (end == nullptr) break;  // a string past the end of the block
    const char* text = reinterpret_cast<const char*>(operands + at);
    ScriptValue name = rt.InternNarrow(text, version);
    // The collector is told about the name before it is stored in the traced pool.
    GcBarrier(rt.collector(), pool, name.word);
    pool[i] = name;
    // Steps past the terminator: "ab" at offset 2 ends at 4, so the next string starts at 5.
    at = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - operands) + 1;
  }
  return pool;
}

}  // namespace vxm
