// The empty one-frame sprite character a movie lends to clips made at run
// time (createEmptyMovieClip, the clips of images in text fields).
#pragma once

#include <cstdint>

namespace vxm {

struct Character;
class Sprite;

constexpr uint16_t kEmptyClipCharacterId = 65530;

// Defined in the movie on first use; null without a movie or memory, or
// when the id is taken by a character of another kind.
Character* EmptyClipCharacter(Sprite* movie);

}  // namespace vxm
