// The shapes of the shape parser's fuzz corpus, and mutations of them, drawn
// as a stage of many placed copies: banded rendering gives the pixels of a
// single pass for every one, corrupt or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/memory/fixed_allocator.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "player/display/shape_render_build.h"
#include "player/movie/shape_parser.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/fill_painters.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kTagCodes[10] = {2, 22, 32, 67, 80, 83, 46, 68, 81, 84};
constexpr int kWidth = 360, kHeight = 280, kCopies = 24;

std::vector<Bytes> CorpusShapes() {
  std::vector<Bytes> shapes;
  for (const auto& entry : std::filesystem::directory_iterator(VXM_SHAPE_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    shapes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return shapes;
}

// A few byte edits past the header (tag, ratio and factor bytes stay).
Bytes Mutated(const Bytes& seed, uint32_t* state) {
  auto next = [state] {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
  };
  Bytes out = seed;
  if (out.size() <= 4) return out;
  for (int i = 0, edits = 1 + int(next() % 4); i < edits; ++i) {
    const size_t at = 4 + next() % (out.size() - 4);
    out[at] = next() % 2 ? uint8_t(next()) : uint8_t(out[at] ^ (1u << (next() % 8)));
  }
  return out;
}

// Parses the definition kCopies times at different places, scales and
// rotations into one frame and draws it; the number of bands is returned,
// and the fill kinds of the frame as bits 1 << kind.
int DrawStage(const Bytes& data, int factor, int threads, PixelSurface* surface, uint32_t* kinds = nullptr) {
  static FixedAllocator* edgeAllocator = [] {
    InitMemory();
    return new FixedAllocator(ProcessPageHeap(), sizeof(RasterEdge));
  }();
  const int code = kTagCodes[data[0] % 10];
  const bool morph = data[0] % 10 >= 6;
  RasterContext context;
  InstallFillPainters(context.tables);
  context.bandThreads = threads;
  context.bandMinimumPixels = 0;
  context.BeginFrame(surface, nullptr, factor);
  context.ResetBuckets();
  EdgeOwner owner;
  owner.rasterFactor = factor;
  owner.edgeAllocator = edgeAllocator;
  std::vector<RasterEdge*> edgeChains;
  std::vector<FillRecord*> fillChains;
  for (int copy = 0; copy < kCopies; ++copy) {
    const double scale = factor / 20.0 * (0.5 + (copy % 5) * 0.4);
    const double angle = copy * 0.37;
    SMatrix matrix;
    SMatrix::SetFromDoubles(&matrix, scale * std::cos(angle), scale * std::sin(angle), -scale * std::sin(angle),
                            scale * std::cos(angle), factor * double((copy * 53) % kWidth - 20),
                            factor * double((copy * 37) % kHeight - 20));
    ShapeParserSettings settings{8, false, 8, factor, nullptr};
    ShapeParser parser(settings, data.data() + 4, int32_t(data.size() - 4), 0, matrix);
    parser.SetFormatForTag(code);
    parser.ratio = uint16_t(data[1] | data[2] << 8);
    parser.raster = &context;
    RasterEdge* edges = nullptr;
    FillRecord* fills = nullptr;
    parser.target = &fills;
    bool corrupt = false;
    ShapeBuildTarget target{&owner, &edges, false, &corrupt};
    if (morph) BuildMorph(&parser, target);
    else BuildShape(&parser, target, true, false);
    // Each copy above the last, as the display list keys its objects.
    for (FillRecord* f = fills; f; f = f->chain) {
      f->key = (f->key & 0xFF) | uint32_t(copy + 1) << 8;
      if (kinds) *kinds |= 1u << f->kind;
    }
    context.AddObject(edges, fills, nullptr, nullptr);
    edgeChains.push_back(edges);
    fillChains.push_back(fills);
  }
  context.PaintBands();
  const int bands = context.lastPassBands;
  context.ResetBuckets();
  for (RasterEdge* e : edgeChains) FreeEdgeChain(&owner, e);
  for (FillRecord* f : fillChains) FreeFillChain(f);
  return bands;
}

TEST(BandedShapes, CorpusShapesAndMutationsMatchOnePass) {
  const std::vector<Bytes> corpus = CorpusShapes();
  ASSERT_FALSE(corpus.empty());
  uint32_t state = 20261228;
  int banded = 0, frames = 0, bandedGradients = 0;
  for (const Bytes& seed : corpus) {
    ASSERT_GE(seed.size(), 4u);
    for (int variant = 0; variant < 12; ++variant) {
      const Bytes data = variant == 0 ? seed : Mutated(seed, &state);
      for (int factor : {2, 4}) {
        PixelSurface single(kWidth, kHeight, kFormat32Alpha), many(kWidth, kHeight, kFormat32Alpha);
        std::memset(single.bits, 0x5A, size_t(single.rowBytes) * kHeight);
        std::memset(many.bits, 0x5A, size_t(many.rowBytes) * kHeight);
        ASSERT_EQ(DrawStage(data, factor, 1, &single), 1);
        uint32_t kinds = 0;
        const bool inBands = DrawStage(data, factor, 4, &many, &kinds) > 1;
        banded += inBands;
        bandedGradients += inBands && (kinds & (1u << kFillGradient));
        ++frames;
        ASSERT_EQ(std::memcmp(single.bits, many.bits, size_t(single.rowBytes) * kHeight), 0)
            << "seed of " << seed.size() << " bytes, variant " << variant << ", factor " << factor;
      }
    }
  }
  // Solid and gradient shapes are banded.
  EXPECT_GT(banded, frames / 4);
  EXPECT_GT(bandedGradients, 0);
}

}  // namespace
}  // namespace vxm
