// fuzz-links: vxm_core
// Decoding of arbitrary action blocks: every record, push entry, function
// definition, try and goto operand, and constant pool, within the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/bytecode/constant_pool.h"
#include "core/memory/garbage_collector.h"
#include "core/script/script_runtime.h"
#include "core/script/value_stack.h"

namespace {

// Built on the first input and kept for the life of the process, so all inputs share one collector
// and only the stack is new each time.
vxm::ScriptRuntime* Runtime() {
  static vxm::ScriptRuntime* rt = [] {
    auto* gc = new vxm::GarbageCollector;
    auto* runtime = new vxm::ScriptRuntime(gc);
    if (!runtime->Init()) __builtin_trap();
    return runtime;
  }();
  return rt;
}

// Traps instead of using assert, so a failed check stops the run in builds with NDEBUG as well.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bounds the work per input: 65536 bytes are still decoded, one more is not. It also means the
  // size fits the 32-bit length used below.
  if (size > 65536) return 0;
  // An exact-size copy, so any read past the block is an out-of-bounds read.
  std::vector<uint8_t> block(data, data + size);
  const uint8_t* base = block.data();
  uint32_t length = static_cast<uint32_t>(size);
  vxm::ScriptRuntime& rt = *Runtime();
  vxm::ValueStack stack(rt.collector());
  vxm::DecodedAction record;
  uint32_t offset = 0;
  while (vxm::DecodeActionRecord(base, length, offset, &record)) {
    // Each record must end past its start, or this loop would not finish, and must not end past
    // the block.
    Check(record.next > offset && record.next <= length);
    Check(record.operands == nullptr ||
          record.operands + record.operandLength <= base + length);
    vxm::ActionHandlerIndex(record.code);
    switch (record.code) {
      case vxm::kOpPush: {
        vxm::OperandReader reader(record.operands, record.operandLength);
        vxm::PushEntry entry;
        while (!reader.AtEnd()) {
          // The loop counts on each call moving the reader on, even for an entry that turns out
          // invalid; such entries are not pushed.
          if (vxm::DecodePushEntry(reader, &entry) && entry.valid) {
            // Strictly less, because the terminating zero has to lie within the operands too.
            if (entry.text != nullptr) Check(std::strlen(entry.text) < record.operandLength);
            stack.Push(vxm::ScriptValue::Undefined());
          }
        }
        break;
      }
      case vxm::kOpDefineFunction:
      case vxm::kOpDefineFunctionEx: {
        bool extended = record.code == vxm::kOpDefineFunctionEx;
        vxm::FunctionDefinition def;
        vxm::DecodeFunctionDefinition(record, extended, &def);
        vxm::ParameterWalker walk(record, def, extended);
        uint8_t reg;
        const char* name;
        // The names and registers are not used; the walk is there to make the decoder read each
        // parameter.
        while (walk.Next(&reg, &name)) {
        }
        break;
      }
      case vxm::kOpTry: {
        vxm::TryDefinition t;
        vxm::DecodeTry(record, &t);
        break;
      }
      case vxm::kOpGotoFrameFromStack:
        vxm::DecodeGotoFromStack(record);
        break;
      case vxm::kOpNamePool: {
        // The pool may read up to the end of the block, not just to the end of its record, so the
        // limit is measured from the operands to the block's end.
        uint32_t rest = length - static_cast<uint32_t>(record.operands - base);
        vxm::ConstantPool* pool = vxm::ReadPool(rt, record.operands, rest, 6);
        // Asks for the first index past the end, which At() has to handle for a pool of any size,
        // including an empty one.
        if (pool != nullptr) pool->At(pool->count());
        break;
      }
      default:
        break;
    }
    // Code 0 ends the block, so bytes after it are not decoded.
    if (record.code == 0) break;
    offset = record.next;
  }
  stack.Truncate(0);
  return 0;
}
