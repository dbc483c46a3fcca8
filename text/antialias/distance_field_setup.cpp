// Placement of a glyph image: the pixel box of the field's unit square
// mapped to the device, optional horizontal sub-pixel widening, rotation
// about the pen, and the inverse map from image pixels to field units.
#include <cmath>
#include <cstring>

#include "core/base/float_to_int.h"
#include "text/antialias/distance_field.h"
#include "text/antialias/distance_field_render.h"

namespace vxm {
namespace {

// Works out where a glyph image lies and how its pixels map back into the field. SetupRender takes
// the frame from a finished field and SetupFromOutline computes it from the outline; both pass it
// to Setup, which scales, rotates, rounds the box to whole pixels and inverts the map. The fit
// record it leaves holds what PlaceImage needs to place the same image again at another pen
// position.
constexpr float kSubPixelWidening = 1.6666666f;
constexpr float kSubPixelLeft = 0.16666667f;

struct FieldPlace {
  float scale, em, xOffset, yOffset;
};

// Floors before truncating, so negative positions also go down: -0.3 becomes -1, not 0.
int32_t FloorToInt(float v) { return TruncateInt32(std::floor(static_cast<double>(v))); }

// round(extent + widen) as a 16-bit size; 0 for an empty or impossible box.
uint16_t BoxSize(float low, float high, float widen) {
  if (!(high > low)) return 0;
  const int32_t n = NearestInt32(static_cast<double>(high - low + widen));
  return n > 0 && n <= 0xFFFF ? static_cast<uint16_t>(n) : 0;
}

void Setup(const FieldPlace& f, const DrawParams& draw, RenderParams* render, GlyphPlacement* placement,
           GlyphMetrics* metrics, FitRecord* fit) {
  const float pixels = draw.size * static_cast<float>(draw.resolution) / 72.0f;
  // Pixels per field unit. An outline box 1000 units square has a frame side of 1400 and em
  // 0.7314, so at size 20 and scale 1 the unit square is 27.34 pixels wide; the image gets 28
  // columns, or 29 when widened.
  const float sx = pixels * draw.xScale / f.em, sy = pixels * draw.yScale / f.em;
  const bool rotated = draw.angle != 0.0f;
  const bool gridFitting = !rotated && draw.gridFit != kGridFitNone;
  const bool widened = gridFitting && (draw.subPixelMode == kSubPixelThirds ||
                                       (draw.subPixelMode == kSubPixelGrey && draw.gridFit == kGridFitSubPixel));
  // The outline's origin lies at (xOffset, yOffset) in the field and must land on the pen, which
  // puts the field's own origin here.
  float ox = draw.penX - sx * f.xOffset, oy = draw.penY - sy * f.yOffset;
  // (a, b) is the device vector of the field's x axis and (c, d) that of its y axis.
  float a = sx, b = 0.0f, c = 0.0f, d = sy;
  if (rotated) {
    const float cosine = std::cos(draw.angle), sine = std::sin(draw.angle);
    a = cosine * sx, c = -sine * sy, b = sine * sx, d = cosine * sy;
    const float rx = ox - draw.pivotX, ry = oy - draw.pivotY;
    ox = draw.pivotX + (cosine * rx - sine * ry);
    oy = draw.pivotY + (sine * rx + cosine * ry);
  }
  const float xMin = std::fmin(std::fmin(0.0f, a), std::fmin(c, a + c));
  const float xMax = std::fmax(std::fmax(0.0f, a), std::fmax(c, a + c));
  const float yMin = std::fmin(std::fmin(0.0f, b), std::fmin(d, b + d));
  const float yMax = std::fmax(std::fmax(0.0f, b), std::fmax(d, b + d));
  GlyphPlacement place{};
  place.width = BoxSize(xMin, xMax, widened ? kSubPixelWidening : 1.0f);
  place.height = BoxSize(yMin, yMax, 1.0f);
  if (place.width == 0 || place.height == 0) place.width = place.height = 0;
  // Adding 0.5 rounds to the nearest pixel. When widened, the edge moves a third of a pixel left
  // while the width grows by two thirds, so each side gains a third: 10.6 gives 11 plain and 10
  // widened.
  place.left = FloorToInt(xMin + ox + (widened ? kSubPixelLeft : 0.5f));
  place.top = FloorToInt(yMin + oy + 0.5f);
  // From here on the origin is relative to the image's corner, so the map below takes image
  // columns and rows, not device positions.
  ox -= static_cast<float>(place.left);
  oy -= static_cast<float>(place.top);
  if (placement != nullptr) *placement = place;

  if (render != nullptr) {
    float det = a * d - c * b;
    // A zero scale, as from size 0, has no inverse; the placement is already empty then, and this
    // only avoids dividing by zero.
    if (det == 0.0f) det = 1.0f;
    RenderParams r{};
    r.map[0] = d / det;
    r.map[1] = -c / det;
    r.map[2] = (c * oy - d * ox) / det;
    r.map[3] = -b / det;
    r.map[4] = a / det;
    r.map[5] = (b * ox - a * oy) / det;
    r.one = 1.0f;
    r.subPixelMode = draw.subPixelMode;
    const float sum = sx + sy;
    // The inverse of the mean of both scales, since one pair of cutoffs serves both axes. Scales
    // of 20 and 30 give 0.04, so a cutoff of 0.5 pixels becomes 0.02 field units.
    r.fieldPerPixel = sum == 0.0f ? 0.0f : 2.0f / sum;
    r.insideCutoff = r.fieldPerPixel * draw.insideCutoff;
    r.outsideCutoff = r.fieldPerPixel * draw.outsideCutoff;
    r.rampExponent = draw.rampExponent;
    *render = r;
  }
  const float unitX = sx * f.scale, unitY = sy * f.scale;
  if (metrics != nullptr) *metrics = GlyphMetrics{unitX, unitY, unitX, unitY, 0.0f, 0.0f};
  if (fit != nullptr) {
    FitRecord record{};
    record.flags = (gridFitting ? kFitGridFitting : 0) | (widened ? kFitSubPixelPlacement : 0) |
                   (gridFitting && draw.gridFit == kGridFitSubPixel ? kFitSubPixelGridFit : 0);
    record.xOffset = f.xOffset, record.yOffset = f.yOffset;
    record.sx = sx, record.sy = sy;
    record.unitX = record.zoneUnitX = unitX;
    record.unitY = record.zoneUnitY = unitY;
    *fit = record;
  }
}

void SetupNothing(RenderParams* render, GlyphPlacement* placement, GlyphMetrics* metrics, FitRecord* fit) {
  if (render != nullptr) *render = RenderParams{};
  if (placement != nullptr) *placement = GlyphPlacement{};
  if (metrics != nullptr) *metrics = GlyphMetrics{};
  if (fit != nullptr) *fit = FitRecord{};
}

}  // namespace

void SetupRender(uint32_t /*handle*/, const void* field, const DrawParams& draw, RenderParams* render,
                 GlyphPlacement* placement, GlyphMetrics* metrics, FitRecord* fit) {
  FieldHeader header;
  if (!ReadFieldHeader(field, &header)) {
    SetupNothing(render, placement, metrics, fit);
    return;
  }
  Setup(FieldPlace{header.scale, header.em, header.xOffset, header.yOffset}, draw, render, placement, metrics, fit);
}

void SetupFromOutline(uint32_t /*handle*/, const GlyphOutline* outline, const DrawParams& draw, RenderParams* render,
                      GlyphPlacement* placement, GlyphMetrics* metrics, FitRecord* fit) {
  if (outline == nullptr) {
    SetupNothing(render, placement, metrics, fit);
    return;
  }
  const FieldFrame frame = FrameOf(*outline);
  Setup(FieldPlace{frame.scale, frame.em, frame.xOffset, frame.yOffset}, draw, render, placement, metrics, fit);
}

// Repeats Setup's rounding for the unrotated case, where the box's low corner is the smaller of 0
// and the scale. The two must stay in step, or a reused image would land on another pixel than a
// fresh one. Width and height are left as they are.
void PlaceImage(uint32_t /*handle*/, const float pen[2], const FitRecord& fit, GlyphPlacement* placement,
                float offsets[2]) {
  const bool widened = (fit.flags & kFitSubPixelPlacement) != 0;
  const float ox = pen[0] - fit.sx * fit.xOffset, oy = pen[1] - fit.sy * fit.yOffset;
  const int32_t left = FloorToInt(std::fmin(fit.sx, 0.0f) + ox + (widened ? kSubPixelLeft : 0.5f));
  const int32_t top = FloorToInt(std::fmin(fit.sy, 0.0f) + oy + 0.5f);
  if (placement != nullptr) placement->left = left, placement->top = top;
  if (offsets != nullptr) {
    offsets[0] = ox - static_cast<float>(left);
    offsets[1] = oy - static_cast<float>(top);
  }
}

}  // namespace vxm
