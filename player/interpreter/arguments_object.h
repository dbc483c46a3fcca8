// The `arguments` of a script function call: the array a function's body
// reads (its argument values, callee and caller) and the native accessor
// behind the `arguments` property of activation objects.
#pragma once

namespace vxm {

class Player;
class ScriptContext;
class ScriptObject;
struct NativeCall;

// A new Array of the context's arguments with `callee` (the context's
// function) and `caller` (the function of the context below when that one is
// a function context, else null), both not enumerated and not deleted.
// Null without memory.
ScriptObject* MakeArgumentsObject(Player& player, ScriptContext* context);

// Method 0 (get): the running context's arguments object, made on first
// read and kept in the context. Method 1 (set): argv[0] becomes it. Nothing
// when no context runs.
void ArgumentsAccessor(NativeCall* call);

// Gives the runtime the accessor functions that DefineArgumentsProperty puts
// on activations (once per player); false without memory.
bool EnsureArgumentsAccessors(Player& player);

}  // namespace vxm
