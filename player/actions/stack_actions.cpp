// Handlers of the operand-stack, register and constant-pool opcodes.
#include "core/bytecode/action_codes.h"
#include "core/bytecode/constant_pool.h"
#include "core/memory/garbage_collector.h"
#include "core/bytecode/action_format.h"
#include "player/interpreter/action_table.h"
#include "player/interpreter/popped_value.h"
#include "core/script/name_map.h"
#include "core/script/script_function.h"
#include "core/script/script_value.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// OpPushHandler sends strings, floats and doubles here and decodes the other known types itself.
// Those types have cases in both switches, so a change in how one of them is pushed belongs in
// both.
void PushEntryValue(ActionContext& cx, const PushEntry& entry) {
  ScriptValue v = ScriptValue::Undefined();
  switch (entry.type) {
    case kPushString:
      v.SetStringCopy(cx.player, entry.text, cx.version);
      break;
    case kPushInteger:
      v.SetInt(cx.player, static_cast<int32_t>(entry.number));  // exact: it came from 32 bits
      break;
    case kPushFloat:
    case kPushDouble:
      v.SetNumber(cx.player, entry.number);
      break;
    case kPushNull:
      v = ScriptValue::Null();
      break;
    case kPushUndefined:
      break;
    case kPushRegister:
      v = cx.registers.Read(entry.index);
      break;
    case kPushBoolean:
      v.SetBool(entry.index != 0);
      break;
    case kPushConstant8:
    case kPushConstant16: {
      ConstantPool* pool = cx.constantPool();
      if (pool == nullptr) return;  // no pool: the entry pushes nothing
      v = pool->At(entry.index);
      break;
    }
    default:
      return;
  }
  PushResult(cx.player, cx.stack, v);
}

}  // namespace

// One record can hold several packed entries, pushed in the order they are stored. When a cut-off
// entry ends the record, the values pushed before it stay on the stack.
void OpPushHandler(ActionContext& cx) {
  // Registers, integers, constants and the one-byte entries are decoded in
  // place; the others go through the entry decoder. An entry whose payload
  // runs past the operands ends the record.
  const uint8_t* p = cx.action.operands;
  const uint32_t n = cx.action.operandLength;
  uint32_t i = 0;
  while (i < n) {
    ScriptValue v;
    switch (p[i]) {
      case kPushRegister:
        // Since i < n, the subtraction cannot wrap, whereas a sum such as i + 2 could near the top
        // of the range.
        if (n - i < 2) return;
        v = cx.registers.Read(p[i + 1]);
        i += 2;
        break;
      case kPushInteger: {
        if (n - i < 5) return;
        // Little-endian: 2C 01 00 00 gives 300 and FF FF FF FF gives -1. The bytes are widened to
        // uint32_t first because shifting a promoted int left by 24 could reach its sign bit.
        auto k = static_cast<int32_t>(p[i + 1] | uint32_t{p[i + 2]} << 8 | uint32_t{p[i + 3]} << 16 |
                                      uint32_t{p[i + 4]} << 24);
        v = ScriptValue::FitsInline(k) ? ScriptValue::InlineInt(k) : BoxNumber(cx.player.collector(), k);
        i += 5;
        break;
      }
      case kPushConstant8:
      case kPushConstant16: {
        uint32_t size = p[i] == kPushConstant8 ? 2 : 3;
        if (n - i < size) return;
        // Size 2 means a one-byte index; otherwise the low byte comes first, so 34 12 gives
        // 0x1234.
        uint32_t index = size == 2 ? p[i + 1] : p[i + 1] | uint32_t{p[i + 2]} << 8;
        // The position moves on before the pool test, because the continue below would otherwise
        // meet the same entry again without end.
        i += size;
        ConstantPool* pool = cx.constantPool();
        if (pool == nullptr) continue;  // no pool: the entry pushes nothing
        v = pool->At(index);
        break;
      }
      case kPushNull:
        v = ScriptValue::Null();
        ++i;
        break;
      case kPushUndefined:
        v = ScriptValue::Undefined();
        ++i;
        break;
      case kPushBoolean:
        if (n - i < 2) return;
        v = ScriptValue::Bool(p[i + 1] != 0);
        i += 2;
        break;
      default: {
        // The reader starts at the type byte, so its position afterwards is the length of the
        // whole entry. An entry that decodes but is not valid is stepped over without a push.
        OperandReader reader(p + i, n - i);
        PushEntry entry;
        if (!DecodePushEntry(reader, &entry)) return;
        i += reader.position();
        if (entry.valid) PushEntryValue(cx, entry);
        continue;
      }
    }
    PushResult(cx.player, cx.stack, v);
  }
}

void OpDropHandler(ActionContext& cx) { cx.stack.Drop(); }

void OpDuplicateTopHandler(ActionContext& cx) {
  if (!DuplicateTop(cx.stack)) cx.player.abortFlag = true;
}

void OpSwapTopHandler(ActionContext& cx) {
  if (!SwapTop(cx.stack)) cx.player.abortFlag = true;
}

void OpCopyToRegisterHandler(ActionContext& cx) {
  OperandReader reader = cx.Operands();
  uint32_t index = reader.U8();
  if (reader.overrun()) return;
  // The look-ahead stays inside the block. If the drop sits at offset 40 and CopyToRegister
  // reports that it took care of it, execution goes on at 41.
  bool nextIsDrop = cx.action.next < cx.blockLength && cx.block[cx.action.next] == kOpDrop;
  // The consumed OpDrop is a one-byte record: execution continues behind it.
  if (CopyToRegister(cx.stack, cx.registers, index, nextIsDrop)) cx.next = cx.action.next + 1;
}

void OpNamePoolHandler(ActionContext& cx) {
  // The pool is read within the rest of the block, not the operand length.
  uint32_t start = cx.action.offset + 3;
  // A start past the block is pulled back to its end with nothing available: offset 8 in a block
  // of 10 gives start 11, so bytes points at block + 10 and available is 0.
  const uint8_t* bytes = cx.block + (start < cx.blockLength ? start : cx.blockLength);
  uint32_t available = start < cx.blockLength ? cx.blockLength - start : 0;
  Sprite* movie = cx.target != nullptr ? cx.target->movie : nullptr;
  ConstantPool* pool = nullptr;
  if (movie != nullptr && movie->buffer != nullptr && movie->bytesLoaded > 0) {
    MovieCode code{const_cast<uint8_t*>(movie->buffer), static_cast<uint32_t>(movie->bytesLoaded), nullptr};
    NameMap* cache = movie->constantPoolCache;
    pool = GetConstantPool(cx.player, &code, &cache, bytes, available, cx.version);
    // GetConstantPool gets the address of a local copy, so a replaced cache reaches the movie's
    // field only through GcStore, which the collector relies on to see the new reference.
    if (cache != movie->constantPoolCache) GcStore(static_cast<TimelineThread*>(movie), &movie->constantPoolCache, cache);
  } else {
    pool = ReadPool(cx.player, bytes, available, cx.version);
  }
  cx.SetConstantPool(pool);
}

}  // namespace vxm
