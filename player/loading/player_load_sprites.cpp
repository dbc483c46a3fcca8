// Sprites that loads deliver into: sprites for the targets of URL streams,
// and the root sprite of a movie that takes the place of an existing clip.
#include "core/memory/garbage_collector.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

Sprite* Player::NewLoadTargetSprite() {
  auto* s = new (collector()) Sprite(this);
  if (s == nullptr) return nullptr;
  s->loadMode |= Sprite::kLoadIntoTarget;
  return s;
}

Sprite* Player::NewLoadHolderSprite() {
  auto* s = new (collector()) Sprite(this);
  if (s == nullptr) return nullptr;
  // A holder is its own movie, unlike the sprite made by NewLoadTargetSprite.
  GcStore(static_cast<TimelineThread*>(s), &s->movie, s);
  s->loadMode |= Sprite::kLoadIntoHolder;
  return s;
}

// Builds the new sprite and its character first, then copies the old clip's placement, removes the
// clip and places the new one at the same depth. A null returned before the removal leaves the old
// clip in place; after a failed placement the old clip is already gone.
Sprite* Player::ReplaceClipWithMovie(TimelineThread* clip) {
  if (clip == nullptr) return nullptr;
  DisplayObject* old = clip->displayObject;
  if (old == nullptr || old->parent == nullptr) return nullptr;
  DisplayObject* parent = old->parent;
  // A negative depth is the bitwise complement of the depth to look under: -5 leads to the child
  // at depth 4, and that child is the one replaced.
  if (old->depth < 0) {
    old = displayList().ChildAtDepth(parent, ~old->depth);
    if (old == nullptr) return nullptr;
  }

  auto* sprite = new (collector()) Sprite(this);
  if (sprite == nullptr) return nullptr;
  auto* character = new Character(sprite, kLoadedMovieId, kCharLoadedMovie, 0);
  if (character == nullptr) {
    delete sprite;
    return nullptr;
  }
  character->loadedMovie = sprite;
  character->flags |= kCharOwnedByObject;
  character->freePending = true;  // freed with the object that shows it

  // The old clip's placement, taken before the removal may destroy it.
  PlaceRecord record;
  record.character = character;
  record.depth = old->depth;
  record.matrix = old->matrix;
  record.colorTransform = old->extras().colorTransform;
  record.ratio = old->extras().ratio;
  record.clipDepth = old->extras().clipDepth;
  record.name = old->name;
  record.blendMode = old->extras().blendMode;
  record.flags = kPlaceHasCharacter | kPlaceHasMatrix | kPlaceHasColorTransform | kPlaceHasRatio | kPlaceHasName;
  if (record.clipDepth != 0) record.flags |= kPlaceHasClipDepth;
  // The timeline counts only if it points back at this very object; otherwise its clip actions are
  // not carried over.
  TimelineThread* oldTimeline = old->timeline != nullptr && old->timeline->displayObject == old ? old->timeline
                                                                                               : nullptr;
  if (oldTimeline != nullptr && oldTimeline->clipActions != nullptr) {
    record.flags |= kPlaceHasClipActions;
    record.clipActions = oldTimeline->clipActions;
    record.clipActionsLength = oldTimeline->clipActionsLength;
    record.clipActionsId = oldTimeline->clipActionsIdBase;
  }
  // Read now because the removal below may destroy the old object, after which its fields can't be
  // touched.
  uint32_t displayFlags = old->flags;

  displayList().RemoveAtDepth(parent, record.depth);
  DisplayObject* placed = displayList().PlaceObject(parent, &record);
  // Placing must also have tied the new object to this sprite. On failure the character has one
  // owner to free it: the placed object if there is one, otherwise this function. The sprite is
  // deleted here either way.
  if (placed == nullptr || placed->timeline != sprite) {
    if (placed != nullptr) {
      displayList().Unlink(placed);
      displayList().DestroyObject(placed);  // frees the character with its last user
    } else {
      delete character;
    }
    delete sprite;
    return nullptr;
  }
  // Only the listed flags carry over, and they are added to those that PlaceObject set, so none of
  // the new object's own flags is cleared.
  placed->flags |= displayFlags & (kObjVisible | kObjMovedByScript | kObjCreatedByScript | kObjLockRoot |
                                   kObjScriptMask | kObjAutomaticName);
  sprite->clipActionsIdBase = record.clipActionsId;
  return sprite;
}

}  // namespace vxm
