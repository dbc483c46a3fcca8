// Handlers of the operand-stack, register and constant-pool opcodes.
#include "core/action_codes.h"
#include "core/constant_pool.h"
#include "core/garbage_collector.h"
#include "core/interpreter/action_table.h"
#include "core/interpreter/popped_value.h"
#include "core/name_map.h"
#include "core/script_function.h"
#include "core/script_value.h"
#include "core/value_stack.h"
#include "player/action_queue.h"
#include "player/player.h"
#include "player/sprite.h"
#include "player/timeline_thread.h"

namespace vxm {

namespace {

// An entry that breaks out of the switch pushes v, which starts as undefined, while one that
// returns leaves the stack depth unchanged. An unknown type must therefore return: breaking would
// push an extra undefined.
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

void OpPushHandler(ActionContext& cx) {
  OperandReader reader = cx.Operands();
  PushEntry entry;
  while (DecodePushEntry(reader, &entry)) {
    // An entry decoded as not valid is skipped, and the loop still goes on to the entries after
    // it.
    if (entry.valid) PushEntryValue(cx, entry);
  }
}

void OpDropHandler(ActionContext& cx) { cx.stack.Drop(); }

void OpDuplicateTopHandler(ActionContext& cx) {
  // A failed duplicate raises the player's abort flag, as a failed swap does below.
  if (!DuplicateTop(cx.stack)) cx.player.abortFlag = true;
}

void OpSwapTopHandler(ActionContext& cx) {
  if (!SwapTop(cx.stack)) cx.player.abortFlag = true;
}

void OpCopyToRegisterHandler(ActionContext& cx) {
  OperandReader reader = cx.Operands();
  uint32_t index = reader.U8();
  // A record too short to hold the register number leaves stack, registers and cx.next untouched.
  if (reader.overrun()) return;
  // The bound is tested before the byte is read, so a copy that ends the block does not look past
  // it.
  bool nextIsDrop = cx.action.next < cx.blockLength && cx.block[cx.action.next] == kOpDrop;
  // The consumed OpDrop is a one-byte record: execution continues behind it.
  if (CopyToRegister(cx.stack, cx.registers, index, nextIsDrop)) cx.next = cx.action.next + 1;
}

void OpNamePoolHandler(ActionContext& cx) {
  // The pool is read within the rest of the block, not the operand length.
  uint32_t start = cx.action.offset + 3;
  // The start is clamped to the block's end. With a blockLength of 100 and an offset of 98, start
  // is 101, so bytes points at block + 100 and available is 0.
  const uint8_t* bytes = cx.block + (start < cx.blockLength ? start : cx.blockLength);
  uint32_t available = start < cx.blockLength ? cx.blockLength - start : 0;
  Sprite* movie = cx.target != nullptr ? cx.target->movie : nullptr;
  ConstantPool* pool = nullptr;
  if (movie != nullptr && movie->buffer != nullptr && movie->bytesLoaded > 0) {
    MovieCode code{const_cast<uint8_t*>(movie->buffer), static_cast<uint32_t>(movie->bytesLoaded), nullptr};
    NameMap* cache = movie->constantPoolCache;
    pool = GetConstantPool(cx.player, &code, &cache, bytes, available, cx.version);
    // The call works on a local copy of the cache pointer. A map it puts there reaches the movie
    // through GcStore, since a plain store would bypass the write barrier during marking.
    if (cache != movie->constantPoolCache) GcStore(static_cast<TimelineThread*>(movie), &movie->constantPoolCache, cache);
  } else {
    // Without loaded movie bytes there is no cache to consult, so the pool is read anew each time.
    pool = ReadPool(cx.player, bytes, available, cx.version);
  }
  cx.SetConstantPool(pool);
}

}  // namespace vxm
