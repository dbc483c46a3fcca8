// The parts of a script context that the interpreter loop sets up for a
// record: the this object, the scope chain of frame code, and the method
// call that a handler record stands for.
#pragma once

namespace vxm {

class Player;
class PlayerCore;
class ScopeLink;
class ScriptContext;
class TimelineThread;
struct ActionRecord;

// Makes the context's this object (a plain object) when it has none.
void EnsureThisObject(Player& player, ScriptContext* context);
// A call that started without its activation gets it after all, in front
// of its chain (its body pushes no scope links of its own).
void MaterializeActivation(PlayerCore& player, ScriptContext* context);
// Replaces the context's scope chain, keeping the counts right.
void SetScopeChain(ScriptContext* context, ScopeLink* chain);
// Frame and event code: the global object, the target's script object in
// front of it, the this object in front of that.
void BuildFrameScopeChain(Player& player, ScriptContext* context, TimelineThread* target);
// A handler record: calls the handler method of the target's script object
// (broadcasts onChanged and onScroller) and drops what the call left.
void RunHandlerRecord(Player& player, ActionRecord* record);

}  // namespace vxm
