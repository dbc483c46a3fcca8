// Handlers of the variable opcodes: read, write, declare, delete and
// enumerate names along the running context's scope chain, with the
// cross-domain rules of frame code.
#pragma once

namespace vxm {

struct ActionContext;
struct ScriptContext;

// A context with a scope object of its own that owns its queue (a
// function's): frame code's cross-domain rules do not apply to it.
bool IsLocalContext(const ScriptContext* context);

void OpReadVariableHandler(ActionContext& cx);
void OpWriteVariableHandler(ActionContext& cx);
void OpDeclareLocalHandler(ActionContext& cx);
void OpDeclareLocalValueHandler(ActionContext& cx);
void OpDeleteVariableHandler(ActionContext& cx);
void OpEnumerateVariableHandler(ActionContext& cx);

}  // namespace vxm
