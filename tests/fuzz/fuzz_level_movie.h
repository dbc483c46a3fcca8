// The one-frame movie of the text fuzz targets played as level 0 of a core
// player: the builder's tags, then the character placed at depth 1.
#pragma once

#include <cstdint>

#include "core/memory/garbage_collector.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "player/player_core.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::fuzz {

// The first object of the movie's display list (null when nothing was placed).
inline DisplayObject* PlayAtLevelZero(PlayerCore* player, GarbageCollector* gc, tools::MovieBuilder& b,
                                      uint16_t characterId) {
  tools::Placement p;
  p.characterId = characterId;
  p.depth = 1;
  b.tags().Tag(tools::EncodePlacement(p));
  b.tags().FrameEnd();
  const tools::Bytes movieBytes = b.Build();
  auto* movie = new (gc) Sprite(player);
  player->SetLevel(0, movie);
  movie->PushMovieBytes(movieBytes.data(), movieBytes.size());
  movie->GotoFrame(0, false);
  DisplayObject* root = player->displayList().root;
  return root != nullptr && root->firstChild != nullptr ? root->firstChild->firstChild : nullptr;
}

}  // namespace vxm::fuzz
