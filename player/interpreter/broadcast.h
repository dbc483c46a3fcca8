// Broadcasting an event to a listener owner: the owner's broadcastMessage
// method (the listener walk of the class library) is called with the event
// name and the arguments, values the running context may not reach hidden.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;
struct SecurityContext;

// The value as a broadcast passes it: objects the running context may not
// reach and clip references whose clip is gone become null.
ScriptValue BroadcastArgument(ScriptRuntime& rt, ScriptValue value);

// The boolean the owner's broadcastMessage returned, or false (no method,
// the call failed, or any other result). With privilegedOnly (a user-input
// event while the host's settings panel is open) only owners whose security
// context forces exact domains are served.
bool BroadcastMessage(ScriptRuntime& rt, ScriptObject* owner, ScriptValue eventName, const ScriptValue* args,
                      int count, bool privilegedOnly);
// The same with the event name interned for the current target's version.
bool BroadcastByName(ScriptRuntime& rt, ScriptObject* owner, const char* eventName, const ScriptValue* args,
                     int count, bool privilegedOnly);

}  // namespace vxm
