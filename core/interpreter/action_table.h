// The table the interpreter loop dispatches through: one handler per opcode
// (null: an unassigned code, skipped and counted as one action), and the hook
// that keeps try records and unwinding up to date before each instruction.
#pragma once

#include <cstdint>

#include "core/interpreter/action_context.h"

namespace vxm {

struct ActionDispatch {
  ActionHandler handlers[256] = {};
  // Called before each instruction when the context has try records or
  // unwinding is pending: removes finished try records, and for pending
  // unwinding jumps to a catch or finally body (setting cx.next) or returns
  // false to leave the block. Null: pending unwinding leaves the block.
  bool (*beforeInstruction)(ActionContext& cx, uint32_t position) = nullptr;
};

const ActionDispatch& GetActionDispatch();

// Handlers of the stack, register and constant-pool opcodes.
void OpPushHandler(ActionContext& cx);
void OpDropHandler(ActionContext& cx);
void OpDuplicateTopHandler(ActionContext& cx);
void OpSwapTopHandler(ActionContext& cx);
void OpCopyToRegisterHandler(ActionContext& cx);
void OpNamePoolHandler(ActionContext& cx);
// OpJump and OpJumpIf (the loop also feeds comparisons straight into OpJumpIf).
void OpJumpHandler(ActionContext& cx);
void OpJumpIfHandler(ActionContext& cx);

}  // namespace vxm
