// The table the interpreter loop dispatches through: one handler per opcode
// (null: an unassigned code, skipped and counted as one action).
#pragma once

#include <cstdint>

#include "player/interpreter/action_context.h"

namespace vxm {

struct ActionDispatch {
  ActionHandler handlers[256] = {};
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
