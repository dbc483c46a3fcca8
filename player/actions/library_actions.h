// The class library movie's run during the global-object set-up.
#pragma once

namespace vxm {

class Player;
class PlayerCore;
class ScriptContext;
class ScriptObject;
class Sprite;

// Runs the FrameActions of the sprite's first frame at once in a new
// context of kind 2; 1 when the run was not aborted.
int RunLibraryActions(Player& player, Sprite* sprite, ScriptObject* global);

// Whether a context is the library's own block (not a function it calls):
// its define-local variables go to the block's own object.
bool IsLibraryBlockContext(const PlayerCore& player, const ScriptContext* context);

}  // namespace vxm
