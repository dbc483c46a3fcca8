// Turning a distance field into the coverage image of one glyph at one size,
// pen position, rotation and set of cutoffs: its pixel placement, the map
// from image pixels to field coordinates, and per pixel one coverage byte
// (grey) or three coverages a third of a pixel apart (horizontal thirds).
#pragma once

#include <cstdint>

#include "text/antialias/distance_field_outline.h"
#include "text/antialias/glyph_cache.h"

namespace vxm {

constexpr uint32_t kSubPixelGrey = 0;
constexpr uint32_t kSubPixelThirds = 1;

constexpr uint32_t kGridFitNone = 0;
constexpr uint32_t kGridFitPixel = 1;
constexpr uint32_t kGridFitSubPixel = 2;

struct DrawParams {
  float penX, penY;  // pixels
  float size;        // points
  uint32_t resolution;  // 72, so that the size is in pixels
  float xScale, yScale;
  float pivotX, pivotY;
  float angle;  // radians
  uint32_t subPixelMode;
  uint32_t gridFit;
  float insideCutoff, outsideCutoff;  // pixels
  float rampExponent;
};

struct RenderParams {
  float map[6];  // field x = m0 X + m1 Y + m2, field y = m3 X + m4 Y + m5
  float zero[2];
  float one;
  uint32_t subPixelMode;
  float insideCutoff, outsideCutoff;  // field units
  float rampExponent;
  float fieldPerPixel;  // k
};

struct GlyphPlacement {
  int32_t left, top;
  uint16_t width, height;
};

// Kept in a glyph image's extra words.
constexpr uint32_t kFitRecordWords = 11;
constexpr uint32_t kFitGridFitting = 1u << 0;
constexpr uint32_t kFitSubPixelPlacement = 1u << 1;
constexpr uint32_t kFitSubPixelGridFit = 1u << 3;

struct FitRecord {
  uint32_t flags;
  uint32_t zero[2];
  float xOffset, yOffset;  // the field's
  float sx, sy;            // pixels per field unit
  float unitX, unitY;      // pixels per outline unit
  float zoneUnitX, zoneUnitY;
};
static_assert(sizeof(FitRecord) == 4 * kFitRecordWords);

// Plain and fitted scales in pixels per outline unit, fit offsets in pixels.
struct GlyphMetrics {
  float xScale, yScale;
  float fittedXScale, fittedYScale;
  float xFitOffset, yFitOffset;
};

// Coverage byte of a signed distance d in field units.
uint8_t Coverage(const RenderParams& params, float d);

// Placement and render map of a glyph; a null field gives width and height
// 0. Any output pointer may be null.
void SetupRender(uint32_t handle, const void* field, const DrawParams& draw, RenderParams* render,
                 GlyphPlacement* placement, GlyphMetrics* metrics, FitRecord* fit);
// The same before the field exists, from the frame the builder would use.
void SetupFromOutline(uint32_t handle, const GlyphOutline* outline, const DrawParams& draw, RenderParams* render,
                      GlyphPlacement* placement, GlyphMetrics* metrics, FitRecord* fit);

// Placement of an already rendered, axis-aligned image at a new pen
// position; offsets (when given) gets the image origin in pixels.
void PlaceImage(uint32_t handle, const float pen[2], const FitRecord& fit, GlyphPlacement* placement,
                float offsets[2]);

// Fills image (format 0: a byte a pixel, else a word a pixel) from the field.
void RenderGlyph(uint32_t handle, const void* field, const RenderParams& params, GlyphImage* image);

}  // namespace vxm
