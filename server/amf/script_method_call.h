// Calls a script method by name from native code and tells whether a
// handler ran: what status events, replies and server calls need.
#pragma once

#include <string>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class ScriptObject;

// Calls target.name(args...) when it is a function, runs what it queued
// (when no script runs) and stores its result in *result (when given; a
// counted value the caller clears). False when there is no such function.
bool CallScriptMethod(Player& player, ScriptObject* target, const char* name, const ScriptValue* args, int count,
                      ScriptValue* result);

// The text form of a value ("null" for null), as a narrow string.
std::string ScriptValueText(Player& player, ScriptValue value);

// onStatus of _global.System (the global object itself when System is no
// object); whether a handler ran.
bool CallSystemOnStatus(Player& player, ScriptValue info);

}  // namespace vxm
