// Handlers of the object-model opcodes: class wiring (inherit, interfaces),
// casts and type names; and the random number and clock opcodes.
#pragma once

namespace vxm {

struct ActionContext;

void OpInheritHandler(ActionContext& cx);
void OpDeclareInterfacesHandler(ActionContext& cx);
void OpCastToHandler(ActionContext& cx);
void OpTypeNameHandler(ActionContext& cx);
// The shared random generator and the player's clock.
void OpRandomHandler(ActionContext& cx);
void OpElapsedTimeHandler(ActionContext& cx);

}  // namespace vxm
