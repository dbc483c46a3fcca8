// The frames of the placement benchmarks' movies: frame 1 places character 1
// at every depth, each later frame moves all of them one pixel further.
#pragma once

#include <cstdint>

#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm {

inline void AddPlacementFrames(tools::MovieBuilder& m, int frames, int placements) {
  for (int f = 0; f < frames; ++f) {
    for (int p = 0; p < placements; ++p) {
      tools::Placement place;
      place.move = f > 0;
      place.depth = static_cast<uint16_t>(p + 1);
      if (f == 0) place.characterId = 1;
      place.matrix = tools::MatrixRecord::Translate(f * 20, p * 20);
      m.tags().Tag(tools::EncodePlacement(place));
    }
    m.tags().FrameEnd();
  }
}

}  // namespace vxm
