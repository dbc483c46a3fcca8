/*
 * Converts lines and quadratic curves into linked edge records for the rasterizer. AddCurve
 * orients a segment downwards, splits it at a vertical extreme or when it is too long, adds it to
 * the fill bounds if asked, fits it into the coordinate range and passes it to Emit, which
 * prepends a record to the caller's list. Splits recurse through AddCurve and share one depth
 * counter. In vector output the orientation and the first splits are skipped.
 */
#include "render/display/edge_builder.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/fixed_math.h"
#include "render/raster/fill_record.h"

namespace vxm {

void FreeEdgeChain(EdgeOwner* owner, RasterEdge* chain) {
  while (chain) {
    // The link is read before the record goes back to the allocator, after which its memory may no
    // longer be used.
    RasterEdge* next = chain->next;
    if (owner && owner->edgeAllocator) owner->edgeAllocator->FreeItem(chain);
    chain = next;
  }
}

RasterEdge* BuildRectSides(EdgeOwner* owner, FillRecord* fill, const SRect& rect) {
  RasterEdge* edges = nullptr;
  EdgeBuilder builder(owner, &edges);
  builder.fill0 = fill;
  builder.fill1 = nullptr;
  builder.ruleByte = 1;
  // Horizontal sides cross no row and AddCurve would drop them outside vector output, so two
  // vertical sides are enough.
  builder.AddCurve(Curve::MakeLine({rect.xmin, rect.ymin}, {rect.xmin, rect.ymax}));
  builder.AddCurve(Curve::MakeLine({rect.xmax, rect.ymin}, {rect.xmax, rect.ymax}));
  return edges;
}

RasterEdge* BuildQuadEdges(EdgeOwner* owner, FillRecord* fill, const SPoint corners[4]) {
  RasterEdge* edges = nullptr;
  EdgeBuilder builder(owner, &edges);
  builder.fill0 = fill;
  builder.fill1 = nullptr;
  builder.ruleByte = 1;
  for (int i = 0; i < 4; ++i) builder.AddCurve(Curve::MakeLine(corners[i], corners[(i + 1) & 3]));
  return edges;
}

EdgeBuilder::EdgeBuilder(EdgeOwner* o, RasterEdge** list)
    : version(o ? o->version : 8), owner(o), edgeList(list) {}

namespace {

// The xor maps a negative v to -v - 1, so one shift tests both signs: limit 14 accepts -16384 to
// 16383.
inline bool OutOfRange(int32_t v, int limit) { return ((v ^ (v >> 31)) >> limit) != 0; }

inline int32_t HalfSum(int32_t a, int32_t b) { return int32_t((int64_t(a) + b) / 2); }

}  // namespace

void EdgeBuilder::SplitAndAdd(const Curve& first, const Curve& second) {
  depth += 1;
  if (depth > 16) {
    depth -= 1;
    return;
  }
  AddCurve(first);
  AddCurve(second);
  depth -= 1;
}

void EdgeBuilder::AccumulateBounds(const Curve& piece) {
  Curve q = piece;
  if (transformBounds) {
    SPoint p0, c, p1;
    SMatrix::TransformPoint(boundsMatrix, piece.P0(), &p0);
    SMatrix::TransformPoint(boundsMatrix, piece.C(), &c);
    SMatrix::TransformPoint(boundsMatrix, piece.P1(), &p1);
    q = Curve::Make(p0, c, p1);
    q.isLine = piece.isLine;
  }
  SRect r;
  Curve::ExactBounds(q, &r);
  for (FillRecord* f : {fill0, fill1}) {
    if (!f || (f->kind != kFillBitmap && f->kind != kFillGradient)) continue;
    SRect* bounds = f->Bounds();
    if (!bounds) continue;
    if (boundsFlags & kBoundsFirst) SRect::Union(bounds[0], r, &bounds[0]);
    if (boundsFlags & kBoundsSecond) SRect::Union(bounds[1], r, &bounds[1]);
  }
}

void EdgeBuilder::Emit(const Curve& p, bool straight, int direction) {
  if (!edgeList) return;
  // A piece clamped to no height would be crossed on one row.
  if (p.y0 >= p.y1 && !(owner && owner->vectorOutput)) return;
  void* item = owner && owner->edgeAllocator ? owner->edgeAllocator->AllocItem() : nullptr;
  if (!item) return;
  RasterEdge* e = new (item) RasterEdge();
  e->x0 = int16_t(p.x0), e->y0 = int16_t(p.y0);
  e->cx = int16_t(p.cx), e->cy = int16_t(p.cy);
  e->x1 = int16_t(p.x1), e->y1 = int16_t(p.y1);
  e->straight = straight ? 1 : 0;
  e->rule = ruleByte;
  e->direction = int8_t(direction);
  e->edgeTag = edgeTag;
  e->fill0 = fill0;
  e->fill1 = fill1;
  // Prepending makes the chain run in reverse order of emission.
  e->next = *edgeList;
  *edgeList = e;
}

void EdgeBuilder::AddCurve(const Curve& curve) {
  Curve p = curve;
  int direction = 1;
  const bool vectorOutput = owner && owner->vectorOutput;
  const int limit = vectorOutput ? 15 : 14;
  if (!vectorOutput) {
    // The ends are swapped so that y grows along the edge, and direction remembers the original
    // sense. The control point serves both senses unchanged.
    if (p.y0 > p.y1) {
      std::swap(p.x0, p.x1);
      std::swap(p.y0, p.y1);
      direction = -1;
    }
    if (!p.isLine) {
      bool atExtreme = false;
      if (p.cy < p.y0) {
        // An overshoot of one or two units is flattened onto the end instead of costing a split:
        // with y0 = 10, cy = 8 becomes 10, while cy = 5 splits the curve.
        if (int64_t(p.y0) - p.cy < 3) p.cy = p.y0;
        else atExtreme = true;
      }
      if (!atExtreme && p.cy > p.y1) {
        if (int64_t(p.cy) - p.y1 < 3) p.cy = p.y1;
        else atExtreme = true;
      }
      Curve first, second;
      if (atExtreme) {
        // This is where the y derivative is zero. For y values 0, 20, 0 it gives -20 / -40, one
        // half. The unswapped curve is split so that each part finds its own direction.
        int32_t t = FixedDiv(SaturateInt32(int64_t(curve.y0) - curve.cy),
                             SaturateInt32(int64_t(curve.y0) - 2 * int64_t(curve.cy) + curve.y1));
        Curve::SplitAt(curve, t, &first, &second);
        SplitAndAdd(first, second);
        return;
      }
      if (int64_t(p.y1) - p.y0 > 256 || (version > 7 && std::llabs(int64_t(p.x1) - p.x0) > 256)) {
        Curve::SplitHalf(curve, &first, &second);
        SplitAndAdd(first, second);
        return;
      }
    }
    // Tested only after the extreme check, because a curve whose ends share a row can still bulge
    // away from it.
    if (p.y0 == p.y1) return;
  }
  // Bounds are gathered before clipping, so the fills see the full extent of the shape.
  if (boundsFlags) {
    AccumulateBounds(p);
    if (boundsFlags & kBoundsOnly) return;
  }
  const bool straight = p.isLine || Curve::Deviation(p) <= 1;
  const int32_t coords[6] = {p.x0, p.y0, p.cx, p.cy, p.x1, p.y1};
  bool outside = false;
  for (int32_t v : coords) outside |= OutOfRange(v, limit);
  if (outside) {
    const int32_t cmin = vectorOutput ? -32640 : -16320;
    const int32_t cmax = vectorOutput ? 32639 : 16319;
    SRect b;
    Curve::Bounds(p, &b);
    if (b.ymax < cmin || b.ymin > cmax) return;
    // A piece wholly to one side still separates the fills on its rows, so it becomes a vertical
    // edge at the limit instead of vanishing as one above or below does. Outside vector output, x
    // from 20000 to 21000 turns into x = 16319.
    if (b.xmax < cmin || b.xmin > cmax) {
      int32_t x = b.xmax < cmin ? cmin : cmax;
      int32_t y0 = std::max(cmin, p.y0), y1 = std::min(cmax, p.y1);
      Curve v{x, y0, x, HalfSum(y0, y1), x, y1, p.isLine};
      Emit(v, straight, direction);
      return;
    }
    if (depth < 16) {
      // Split the segment as given so that each half keeps its direction.
      Curve first, second;
      Curve::SplitHalf(curve, &first, &second);
      depth += 1;
      AddCurve(first);
      AddCurve(second);
      depth -= 1;
      return;
    }
    // With the split depth used up, the piece is clamped and its control point is put midway
    // between the clamped ends.
    auto clamp = [cmin, cmax](int32_t v) { return std::clamp(v, cmin, cmax); };
    Curve s{clamp(p.x0), std::max(cmin, p.y0), 0, 0, clamp(p.x1), std::min(cmax, p.y1), p.isLine};
    s.cx = HalfSum(s.x0, s.x1);
    s.cy = HalfSum(s.y0, s.y1);
    Emit(s, straight, direction);
    return;
  }
  Emit(p, straight, direction);
}

}  // namespace vxm
