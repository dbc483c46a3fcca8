// Handlers of OpTry, OpThrow, OpReturn and OpWith, and the upkeep of try
// records and with-scopes that the loop runs before each instruction.
#pragma once

#include <cstdint>

namespace vxm {

struct ActionContext;

void OpTryHandler(ActionContext& cx);
void OpThrowHandler(ActionContext& cx);
void OpReturnHandler(ActionContext& cx);
void OpWithHandler(ActionContext& cx);

// Before the instruction at position: finished try records go, pending
// unwinding jumps to a catch or finally body (cx.next) or leaves the block
// (false; cx.exit is kReturn when a return through finally bodies completed).
bool TryUpkeepAndUnwind(ActionContext& cx, uint32_t position);

}  // namespace vxm
