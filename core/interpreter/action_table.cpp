#include "core/interpreter/action_table.h"

#include "core/action_codes.h"
#include "core/interpreter/arithmetic_actions.h"
#include "core/interpreter/comparison_actions.h"
#include "core/interpreter/interpreter_state.h"
#include "core/interpreter/text_actions.h"
#include "player/player.h"

namespace vxm {

namespace {

void NumericHandler(ActionContext& cx) { DoNumericAction(cx.player, cx.stack, cx.action.code); }
void TextHandler(ActionContext& cx) { DoTextAction(cx.player, cx.stack, cx.action.code); }
void LogicalNotHandler(ActionContext& cx) { DoLogicalNot(cx.player, cx.stack); }
void GenericAddHandler(ActionContext& cx) {
  // A very long result lets the time-limit check run after the next action.
  if (DoGenericAdd(cx.player, cx.stack)) cx.state.actionCounter = 0xFFFF;
}

ActionDispatch BuildDispatch() {
  ActionDispatch d;
  ActionHandler* h = d.handlers;
  // Operand stack, registers, constant pools.
  h[kOpPush] = OpPushHandler;
  h[kOpDrop] = OpDropHandler;
  h[kOpDuplicateTop] = OpDuplicateTopHandler;
  h[kOpSwapTop] = OpSwapTopHandler;
  h[kOpCopyToRegister] = OpCopyToRegisterHandler;
  h[kOpNamePool] = OpNamePoolHandler;
  // Branches.
  h[kOpJump] = OpJumpHandler;
  h[kOpJumpIf] = OpJumpIfHandler;
  // Arithmetic, bits and numeric conversions.
  for (uint8_t code : {kOpNumAdd, kOpNumSubtract, kOpNumMultiply, kOpNumDivide, kOpModulo, kOpIncrement,
                       kOpDecrement, kOpToNumber, kOpTruncate, kOpBitAnd, kOpBitOr, kOpBitXor, kOpShiftLeft,
                       kOpShiftRight, kOpShiftRightUnsigned}) {
    h[code] = NumericHandler;
  }
  h[kOpAdd] = GenericAddHandler;
  h[kOpLogicalNot] = LogicalNotHandler;
  // Text.
  for (uint8_t code : {kOpTextLength, kOpCharCount, kOpTextSubstring, kOpCharSubstring, kOpTextConcat, kOpByteOf,
                       kOpCharCodeOf, kOpByteToText, kOpCharFromCode, kOpToText}) {
    h[code] = TextHandler;
  }
  // The comparisons are evaluated by the loop itself (fused with branches).
  return d;
}

}  // namespace

const ActionDispatch& GetActionDispatch() {
  static const ActionDispatch dispatch = BuildDispatch();
  return dispatch;
}

}  // namespace vxm
