// The context keeps the records of retired active edges for the edges of
// later rows and passes: a context that drew other scenes before draws the
// pixels a fresh one draws, at every factor, in one pass and in bands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/random_scenes.h"

namespace vxm {
namespace {

using namespace vxm::testing;

std::vector<uint8_t> Pixels(const PixelSurface& surface) {
  return {surface.bits, surface.bits + size_t(surface.rowBytes) * size_t(surface.height)};
}

TEST(ActiveEdgeRecords, ContextThatDrewOtherScenesDrawsAsAFreshOne) {
  const struct Case {
    int factor, threads, width, height;
  } cases[] = {{1, 1, 300, 200}, {2, 1, 300, 200}, {4, 1, 330, 240}, {4, 4, 420, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE("factor " + std::to_string(c.factor) + " threads " + std::to_string(c.threads));
    // Scenes of growing size first, then a small one: many records are
    // retired and taken again, and the last pass needs fewer than are kept.
    const std::vector<std::vector<SceneShape>> before = {RandomScene(c.width, c.height, 60, 11),
                                                         RandomScene(c.width, c.height, 400, 12)};
    const auto scene = RandomScene(c.width, c.height, 150, uint32_t(13 + c.factor));
    PixelSurface used(c.width, c.height, kFormat32Alpha), fresh(c.width, c.height, kFormat32Alpha);
    SceneRenderer reused(c.factor);
    reused.context().bandThreads = c.threads;
    reused.context().bandMinimumPixels = 0;
    for (const auto& shapes : before) {
      FillSurface(&used, 0xFFFFFFFF);
      reused.Render(shapes, &used);
    }
    FillSurface(&used, 0xFF808080);
    reused.Render(scene, &used);
    SceneRenderer first(c.factor);
    first.context().bandThreads = c.threads;
    first.context().bandMinimumPixels = 0;
    FillSurface(&fresh, 0xFF808080);
    first.Render(scene, &fresh);
    EXPECT_EQ(reused.context().lastPassBands, first.context().lastPassBands);
    EXPECT_TRUE(Pixels(used) == Pixels(fresh));
    // The scene drew something over the backdrop.
    PixelSurface backdrop(c.width, c.height, kFormat32Alpha);
    FillSurface(&backdrop, 0xFF808080);
    EXPECT_FALSE(Pixels(fresh) == Pixels(backdrop));
  }
}

}  // namespace
}  // namespace vxm
