// The last step of every load into a sprite: movies get their data and load
// events, text goes to its object or its level or clip as variables, and a
// temporary collector sprite is deleted.
#pragma once

namespace vxm {

class Player;
class ScriptObject;
class Sprite;
class ScriptValue;

// version: of the running script's movie, else of level 0.
void LoadVariablesIntoClip(Sprite* sprite, bool success, int version);

// Calls the object's method of that name with one argument and runs the
// actions it queued (when no script runs); its result is dropped.
void CallObjectHandler(Player& player, ScriptObject* object, const char* name, ScriptValue argument);
// The same with count arguments (first argument first).
void CallObjectHandlerWith(Player& player, ScriptObject* object, const char* name, const ScriptValue* arguments,
                           int count);

}  // namespace vxm
