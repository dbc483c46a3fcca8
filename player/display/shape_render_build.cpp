/*
 * Turns the records of a shape into rasterizer edges and creates the fill records those edges
 * point to. BuildShape and BuildMorph pull records from the parser one by one: style changes set
 * the fills or restart the stroke in a BuildPasses, and edges go to whichever of fill and stroke
 * is active. A morph reads a second parser in step and blends both edges by the ratio. With a
 * scale-9 mapper the edges run through two passes, and the bitmap and gradient fills can be
 * prepared with their mapping only after the last edge, when both bounds are complete. The new
 * fill records are linked in at the head of a chain, and the list position saved at the start
 * marks where they end.
 */
#include "player/display/shape_render_build.h"

#include "player/display/scale9_mapper.h"
#include "render/display/stroker.h"
#include "render/raster/color_transform.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

constexpr uint32_t kUnmappedBounds = EdgeBuilder::kBoundsOnly | EdgeBuilder::kBoundsFirst;
constexpr uint32_t kMappedBounds = EdgeBuilder::kBoundsSecond;

int32_t MorphLerp(int32_t start, int32_t end, uint16_t ratio) {
  // The difference is taken in 64 bits so that it cannot overflow. Adding bit 15 rounds to
  // nearest: from 0 to 101 at ratio 32768 the shift gives 50 and the bit adds 1, so 51. From 0 to
  // 100 at ratio 65535 it gives 99 + 1 = 100.
  const int64_t product = (int64_t{end} - start) * ratio;
  return static_cast<int32_t>(start + (product >> 16) + ((product >> 15) & 1));
}

Curve LerpCurve(const Curve& s, const Curve& e, uint16_t ratio) {
  Curve c;
  c.x0 = MorphLerp(s.x0, e.x0, ratio), c.y0 = MorphLerp(s.y0, e.y0, ratio);
  c.x1 = MorphLerp(s.x1, e.x1, ratio), c.y1 = MorphLerp(s.y1, e.y1, ratio);
  // If either side is a line the result is a line between the blended end points, and the control
  // point of the other side plays no part.
  if (s.isLine || e.isLine) return Curve::MakeLine(c.P0(), c.P1());
  c.cx = MorphLerp(s.cx, e.cx, ratio), c.cy = MorphLerp(s.cy, e.cy, ratio);
  c.isLine = 0;
  return c;
}

// The two builders and strokers of one build; the second pair draws the
// scale-9 mapped edges.
struct BuildPasses {
  BuildPasses(ShapeParser* parser, const ShapeBuildTarget& target)
      : fill{EdgeBuilder(target.owner, target.edges), EdgeBuilder(target.owner, target.edges)},
        line{Stroker(target.owner, target.edges, 0, 768), Stroker(target.owner, target.edges, 0, 768)},
        mapped(parser->mapper != nullptr) {
    if (!mapped) return;
    fill[0].boundsFlags = line[0].boundsFlags = kUnmappedBounds;
    fill[1].boundsFlags = line[1].boundsFlags = kMappedBounds;
    // Under rotation or skew the device bounds of a shape are not a plain stretch of its own
    // rectangle, so the bounds are collected through the inverse matrix, in shape units.
    // unscaledBounds records this, and the fill mapping must then be applied before the shape
    // matrix instead of after it.
    if (!parser->matrix.IsSimpleScale()) {
      SMatrix inverse, source = parser->matrix;
      SMatrix::ToFloat(&source);
      SMatrix::Invert(source, &inverse, true);
      for (EdgeBuilder* b : {static_cast<EdgeBuilder*>(&fill[0]), static_cast<EdgeBuilder*>(&fill[1]),
                             static_cast<EdgeBuilder*>(&line[0]), static_cast<EdgeBuilder*>(&line[1])}) {
        b->boundsMatrix = inverse;
        b->transformBounds = 1;
      }
      unscaledBounds = true;
    }
  }

  // Rule 0 toggles both fills at a crossing, 1 toggles fill0 alone, and 2 sums edge directions on
  // fill0, as PointInOwnContent evaluates them. Rules 1 and 2 therefore need the fill in f0.
  void SetFills(FillRecord* f0, FillRecord* f1, uint8_t rule) {
    for (EdgeBuilder& b : fill) b.fill0 = f0, b.fill1 = f1, b.ruleByte = rule;
    fillActive = f0 || f1;
  }
  void AddEdge(const Curve& curve, const Curve& mappedCurve) {
    if (fillActive) {
      fill[0].AddCurve(curve);
      if (mapped) fill[1].AddCurve(mappedCurve);
    }
    if (strokeActive) {
      line[0].AddCurve(curve);
      if (mapped) line[1].AddCurve(mappedCurve);
    }
  }
  // Does nothing when no stroke is open, so callers may end a stroke at a style change and again
  // after the loop. It must run before StartStroke gives the strokers a new style and width.
  void EndStroke() {
    if (!strokeActive) return;
    line[0].EndStroke();
    if (mapped) line[1].EndStroke();
    strokeActive = false;
  }
  void StartStroke(const ShapeParser::LineStyle& style) {
    for (Stroker& s : line) {
      s.style = style.flags;
      s.miterLimit = style.miterLimit;
      s.SetWidth(style.width, style.fill);
    }
    strokeActive = true;
  }

  EdgeBuilder fill[2];
  Stroker line[2];
  bool mapped;
  bool unscaledBounds = false;
  bool fillActive = false;
  bool strokeActive = false;
};

// Fill records added since `oldHead`, prepared again with the rectangle
// mapping of their unmapped to their mapped bounds.
void PrepareMappedFills(ShapeParser* parser, FillRecord* oldHead, bool extraAfter) {
  // Records are linked in at the head, so the walk meets the ones of this build first and stops at
  // the head saved before it.
  for (FillRecord* f = *parser->target; f && f != oldHead; f = f->chain) {
    bool mappedPrepared = false;
    // A mapping needs two non-empty rectangles; a fill that no edge used, or whose bounds are
    // flat, is prepared without one below.
    if ((f->kind == kFillBitmap || f->kind == kFillGradient) && f->bounds && !f->bounds[0].IsEmpty() &&
        !f->bounds[1].IsEmpty()) {
      SMatrix map;
      SMatrix::MapRectToRect(f->bounds[0], f->bounds[1], &map, parser->settings.version8Rules);
      parser->PrepareFill(f, true, &map, extraAfter);
      mappedPrepared = true;
    }
    if (!mappedPrepared) parser->PrepareFill(f, true, nullptr, false);
  }
}

void InitParserRaster(ShapeParser* parser, const ShapeBuildTarget& target) {
  (void)target;
  // With a null raster PrepareFill returns at once, so a context without a surface yields edges
  // and no prepared fills.
  if (parser->raster && !parser->raster->surface) parser->raster = nullptr;
}

}  // namespace

bool BuildShape(ShapeParser* parser, const ShapeBuildTarget& target, bool withStyles, bool noStrokes) {
  InitParserRaster(parser, target);
  // Saved before the styles are read, because that may already put new records on the chain.
  FillRecord* const oldHead = *parser->target;
  if (withStyles) {
    if (!parser->ReadStyles()) {
      parser->FreeStyles();
      return false;
    }
    if (noStrokes) {
      // Line styles count from 1. Without a fill a style fails the test before StartStroke, so no
      // stroke opens.
      for (int32_t i = 1; i <= parser->lineCount; ++i) parser->lines[i].fill = nullptr;
    } else if (target.isMask) {
      parser->SetMaskMode(true);
    }
  } else {
    parser->ReadIndexWidths();
  }
  BuildPasses passes(parser, target);
  Curve curve, mappedCurve;
  for (;;) {
    const int flags = parser->NextRecord(&curve, &mappedCurve);
    if (flags == ShapeParser::kEndOfShape) break;
    if (flags == 0) {
      // A zero result also covers a failed read, whose curves must not be added. The loop then
      // ends, and the edges gathered so far are kept: the function still returns true.
      if (parser->error()) break;
      passes.AddEdge(curve, mappedCurve);
      continue;
    }
    if (flags & (ShapeParser::kFill0 | ShapeParser::kFill1)) {
      FillRecord* f0 = parser->FillAt(parser->fill0Index);
      FillRecord* f1 = parser->FillAt(parser->fill1Index);
      // A lone fill moves into the first slot, where rules 1 and 2 look for it. Two fills use rule
      // 0; a single one uses 2 with winding and 1 without.
      if (!f0 && f1) f0 = f1, f1 = nullptr;
      passes.SetFills(f0, f1, f1 ? 0 : parser->winding ? 2 : 1);
    }
    if (flags & (ShapeParser::kLine | ShapeParser::kMove)) {
      // A move ends the stroke even if the line style stays the same, so that separate subpaths
      // are not joined; the same style is then started afresh.
      passes.EndStroke();
      const ShapeParser::LineStyle* style = parser->LineAt(parser->lineIndex);
      if (style && style->fill && !noStrokes) passes.StartStroke(*style);
    }
    if (parser->error()) break;
  }
  passes.EndStroke();
  if (parser->mapper) PrepareMappedFills(parser, oldHead, !passes.unscaledBounds);
  parser->FreeStyles();
  return true;
}

bool BuildMorph(ShapeParser* parser, const ShapeBuildTarget& target) {
  InitParserRaster(parser, target);
  if (target.corruptMovie && *target.corruptMovie) return false;
  MovieReader& r = parser->reader;
  const int64_t offsetField = r.position();
  const uint32_t offset = r.ReadU32();
  // The offset counts from the end of its own four bytes: a field at 100 holding 50 leads to 154.
  // The 64-bit sum cannot wrap, so the range test below sees the true position before it is
  // narrowed to 32 bits.
  const int64_t endPosition = offsetField + 4 + int64_t{offset};
  auto corrupt = [&] {
    if (target.corruptMovie) *target.corruptMovie = true;
  };
  if (r.pastData() || endPosition < 0 || endPosition >= r.size() || offsetField < 0) {
    corrupt();
    return false;
  }
  ShapeParser end(parser->settings, r.data(), r.size(), static_cast<int32_t>(endPosition), parser->matrix);
  end.reader.SetEndLimit(r.size());
  // Sharing the mapper lets the end parser deliver mapped curves too, which LerpCurve needs for
  // the second pass.
  end.mapper = parser->mapper;
  end.ReadIndexWidths();
  FillRecord* const oldHead = *parser->target;
  if (!parser->ReadMorphStyles()) {
    parser->FreeStyles();
    return false;
  }
  if (target.isMask) parser->SetMaskMode(true);
  parser->ReadIndexWidths();
  BuildPasses passes(parser, target);
  Curve s, sm, e, em;
  bool ok = true;
  for (;;) {
    const int flags = parser->NextRecord(&s, &sm);
    if (parser->error()) {
      ok = false;
      break;
    }
    if (flags == ShapeParser::kEndOfShape) break;
    if (flags == 0) {
      // The end shape's style changes carry no edge, so one such record is skipped to reach its
      // next edge. If there is still none, the start edge stands in for the end edge and stays
      // unmorphed.
      int endFlags = end.NextRecord(&e, &em);
      if (endFlags != 0) endFlags = end.NextRecord(&e, &em);
      if (endFlags != 0) e = s, em = sm;
      passes.AddEdge(LerpCurve(s, e, parser->ratio), LerpCurve(sm, em, parser->ratio));
      continue;
    }
    if (flags & (ShapeParser::kFill0 | ShapeParser::kFill1)) {
      FillRecord* f0 = parser->FillAt(parser->fill0Index);
      FillRecord* f1 = parser->FillAt(parser->fill1Index);
      // An edge with the same fill on both sides keeps it once. A fill in the second slot alone is
      // left there, since rule 0 handles both slots independently; no swap as in BuildShape is
      // needed.
      if (f0 == f1) f1 = nullptr;
      passes.SetFills(f0, f1, (f0 && !f1) ? (parser->winding ? 2 : 1) : 0);
    }
    if (flags & (ShapeParser::kLine | ShapeParser::kMove)) {
      passes.EndStroke();
      const ShapeParser::LineStyle* style = parser->LineAt(parser->lineIndex);
      if (style && style->fill && style->width != 0) passes.StartStroke(*style);
    }
  }
  passes.EndStroke();
  if (!ok) corrupt();
  if (parser->mapper) PrepareMappedFills(parser, oldHead, !passes.unscaledBounds);
  parser->FreeStyles();
  end.FreeStyles();
  return ok;
}

FillRecord* NewColorFill(RasterContext* context, FillRecord** chain, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha, const SColorTransform* transform, uint32_t* order) {
  FillRecord* fill = NewFillRecord(context);
  if (!fill) return nullptr;
  fill->chain = *chain;
  *chain = fill;
  fill->key = (*order)++;
  fill->AllocKindData(kFillSolid);
  LaneColor colour = LaneColor::Make(blue, green, red, alpha);
  // The transform works on straight colour, so it comes before the multiplication by alpha. That
  // step scales by (a + 1) / 256: 255 at alpha 128 becomes 255 * 129 >> 8 = 128, and at alpha 0 it
  // becomes 0. Full alpha skips it and leaves the fill opaque.
  if (transform && transform->flags) transform->ApplyToPixels(&colour, 1);
  const uint32_t a = colour.Alpha();
  if (a < 255) {
    colour = LaneColor::Make((colour.Blue() * (a + 1)) >> 8, (colour.Green() * (a + 1)) >> 8,
                             (colour.Red() * (a + 1)) >> 8, a);
    fill->transparent = 1;
  }
  fill->colour = colour;
  if (context && context->surface) fill->Prepare();
  return fill;
}

// Takes no order number and does not call Prepare; BuildStaticText prepares its mask record itself
// when it has a raster.
FillRecord* NewObjectFill(RasterContext* context, FillRecord** chain, bool mask) {
  FillRecord* fill = NewFillRecord(context);
  if (fill == nullptr) return nullptr;
  fill->chain = *chain;
  *chain = fill;
  if (mask) {
    fill->kind = kFillClipMask;
    fill->transparent = 1;
  }
  return fill;
}

FillRecord* NewGlyphFill(RasterContext* context, FillRecord** chain, uint32_t* order, bool opaqueKind) {
  FillRecord* fill = NewFillRecord(context);
  if (!fill) return nullptr;
  fill->chain = *chain;
  *chain = fill;
  fill->AllocKindData(opaqueKind ? kFillGlyphChannels : kFillGlyphSingle);
  fill->colour = LaneColor::Make(0, 255, 0, 255);
  fill->transparent = 1;
  fill->key = (*order)++;
  return fill;
}

}  // namespace vxm
