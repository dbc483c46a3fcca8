/*
 * Finds the record under the reserved id and returns it only if it is a sprite, otherwise defines
 * it once, with one frame and a zero-length stream.
 */
#include "player/movie/empty_clip_character.h"

#include "player/movie/character.h"
#include "player/movie/sprite.h"

namespace vxm {

Character* EmptyClipCharacter(Sprite* movie) {
  if (movie == nullptr) return nullptr;
  if (Character* c = movie->FindRecord(kEmptyClipCharacterId)) return c->kind == kCharSprite ? c : nullptr;
  Character* c = movie->DefineCharacter(kEmptyClipCharacterId);
  if (c == nullptr) return nullptr;
  c->kind = kCharSprite;
  c->frameCount = 1;
  c->streamLength = 0;
  c->definition = movie->reader.data();
  return c;
}

}  // namespace vxm
