// Handlers of function definitions and calls: OpDefineFunction(Ex) make a
// function object bound to its code, scope chain and constant pool;
// OpCallNamed, OpCallMember and the Construct forms hand the call to the
// player's CallFunction.
#pragma once

namespace vxm {

struct ActionContext;

void OpDefineFunctionHandler(ActionContext& cx);
void OpCallNamedHandler(ActionContext& cx);
void OpConstructNamedHandler(ActionContext& cx);
void OpCallMemberHandler(ActionContext& cx);
void OpConstructMemberHandler(ActionContext& cx);

}  // namespace vxm
