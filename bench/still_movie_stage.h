// A movie on a 32-bit stage of its own, for the benchmarks of the stage
// pass: its first frame shown at the stage's size (the stage view at factor
// 2) and drawn once, the timeline stopped.
#pragma once

#include <utility>

#include "core/memory/garbage_collector.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "player/player_core.h"
#include "render/pixels/pixel_surface.h"
#include "tools/lib/movie_builder.h"

namespace vxm {

struct StillMovieStage {
  StillMovieStage(int width, int height, tools::Bytes bytes)
      : pixels{width, height, kFormat32}, file(std::move(bytes)) {
    player->InitCore();
    DisplayList& list = player->displayList();
    list.SetSurface(&pixels);
    list.SetStageView({0, width * 20, 0, height * 20}, {0, width, 0, height}, 2, 0);
    movie = new (gc) Sprite(player);
    player->SetLevel(0, movie);
    movie->PushMovieBytes(file.data(), file.size());
    movie->GotoFrame(0, false);
    movie->StopPlaying();
    list.RenderDirtyRegions();
    list.ClearScreenRects();
  }
  ~StillMovieStage() {
    player->displayList().SetSurface(nullptr);
    delete player;
    delete gc;
  }
  StillMovieStage(const StillMovieStage&) = delete;
  StillMovieStage& operator=(const StillMovieStage&) = delete;

  GarbageCollector* gc = new GarbageCollector();
  PlayerCore* player = new PlayerCore(gc);
  PixelSurface pixels;
  Sprite* movie = nullptr;
  tools::Bytes file;
};

}  // namespace vxm
