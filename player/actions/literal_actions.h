// Handlers of the array and object literals (OpMakeArray, OpMakeObject).
// Their counts come from script values: the pops are bounded by what the
// operand stack holds.
#pragma once

namespace vxm {

struct ActionContext;

void OpMakeArrayHandler(ActionContext& cx);
void OpMakeObjectHandler(ActionContext& cx);

}  // namespace vxm
