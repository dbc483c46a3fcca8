/*
 * Moves execution within an instruction block and reads or replaces the constant pool held by the
 * running context.
 */
#include "player/interpreter/action_context.h"

#include "core/memory/garbage_collector.h"
#include "player/timeline/action_queue.h"

namespace vxm {

void ActionContext::JumpBy(int32_t offset) {
  // The sum is 64-bit so it cannot wrap: next 10 with offset -12 gives -2, which ends the block.
  int64_t destination = int64_t{action.next} + offset;
  if (destination < 0 || destination >= int64_t{blockLength}) {
    exit = ActionExit::kEndBlock;
    return;
  }
  next = static_cast<uint32_t>(destination);
}

ConstantPool* ActionContext::constantPool() const {
  return static_cast<ConstantPool*>(const_cast<void*>(context->constantPool));
}

void ActionContext::SetConstantPool(ConstantPool* pool) { GcStore(context, &context->constantPool, static_cast<const void*>(pool)); }

}  // namespace vxm
