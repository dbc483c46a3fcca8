// fuzz-links: vxm_builtins
// Whole movies played through a player core: every tag handler runs, the
// root timeline and its clips advance, seek backwards and forwards and
// search labels; unloaded clips are removed as the frame driver would;
// the stage is rendered and queried; the bitmaps are decoded.
#include <cstddef>
#include <cstdint>

#include "core/memory/garbage_collector.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "render/display/display_surface.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {
namespace {

// Advances every live timeline once, as the frame driver does.
void AdvanceAll(PlayerCore* player) {
  DisplayList& list = player->displayList();
  int32_t n = list.timelines.Count();
  for (int32_t i = 0; i < n && i < list.timelines.Count(); ++i) {
    static_cast<TimelineThread*>(list.timelines.At(i))->AdvanceFrame();
  }
  list.RemoveUnloadedClips();
  for (int q = 0; q < kQueueCount; ++q) list.queues[q]->Clear();
}

}  // namespace
}  // namespace vxm

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vxm;
  static GarbageCollector* gc = new GarbageCollector();
  auto* player = new PlayerCore(gc);
  PixelSurface pixels(64, 48, kFormat32);
  const bool ready = player->InitCore();
  if (ready) {
    DisplayList& list = player->displayList();
    list.SetSurface(&pixels);
    auto* movie = new (gc) Sprite(player);
    player->SetLevel(0, movie);
    // In two pieces, so that the streaming paths run too.
    size_t first = size / 2;
    movie->PushMovieBytes(data, first);
    movie->GotoFrame(0, false);
    movie->PushMovieBytes(data + first, size - first);
    list.SetStageView(movie->frameRect, SRect{0, 64, 0, 48}, 1 + static_cast<int>(size % 3), 0);
    for (int tick = 0; tick < 8; ++tick) {
      AdvanceAll(player);
      // The stage pass and the point query over whatever the movie drew.
      list.RenderDirtyRegions();
      list.ClearScreenRects();
      list.ObjectAtPoint(SPoint{tick * 8, tick * 6});
    }
    movie->GotoFrame(1, true);
    movie->GotoFrame(0, true);
    movie->FindLabel("a", 0);
    movie->GotoAndStop(3);
    // Every bitmap the movie defined is decoded as a renderer would.
    for (Character* head : movie->buckets) {
      for (Character* c = head; c != nullptr; c = c->next) movie->DecodeBitmap(c);
    }
  }
  if (ready) player->displayList().SetSurface(nullptr);
  delete player;
  gc->Collect();
  return 0;
}
