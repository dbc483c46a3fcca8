// A small movie with clips and buttons for the natives that act on clips:
//   holder (sprite)  - inner (sprite) - nested (button)
//                    - direct (button)
//   plain (sprite, scaled 2 and moved 10 pixels right, its colour halved
//          in red) - a 20 x 20 pixel square
// Frame 2 removes plain.
#pragma once

#include "tests/tools/simple_buttons.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {

inline tools::Bytes ClipTestMovie(int version) {
  using namespace tools;
  MovieBuilder b(version);
  b.tags().Tag(Square(1, 20, {255, 0, 0, 255}));
  b.tags().Tag(EncodeButton(OneStateButton(2, 1)));
  auto place = [](uint16_t id, uint16_t depth, const char* name) {
    Placement p;
    p.characterId = id;
    p.depth = depth;
    if (name != nullptr) p.name = name;
    return EncodePlacement(p);
  };
  TagStream inner;
  inner.Tag(place(2, 1, "nested")).FrameEnd();
  b.tags().Tag(EncodeSprite(3, inner));
  TagStream holder;
  holder.Tag(place(3, 1, "inner")).Tag(place(2, 2, "direct")).FrameEnd();
  b.tags().Tag(EncodeSprite(4, holder));
  TagStream plain;
  plain.Tag(place(1, 1, nullptr)).FrameEnd();
  b.tags().Tag(EncodeSprite(5, plain));
  b.tags().Tag(place(4, 1, "holder"));
  Placement scaled;
  scaled.characterId = 5;
  scaled.depth = 2;
  scaled.name = "plain";
  scaled.matrix = MatrixRecord::ScaleTranslate(0x20000, 0x20000, 200, 0);
  tools::ColorTransformRecord half;
  half.hasMultipliers = true;
  half.multipliers[0] = 128;
  scaled.colorTransform = half;
  b.tags().Tag(EncodePlacement(scaled));
  b.tags().FrameEnd();
  b.tags().Tag(EncodeRemove2(2));
  b.tags().FrameEnd();
  return b.Build();
}

}  // namespace vxm::test
