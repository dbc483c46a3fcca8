#include "player/interpreter/action_table.h"

#include "core/bytecode/action_codes.h"
#include "player/actions/arithmetic_actions.h"
#include "player/actions/clip_actions_ops.h"
#include "player/actions/comparison_actions.h"
#include "player/actions/drag_actions.h"
#include "player/actions/exception_actions.h"
#include "player/actions/function_actions.h"
#include "player/interpreter/interpreter_state.h"
#include "player/actions/literal_actions.h"
#include "player/actions/member_actions.h"
#include "player/actions/movie_control_actions.h"
#include "player/actions/object_model_actions.h"
#include "player/actions/text_actions.h"
#include "player/actions/url_actions.h"
#include "player/actions/variable_actions.h"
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
  // Exceptions, returns and with-scopes (TryUpkeepAndUnwind runs before
  // each instruction of a context with try records or pending unwinding).
  h[kOpTry] = OpTryHandler;
  h[kOpThrow] = OpThrowHandler;
  h[kOpReturn] = OpReturnHandler;
  h[kOpWith] = OpWithHandler;
  // Frames, playback and player switches.
  h[kOpGotoFrame] = OpGotoFrameHandler;
  h[kOpNextFrame] = OpNextFrameHandler;
  h[kOpPrevFrame] = OpPrevFrameHandler;
  h[kOpGotoNamedFrame] = OpGotoNamedFrameHandler;
  h[kOpPlay] = OpPlayHandler;
  h[kOpStop] = OpStopHandler;
  h[kOpIfFrameLoaded] = OpIfFrameLoadedHandler;
  h[kOpIfFrameLoadedFromStack] = OpIfFrameLoadedFromStackHandler;
  h[kOpGotoFrameFromStack] = OpGotoFrameFromStackHandler;
  h[kOpSetTarget] = OpSetTargetHandler;
  h[kOpTargetFromStack] = OpTargetFromStackHandler;
  h[kOpRunFrame] = OpRunFrameHandler;
  h[kOpSwitchQuality] = OpSwitchQualityHandler;
  h[kOpTrace] = OpTraceHandler;
  h[kOpStopAllSounds] = OpStopAllSoundsHandler;
  // Clips made and removed by script.
  h[kOpDuplicateClip] = OpDuplicateClipHandler;
  h[kOpRemoveClip] = OpRemoveClipHandler;
  // Dragging a clip with the pointer.
  h[kOpBeginDrag] = OpBeginDragHandler;
  h[kOpStopDrag] = OpStopDragHandler;
  // Variables along the scope chain.
  h[kOpReadVariable] = OpReadVariableHandler;
  h[kOpWriteVariable] = OpWriteVariableHandler;
  h[kOpDeclareLocal] = OpDeclareLocalHandler;
  h[kOpDeclareLocalValue] = OpDeclareLocalValueHandler;
  h[kOpDeleteVariable] = OpDeleteVariableHandler;
  h[kOpEnumerateVariable] = OpEnumerateVariableHandler;
  // Members, enumeration, clip paths and numbered clip properties.
  h[kOpReadMember] = OpReadMemberHandler;
  h[kOpWriteMember] = OpWriteMemberHandler;
  h[kOpDeleteMember] = OpDeleteMemberHandler;
  h[kOpEnumerateObject] = OpEnumerateObjectHandler;
  h[kOpClipPath] = OpClipPathHandler;
  h[kOpReadClipProperty] = OpReadClipPropertyHandler;
  h[kOpWriteClipProperty] = OpWriteClipPropertyHandler;
  // Function definitions and calls.
  h[kOpDefineFunction] = OpDefineFunctionHandler;
  h[kOpDefineFunctionEx] = OpDefineFunctionHandler;
  h[kOpCallNamed] = OpCallNamedHandler;
  h[kOpConstructNamed] = OpConstructNamedHandler;
  h[kOpCallMember] = OpCallMemberHandler;
  h[kOpConstructMember] = OpConstructMemberHandler;
  // URL requests, queued for the next frame.
  h[kOpOpenUrl] = OpOpenUrlHandler;
  h[kOpOpenUrlFromStack] = OpOpenUrlFromStackHandler;
  // Array and object literals.
  h[kOpMakeArray] = OpMakeArrayHandler;
  h[kOpMakeObject] = OpMakeObjectHandler;
  // Class wiring, casts, type names, random numbers and the clock.
  h[kOpInherit] = OpInheritHandler;
  h[kOpDeclareInterfaces] = OpDeclareInterfacesHandler;
  h[kOpCastTo] = OpCastToHandler;
  h[kOpTypeName] = OpTypeNameHandler;
  h[kOpRandom] = OpRandomHandler;
  h[kOpElapsedTime] = OpElapsedTimeHandler;
  // The comparisons are evaluated by the loop itself (fused with branches).
  return d;
}

}  // namespace

const ActionDispatch& GetActionDispatch() {
  static const ActionDispatch dispatch = BuildDispatch();
  return dispatch;
}

}  // namespace vxm
