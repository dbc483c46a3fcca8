// The render build of shape and morph-shape characters: walks the records of
// a ShapeParser and turns edges into rasterizer edges (fills through an
// EdgeBuilder, lines through a Stroker), with the mapped second pass of a
// scale-9 grid; plus the colour fill records that text builders use.
#pragma once

#include <cstdint>

#include "player/movie/shape_parser.h"
#include "render/display/edge_builder.h"
#include "render/raster/raster_edge.h"

namespace vxm {

struct SColorTransform;

// What the build needs of the display object and its player.
struct ShapeBuildTarget {
  EdgeOwner* owner = nullptr;     // the display list's edge owner
  RasterEdge** edges = nullptr;   // the object's edge list
  bool isMask = false;            // the object has a clip depth
  bool* corruptMovie = nullptr;   // the player's corrupt-movie flag
};

// The parser stands at the style group (withStyles) or at the records.
// False when nothing was built.
bool BuildShape(ShapeParser* parser, const ShapeBuildTarget& target, bool withStyles, bool noStrokes);
// The parser stands at the end-shape offset of a morph character (data of
// the movie loaded so far; the parser's ratio set).
bool BuildMorph(ShapeParser* parser, const ShapeBuildTarget& target);

// A solid fill record of the colour (straight bytes), transformed when a
// non-identity transform is given, chained at the head of `*chain` with
// order number (*order)++. Null when memory ran out.
FillRecord* NewColorFill(RasterContext* context, FillRecord** chain, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha, const SColorTransform* transform, uint32_t* order);
// A fill record chained at the head of `*chain`; for a mask (an object with
// a clip depth) it is the clip-mask record, else the caller's to fill in.
// Null when memory ran out.
FillRecord* NewObjectFill(RasterContext* context, FillRecord** chain, bool mask);
// A glyph-coverage fill record (kind 3 when opaqueKind, else 4).
FillRecord* NewGlyphFill(RasterContext* context, FillRecord** chain, uint32_t* order, bool opaqueKind);

}  // namespace vxm
