// fuzz-links: vxm_builtins
// Glyph outlines through the distance-field builder, then the field read
// back and rendered. The outline has the shape the glyph painter extracts
// from a font: it starts with a move (an edge before any move starts at the
// origin), holds at least two segments and its bounds cover every edge's
// start, end and control point.
// Input: byte 0 the build level (bits 0-1: 3, 4, 7, or byte 1 as it
// stands) and the coordinate scale (bits 2-3: 1, 1/20 as fonts of the third
// kind, 64, 65536: far outside the em square); byte 1 the rendering (bits
// 0-5: 4 + size in pixels, bit 6 thirds, bit 7 no grid fitting); then up to
// 64 segments of 9 bytes: kind (low 2 bits: 0 move, 1 line, 2 or 3 curve),
// x, y, control x, control y as signed 16-bit little-endian numbers.
// A field that breaks its own header, or evaluates to NaN, stops the run.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "text/antialias/distance_field.h"
#include "text/antialias/distance_field_build.h"
#include "text/antialias/distance_field_render.h"
#include "text/antialias/glyph_cache.h"

namespace vxm {
namespace {

constexpr size_t kSegmentBytes = 9;
constexpr size_t kMaxSegments = 64;
constexpr uint32_t kMaxImagePixels = 128 * 128;

float Coordinate(const uint8_t* p, float scale) { return float(int16_t(uint16_t(p[0] | p[1] << 8))) * scale; }

void Check(bool condition) {
  if (!condition) std::abort();
}

void Run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  static const uint32_t engine = [] {
    InitMemory();
    return OpenEngine();
  }();
  static constexpr uint32_t kLevels[3] = {3, 4, 7};
  static constexpr float kScales[4] = {1.0f, 1.0f / 20.0f, 64.0f, 65536.0f};
  const uint32_t level = (data[0] & 3) == 3 ? data[1] : kLevels[data[0] & 3];
  const float scale = kScales[(data[0] >> 2) & 3];

  std::vector<OutlineSegment> segments;
  uint32_t contours = 0;
  bool haveBounds = false;
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  auto grow = [&](float x, float y) {
    if (!haveBounds) {
      xMin = xMax = x, yMin = yMax = y;
      haveBounds = true;
      return;
    }
    xMin = std::fmin(xMin, x), xMax = std::fmax(xMax, x);
    yMin = std::fmin(yMin, y), yMax = std::fmax(yMax, y);
  };
  float penX = 0, penY = 0;
  for (size_t at = 2; at + kSegmentBytes <= size && segments.size() < kMaxSegments; at += kSegmentBytes) {
    const uint8_t* s = data + at;
    const uint32_t kind = (s[0] & 3) == 3 ? kSegmentCurve : s[0] & 3;
    const float x = Coordinate(s + 1, scale), y = Coordinate(s + 3, scale);
    const float cx = Coordinate(s + 5, scale), cy = Coordinate(s + 7, scale);
    if (kind == kSegmentMove) {
      segments.push_back({kSegmentMove, x, y, 0, 0});
      ++contours;
    } else {
      if (segments.empty()) {
        segments.push_back({kSegmentMove, 0, 0, 0, 0});
        ++contours;
      }
      grow(penX, penY);
      grow(x, y);
      if (kind == kSegmentCurve) grow(cx, cy);
      segments.push_back({kind, x, y, kind == kSegmentCurve ? cx : 0, kind == kSegmentCurve ? cy : 0});
    }
    penX = x, penY = y;
  }
  if (segments.size() < 2 || !haveBounds) return;

  GlyphOutline outline{};
  outline.xMin = xMin, outline.yMin = yMin, outline.xMax = xMax, outline.yMax = yMax;
  outline.emSize = 1024.0f;
  outline.glyphCode = 'g';
  outline.contourCount = contours;
  outline.segmentCount = uint32_t(segments.size());
  outline.segments = segments.data();
  void* field = BuildDistanceField(engine, &outline, FieldBuildParams{level, 0.0002f, 0});
  if (field == nullptr) return;

  FieldHeader header;
  Check(ReadFieldHeader(field, &header));
  Check(header.size >= kFieldHeaderSize && header.size <= kFieldMaxSize && header.size == FieldSize(engine, field));
  Check(header.cellCount > 0);
  // The unit square's corners, centre and the input's own points.
  const float points[][2] = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 1}, {1, 0}};
  for (const auto& p : points) Check(!std::isnan(EvaluateField(engine, field, p[0], p[1])));
  for (size_t at = 2; at + 2 <= size && at < 2 + 16; at += 2)
    Check(!std::isnan(EvaluateField(engine, field, data[at] / 255.0f, data[at + 1] / 255.0f)));

  // One glyph image from it (a small one: a glyph many em squares wide
  // makes a picture of millions of pixels, which costs time, not coverage).
  DrawParams draw{};
  draw.penX = 3.25f;
  draw.penY = -20.5f;
  draw.size = float(4 + (data[1] & 0x3F));
  draw.resolution = 72;
  draw.xScale = draw.yScale = 1;
  draw.pivotX = draw.penX, draw.pivotY = draw.penY;
  draw.subPixelMode = (data[1] & 0x40) != 0 ? kSubPixelThirds : kSubPixelGrey;
  draw.gridFit = (data[1] & 0x80) != 0 ? kGridFitNone : kGridFitPixel;
  draw.insideCutoff = 0.5f;
  draw.outsideCutoff = -0.56f;
  draw.rampExponent = 1;
  RenderParams render{};
  GlyphPlacement placement{};
  SetupRender(engine, field, draw, &render, &placement, nullptr, nullptr);
  if (uint32_t{placement.width} * placement.height > kMaxImagePixels) {
    FreeData(engine, field);
    return;
  }
  if (GlyphImage* image = NewGlyphImage(engine, uint16_t(draw.subPixelMode), placement.width, placement.height,
                                        kFitRecordWords)) {
    RenderGlyph(engine, field, render, image);
    ReleaseGlyphImage(engine, image);
  }
  FreeData(engine, field);
}

}  // namespace
}  // namespace vxm

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::Run(data, size);
  return 0;
}
