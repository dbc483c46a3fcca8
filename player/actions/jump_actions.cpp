// Handlers of the two branch opcodes.
#include "core/script/conversions.h"
#include "player/interpreter/action_table.h"
#include "player/interpreter/popped_value.h"
#include "player/player.h"

namespace vxm {

namespace {

// The signed 16-bit offset of a branch record; false when it lies outside.
bool BranchOffset(const ActionContext& cx, int32_t* offset) {
  OperandReader reader = cx.Operands();
  *offset = reader.S16();
  return !reader.overrun();
}

}  // namespace

void OpJumpHandler(ActionContext& cx) {
  int32_t offset;
  if (!BranchOffset(cx, &offset)) return cx.EndBlock();
  cx.JumpBy(offset);
}

void OpJumpIfHandler(ActionContext& cx) {
  int32_t offset;
  if (!BranchOffset(cx, &offset)) return cx.EndBlock();
  PoppedValue condition(cx.stack);
  if (ToBoolean(cx.player, *condition)) cx.JumpBy(offset);
}

}  // namespace vxm
