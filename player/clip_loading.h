// The last step of every load into a sprite: movies get their data and load
// events, text goes to its object or its level or clip as variables, and a
// temporary collector sprite is deleted.
#pragma once

namespace vxm {

class Sprite;

// version: of the running script's movie, else of level 0.
void LoadVariablesIntoClip(Sprite* sprite, bool success, int version);

}  // namespace vxm
