// Coverage images from distance fields: one evaluation per pixel (grey) or
// three a third of a pixel apart (horizontal thirds), with whole rows and
// samples outside the glyph's live box skipped.
#include "text/antialias/distance_field_render.h"

#include <cmath>
#include <cstring>

#include "core/base/float_to_int.h"
#include "text/antialias/distance_field.h"

namespace vxm {
namespace {

// Each image pixel is mapped to field coordinates, the signed distance there is evaluated, and the
// two cutoffs turn it into a coverage byte. RenderGlyph reads the field's header first, since the
// live box that lets rows and samples be skipped comes from it, and then fills the image in the
// layout its format asks for. In the word layout the top byte carries run lengths of empty pixels.
constexpr uint32_t kEmptyRowWord = 0xFF000000u;

struct LiveBox {
  float x0, y0, x1, y1;
  bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  bool HoldsY(float y) const { return y >= y0 && y <= y1; }
};

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

LiveBox LiveBoxOf(const FieldHeader& h, const RenderParams& params) {
  // Farther from the glyph's box than the outside cutoff, coverage would come out as 0 anyway, so
  // nothing needs evaluating there.
  const float grow = std::fabs(params.outsideCutoff);
  return LiveBox{Clamp01(h.xMin - grow), Clamp01(h.yMin - grow), Clamp01(h.xMax + grow), Clamp01(h.yMax + grow)};
}

uint8_t SampleAt(const void* field, const RenderParams& params, const LiveBox& live, float x, float y) {
  if (!live.Holds(x, y)) return 0;
  return Coverage(params, EvaluateField(kDistanceFieldEngine, field, x, y));
}

void RenderGrey(const void* field, const RenderParams& p, const LiveBox& live, GlyphImage* image) {
  const float* m = p.map;
  for (uint32_t row = 0; row < image->height; ++row) {
    uint8_t* out = image->pixels + size_t{row} * image->width;
    const auto y = static_cast<float>(row);
    // Setup builds m[1] and m[3] from the same sine, so m[1] == 0 stands for an unrotated map,
    // where the whole row has one field y and can be dropped by a single test.
    if (m[1] == 0.0f && !live.HoldsY(m[4] * y + m[5])) {
      std::memset(out, 0, image->width);
      continue;
    }
    for (uint32_t column = 0; column < image->width; ++column) {
      const auto x = static_cast<float>(column);
      const float fx = m[0] * x + m[1] * y + m[2], fy = m[3] * x + m[4] * y + m[5];
      out[column] = SampleAt(field, p, live, fx, fy);
    }
  }
}

// Top bytes of a computed sub-pixel row: how many empty pixels follow.
void MarkEmptyRuns(uint32_t* words, uint32_t width) {
  // Starting at 1 counts the row's end as one more empty pixel. With A and B as covered pixels,
  // the row A 0 0 B 0 0 gets the top bytes 0 1 0 0 2 1.
  uint32_t counter = 1;
  for (uint32_t k = width; k-- > 0;) {
    if ((words[k] & 0xFFFFFF) == 0) {
      // The cap keeps the top byte at 254 or less, so 255 occurs only in rows that were skipped
      // whole.
      if (counter < 255) ++counter;
    } else {
      counter = 0;
    }
    const uint32_t top = counter > 1 ? counter - 1 : 0;
    words[k] = (words[k] & 0xFFFFFF) | top << 24;
  }
}

void RenderThirds(const void* field, const RenderParams& p, const LiveBox& live, GlyphImage* image) {
  const float* m = p.map;
  const float stepX = m[0] / 3.0f, stepY = m[3] / 3.0f;
  auto* words = reinterpret_cast<uint32_t*>(image->pixels);
  for (uint32_t row = 0; row < image->height; ++row) {
    uint32_t* out = words + size_t{row} * image->width;
    const auto y = static_cast<float>(row);
    if (m[1] == 0.0f) {
      const float fy = m[4] * y + m[5];
      if (!(live.HoldsY(fy - std::fabs(stepY)) && live.HoldsY(fy + std::fabs(stepY)))) {
        for (uint32_t column = 0; column < image->width; ++column) out[column] = kEmptyRowWord;
        continue;
      }
    }
    for (uint32_t column = 0; column < image->width; ++column) {
      const auto x = static_cast<float>(column);
      const float fx = m[0] * x + m[1] * y + m[2], fy = m[3] * x + m[4] * y + m[5];
      const uint32_t before = SampleAt(field, p, live, fx - stepX, fy - stepY);
      const uint32_t centre = SampleAt(field, p, live, fx, fy);
      const uint32_t after = SampleAt(field, p, live, fx + stepX, fy + stepY);
      out[column] = before << 16 | centre << 8 | after;
    }
    MarkEmptyRuns(out, image->width);
  }
}

}  // namespace

uint8_t Coverage(const RenderParams& params, float d) {
  // Written as a negation so that a distance that is not a number gives 0.
  if (!(d > params.outsideCutoff)) return 0;
  if (d >= params.insideCutoff) return 255;
  // Here outsideCutoff < d < insideCutoff, so the divisor is positive and t lies between 0 and 1.
  // With cutoffs -0.01 and 0.03, d = 0 gives t = 0.25 and, with exponent 1, the byte 64.
  float t = (d - params.outsideCutoff) / (params.insideCutoff - params.outsideCutoff);
  if (params.rampExponent != 1.0f) t = std::pow(t, params.rampExponent);
  const int32_t c = NearestInt32(static_cast<double>(t * 255.0f));
  return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
}

void RenderGlyph(uint32_t /*handle*/, const void* field, const RenderParams& params, GlyphImage* image) {
  if (image == nullptr || image->pixels == nullptr) return;
  FieldHeader header;
  if (!ReadFieldHeader(field, &header)) {
    const size_t bytes = size_t{image->width} * image->height * (image->format == 0 ? 1 : 4);
    std::memset(image->pixels, 0, bytes);
    return;
  }
  const LiveBox live = LiveBoxOf(header, params);
  if (image->format == 0) {
    RenderGrey(field, params, live, image);
  } else {
    RenderThirds(field, params, live, image);
  }
}

}  // namespace vxm
