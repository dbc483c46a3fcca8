/*
 * Expands a path into the outline of its stroke. SetWidth comes first and resets the state,
 * AddCurve follows for each segment, and EndStroke closes the path, caps it or draws a dot. Each
 * segment adds a reversed left side and a forward right side, and the first and last side points
 * are remembered so that joins and caps can link them into one contour. Thin strokes use shifted
 * copies of the segment instead of true offsets. Style 0 in vector output bypasses all this and
 * passes the curves on unexpanded.
 */
#include "render/display/stroker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/fixed_math.h"

namespace vxm {

namespace {

constexpr int32_t kFullTurn = 0x1680000;    // 360 degrees
constexpr int32_t kOneDegree = 0x10000;
constexpr int32_t kHalfTurn = 0xB40000;     // 180 degrees
constexpr int32_t kArcPiece = 0x2D0000;     // 45 degrees
constexpr int32_t kArcRounding = 0x2C0000;  // 44 degrees

// The values equal the cap bits of the style once shifted down, as Dot and EndStroke do.
enum CapKind : uint32_t { kCapRound = 0, kCapNone = 1, kCapSquare = 2 };

bool PointsNear(const SPoint& a, const SPoint& b, int32_t tolerance) {
  return std::llabs(int64_t(a.x) - b.x) <= tolerance && std::llabs(int64_t(a.y) - b.y) <= tolerance;
}

inline SPoint Add(const SPoint& a, const SPoint& b) {
  return {SaturateInt32(int64_t(a.x) + b.x), SaturateInt32(int64_t(a.y) + b.y)};
}
inline SPoint Sub(const SPoint& a, const SPoint& b) {
  return {SaturateInt32(int64_t(a.x) - b.x), SaturateInt32(int64_t(a.y) - b.y)};
}

inline int Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

inline int32_t RoundEven(float v) { return SaturateInt32(std::llrint(double(v))); }

Curve Shifted(const Curve& c, int32_t dx, int32_t dy) {
  Curve r = c;
  r.x0 += dx, r.cx += dx, r.x1 += dx;
  r.y0 += dy, r.cy += dy, r.y1 += dy;
  return r;
}

}  // namespace

Stroker::Stroker(EdgeOwner* o, RasterEdge** list, uint16_t s, uint16_t limit)
    : EdgeBuilder(o, list), style(s), miterLimit(limit), factor(o ? o->rasterFactor : 1) {
  ruleByte = 2;
}

// Rounds to the nearest pixel boundary: at factor 4, 5 becomes 4 and 6 becomes 8.
int32_t Stroker::SnapEdge(int32_t v) const { return factor == 4 ? (v + 2) & ~3 : (v + 1) & ~1; }
// Moves to the middle of the containing pixel: at factor 4, 5 lies in 4..8 and becomes 6.
int32_t Stroker::SnapCentre(int32_t v) const { return factor == 4 ? (v & ~3) + 2 : v | 1; }

SPoint Stroker::Normal(int32_t tx, int32_t ty) const {
  // A quarter turn of the direction, scaled to half the width. Direction (10, 0) at width 8 gives
  // (0, -4), so the left side of a rightward line has the smaller y.
  SPoint n{ty, SaturateInt32(-int64_t(tx))};
  SPoint::Normalize(&n, width / 2);
  return n;
}

void Stroker::AddLine(const SPoint& p, const SPoint& q) { AddPiece(Curve::MakeLine(p, q)); }

void Stroker::SetWidth(int32_t w, FillRecord* fill) {
  const bool vectorOutput = owner && owner->vectorOutput;
  if (style == 0 && vectorOutput) {
    fill0 = fill;
    width = std::max(factor, w);
    // No outline is built in this mode, so the width travels with each edge in its tag.
    edgeTag = uint16_t(width);
    return;
  }
  started = 0;
  width = std::max(factor, w);
  fill0 = fill;
  penPoint = {kNoPoint, kNoPoint};
  // Taken before hinting, so rounding the width below does not change this flag.
  thick = width > 3;
  if (style & kPixelHinting) {
    int32_t hinted = width;
    // Hinting rounds down to whole pixels: at factor 4, width 11 becomes 8.
    if (factor == 4 && (width & 3)) hinted = width & ~3;
    else if (factor == 2 && (width & 1)) hinted = width & ~1;
    if (hinted != 0) width = hinted;
  }
}

void Stroker::AddCurve(const Curve& curve) {
  if (style == 0 && owner && owner->vectorOutput) {
    EdgeBuilder::AddCurve(curve);
    return;
  }
  // A segment collapsed to a point has no direction to offset along. If nothing else is drawn,
  // EndStroke can still make a dot at the pen point.
  if (curve.P0() == curve.C() && curve.C() == curve.P1()) return;
  if (IsThin()) {
    AddThinSegment(curve);
  } else {
    Curve c = curve;
    if (factor == 2 || factor == 4) {
      const int32_t pixels = width / factor;
      if (style & kPixelHinting) {
        // Odd pixel widths are centred on pixel middles and even ones on boundaries, so that
        // straight sides land on boundaries: at factor 4, width 12 around 6 spans 0 to 12.
        auto snap = [&](int32_t& v) { v = (pixels % 2 == 0) ? SnapEdge(v) : SnapCentre(v); };
        snap(c.x0), snap(c.y0), snap(c.cx), snap(c.cy), snap(c.x1), snap(c.y1);
      } else if (c.isLine) {
        const int32_t longer = 3 * factor;
        const bool oddPixels = width == factor || width == 3 * factor;
        const bool twoPixels = width == 2 * factor;
        if (oddPixels || twoPixels) {
          auto move = [&](int32_t v) { return oddPixels ? SnapCentre(v) : SnapEdge(v); };
          // Without hinting, only vertical or horizontal lines one, two or three pixels wide and
          // longer than three pixels are moved, and only across their length.
          if (c.x0 == c.x1 && std::llabs(int64_t(c.y1) - c.y0) > longer) {
            c.x0 = move(c.x0);
            c.x1 = move(c.x1);
          } else if (c.y0 == c.y1 && std::llabs(int64_t(c.x1) - c.x0) > longer) {
            c.y0 = move(c.y0);
            c.y1 = move(c.y1);
          }
        }
      }
    }
    AddThickSegment(c);
  }
  // The pen keeps the unsnapped end, whereas lastPoint holds the snapped one.
  penPoint = curve.P1();
}

void Stroker::AddThickSegment(const Curve& c) {
  // The offset sides are only similar curves, which fit poorly around a sharp bend, so such a
  // curve is halved, up to five levels deep.
  if (Curve::IsSharplyBent(c) && depth < 5) {
    Curve first, second;
    Curve::SplitHalf(c, &first, &second);
    depth += 1;
    AddThickSegment(first);
    AddThickSegment(second);
    depth -= 1;
    return;
  }
  const SPoint p0 = c.P0(), p1 = c.P1(), ctl = c.C();
  const SPoint chord = Sub(p1, p0);
  // A control point lying on an end gives no tangent there, so the chord supplies the direction.
  SPoint n0 = ctl == p0 ? Normal(chord.x, chord.y) : Normal(ctl.x - p0.x, ctl.y - p0.y);
  SPoint n1 = c.isLine ? n0 : ctl == p1 ? Normal(chord.x, chord.y) : Normal(p1.x - ctl.x, p1.y - ctl.y);
  const SPoint l0 = Add(p0, n0), r0 = Sub(p0, n0), l1 = Add(p1, n1), r1 = Sub(p1, n1);
  const uint16_t join = style & kJoinMask;
  if (c.isLine) {
    // The left side runs backwards and the right side forwards, so together they go around the
    // stroke in one sense.
    AddLine(l1, l0);
    AddLine(r0, r1);
    if (join == kJoinMiter) {
      curLeft = Curve::MakeLine(l0, l1);
      curRight = Curve::MakeLine(r0, r1);
    }
  } else {
    Curve left = Curve::MakeSimilar(c, l0, l1);
    Curve right = Curve::MakeSimilar(c, r0, r1);
    Curve reversed;
    Curve::Reverse(left, &reversed);
    AddPiece(reversed);
    AddPiece(right);
    if (join == kJoinMiter) {
      curLeft = left;
      curRight = right;
    }
  }
  if (started) {
    const SPoint j = lastPoint;
    const bool connects = PointsNear(p0, lastPoint, 0);
    // Snapping can move one segment and not its neighbour, leaving their ends apart. Such a gap
    // gets round arcs unless joins are turned off.
    if (join == kJoinRound || (join != kJoinNone && !connects)) {
      RoundArc(l0, lastLeft, j);
      RoundArc(lastRight, r0, j);
    } else if (join == kJoinBevel) {
      AddLine(l0, lastLeft);
      AddLine(lastRight, r0);
    } else if (join == kJoinMiter) {
      MiterJoin(prevLeft, curLeft, j, 1);
      MiterJoin(prevRight, curRight, j, 0);
    }
  } else {
    // The start of the first segment is kept because only EndStroke knows whether it will be
    // joined or capped.
    firstLeft = l0;
    firstPoint = p0;
    firstRight = r0;
    started = 1;
    firstLeftSide = curLeft;
    firstRightSide = curRight;
  }
  if (join == kJoinMiter) {
    prevLeft = curLeft;
    prevRight = curRight;
  }
  lastLeft = l1;
  lastPoint = p1;
  lastRight = r1;
}

void Stroker::RoundArc(const SPoint& p, const SPoint& q, const SPoint& centre) {
  if (SPoint::OctagonalDistance(p, q) < 5) {
    AddLine(p, q);
    return;
  }
  int64_t a = SPoint::Angle(p, &centre);
  const int64_t b = SPoint::Angle(q, &centre);
  while (a < b) a += kFullTurn;
  const int64_t sweep = a - b;
  // A sweep over half a turn means this is the inner side of the joint, where a straight link is
  // enough.
  if (sweep <= kOneDegree || sweep > kHalfTurn) {
    AddLine(p, q);
    return;
  }
  // One piece per 45 degrees, rounded up for whole degrees: 46 gives 90 / 45 = 2. The half-turn
  // limit above keeps n at 4 or less, within the array.
  const int64_t n = std::max<int64_t>(1, (sweep + kArcRounding) / kArcPiece);
  const int64_t step = sweep / n;
  const int32_t half = int32_t((-step) >> 1);
  // Control points lie where neighbouring tangents meet, outside the circle by 1 / cos of half a
  // step. For 45-degree pieces and a radius of 8 that is 8 / 0.924, about 8.66.
  const int32_t r = FixedDiv(width / 2, FixedCos(half));
  SPoint controls[8];
  for (int64_t k = 0; k < n; ++k)
    SPoint::FromPolar(r, int32_t((a + half - k * step) % kFullTurn), &centre, &controls[k]);
  SPoint from = p;
  for (int64_t k = 0; k < n; ++k) {
    // The midpoint of two neighbouring controls lies on the circle, so the pieces meet smoothly.
    // The last piece ends exactly on q, which keeps the contour closed.
    SPoint to = k + 1 < n ? Midpoint(controls[k], controls[k + 1]) : q;
    AddPiece(Curve::Make(from, controls[k], to));
    from = to;
  }
}

void Stroker::MiterJoin(const Curve& a, const Curve& b, const SPoint& j, int side) {
  Curve ap = a, bp = b, unused;
  // A curved side is represented by the sixteenth nearest the joint, whose chord stands in for the
  // tangent.
  if (!a.isLine) Curve::SplitAt(a, 0xF000, &unused, &ap);
  if (!b.isLine) Curve::SplitAt(b, 0x1000, &bp, &unused);
  auto emit = [&](std::initializer_list<SPoint> list) {
    SPoint pts[4];
    int n = 0;
    for (const SPoint& pt : list) pts[n++] = pt;
    // The left side is traced backwards, so its joining points have to be reversed too.
    if (side == 1) std::reverse(pts, pts + n);
    for (int i = 0; i + 1 < n; ++i) AddLine(pts[i], pts[i + 1]);
  };
  const SPoint aEnd = ap.P1(), bStart = bp.P0();
  const float dax = float(ap.x1 - ap.x0), day = float(ap.y1 - ap.y0);
  const float dbx = float(bp.x1 - bp.x0), dby = float(bp.y1 - bp.y0);
  const float den = dby * dax - day * dbx;
  if (den == 0) {
    emit({aEnd, bStart});
    return;
  }
  const float ex = float(ap.x0 - bp.x0), ey = float(ap.y0 - bp.y0);
  const float s = (ey * dbx - ex * dby) / den;
  const float u = (ey * dax - ex * day) / den;
  // s is measured along a and u along b. The tip is wanted only past the end of a and before the
  // start of b; otherwise the sides already cross and a straight link is drawn.
  if (!(s > 1 && u < 0)) {
    emit({aEnd, bStart});
    return;
  }
  const float mx = float(ap.x0) + dax * s, my = float(ap.y0) + day * s;
  const SPoint m{RoundEven(mx), RoundEven(my)};
  const float vx = float(j.x) - mx, vy = float(j.y) - my;
  const float d = std::sqrt(vx * vx + vy * vy);
  // miterLimit counts in 256ths of the width: 768 at width 20 allows 60, so a tip up to 30 from
  // the joint is kept whole.
  const float limit = float(miterLimit) * float(width) / 256.0f;
  if (2 * d <= limit) {
    emit({aEnd, m, bStart});
    return;
  }
  // A longer tip is cut at limit / 2 from the joint. With a limit of 60 and d = 40, k is 0.25,
  // which puts q 10 back from the tip and 30 from the joint.
  const float k = 1 - limit / (2 * d);
  const float qx = mx + vx * k, qy = my + vy * k;
  // Intersection of the cut line (through q, perpendicular to v) with the
  // line through p0 along direction (dx, dy).
  auto cut = [&](float px, float py, float dx, float dy, SPoint* out) {
    float along = dx * vx + dy * vy;
    if (along == 0) return false;
    float t = -((px - qx) * vx + (py - qy) * vy) / along;
    *out = {RoundEven(px + dx * t), RoundEven(py + dy * t)};
    return true;
  };
  SPoint m1, m2;
  if (!cut(float(ap.x0), float(ap.y0), dax, day, &m1) || !cut(float(bp.x0), float(bp.y0), dbx, dby, &m2)) {
    emit({aEnd, bStart});
    return;
  }
  emit({aEnd, m1, m2, bStart});
}

void Stroker::SquareCap(const SPoint& p, const SPoint& q) {
  // Half the vector from p to q, turned a quarter, pushes the cap out by half the width: (0, 5) to
  // (0, -5) adds the corners (5, 5) and (5, -5).
  const int32_t dx = int32_t((int64_t(q.x) - p.x) / 2), dy = int32_t((int64_t(q.y) - p.y) / 2);
  const SPoint a{p.x - dy, p.y + dx}, b{q.x - dy, q.y + dx};
  AddLine(p, a);
  AddLine(a, b);
  AddLine(b, q);
}

void Stroker::Cap(uint32_t kind, const SPoint& from, const SPoint& to, const SPoint& centre) {
  if (kind == kCapRound) RoundArc(from, to, centre);
  else if (kind == kCapNone) AddLine(from, to);
  else SquareCap(from, to);
}

void Stroker::AddThinSegment(const Curve& c) {
  if (!c.isLine && Curve::Deviation(c) > 2) AddThinCurve(c, 0);
  else AddThinCopies(c);
}

void Stroker::AddThinCurve(const Curve& c, int level) {
  const int64_t sx = int64_t(c.cx) - c.x0, sy = int64_t(c.cy) - c.y0;
  const int64_t ex = int64_t(c.x1) - c.cx, ey = int64_t(c.y1) - c.cy;
  // Each thin copy is shifted along a single axis, so a curve that changes its steeper axis or
  // reverses in x or y is split until one axis suits each piece.
  const bool turns = (std::llabs(sy) > std::llabs(sx)) != (std::llabs(ey) > std::llabs(ex)) ||
                     Sign(sy) * Sign(ey) < 0 || Sign(sx) * Sign(ex) < 0;
  if (Curve::Deviation(c) > 2 && turns && level < 16) {
    Curve first, second;
    Curve::SplitHalf(c, &first, &second);
    AddThinCurve(first, level + 1);
    AddThinCurve(second, level + 1);
    return;
  }
  AddThinCopies(c);
}

void Stroker::AddThinCopies(const Curve& c) {
  // dx is start minus end, the opposite of dy, which makes the left copy fall on the same side as
  // in Normal: right of a downward line, at smaller y for a rightward one.
  const int64_t dy = int64_t(c.y1) - c.y0, dx = int64_t(c.x0) - c.x1;
  const bool vertical = std::llabs(dy) > std::llabs(dx);
  const int s = vertical ? Sign(dy) : Sign(dx);
  int leftMove = 0, rightMove = 0;
  // At width 1 a single copy moves, and by +1 whichever way the line runs, so a line and its
  // reverse cover the same units. Width 2 moves both copies by one, and wider ones end three
  // apart.
  if (width <= 1) {
    if (vertical ? s > 0 : dx >= 0) leftMove = s;
    else rightMove = -s;
  } else if (width == 2) {
    leftMove = s, rightMove = -s;
  } else {
    leftMove = s, rightMove = -2 * s;
  }
  const Curve left = vertical ? Shifted(c, leftMove, 0) : Shifted(c, 0, leftMove);
  const Curve right = vertical ? Shifted(c, rightMove, 0) : Shifted(c, 0, rightMove);
  Curve reversed;
  Curve::Reverse(left, &reversed);
  AddPiece(reversed);
  AddPiece(right);
  if (started) {
    AddLine(left.P0(), lastLeft);
    AddLine(lastRight, right.P0());
  } else {
    firstLeft = left.P0();
    firstPoint = c.P0();
    firstRight = right.P0();
    started = 1;
  }
  lastLeft = left.P1();
  lastPoint = c.P1();
  lastRight = right.P1();
}

void Stroker::CloseJoin() {
  const uint16_t join = style & kJoinMask;
  if (IsThin() || join == kJoinBevel) {
    AddLine(firstLeft, lastLeft);
    AddLine(lastRight, firstRight);
  } else if (join == kJoinRound) {
    RoundArc(firstLeft, lastLeft, lastPoint);
    RoundArc(lastRight, firstRight, lastPoint);
  } else if (join == kJoinMiter) {
    // The last segment's sides meet those saved from the first, just as two neighbouring segments
    // do in AddThickSegment.
    MiterJoin(prevLeft, firstLeftSide, lastPoint, 1);
    MiterJoin(prevRight, firstRightSide, lastPoint, 0);
  }
}

void Stroker::Dot() {
  SPoint p = penPoint;
  const int32_t h = width / 2;
  const uint32_t startCap = (style & kStartCapMask) >> 6, endCap = (style & kEndCapMask) >> 8;
  if (IsThin()) {
    if (endCap == kCapNone) return;
    const int32_t left = p.x - h, right = p.x - h + (width - h);
    AddLine({left, p.y - h}, {left, p.y + width - h});
    AddLine({right, p.y + width - h}, {right, p.y - h});
    return;
  }
  if (Hinted()) {
    const bool even = (width / factor) % 2 == 0;
    p.x = even ? SnapEdge(p.x) : SnapCentre(p.x);
    p.y = even ? SnapEdge(p.y) : SnapCentre(p.y);
  }
  // Using width - h for the lower half keeps odd widths whole: width 5 reaches from -2 to +3.
  SPoint top{p.x, p.y - h}, bottom{p.x, p.y + width - h};
  if (startCap == kCapRound) {
    RoundArc(top, bottom, p);
  } else if (startCap == kCapSquare) {
    top.x = bottom.x = p.x - h;
    AddLine(top, bottom);
  }
  if (endCap == kCapRound) {
    RoundArc(bottom, top, p);
  } else if (endCap == kCapSquare) {
    top.x += width - h;
    bottom.x += width - h;
    AddLine(bottom, top);
  }
}

void Stroker::EndStroke() {
  if (style == 0 && owner && owner->vectorOutput) return;
  if (started) {
    // Only an exact return to the start closes the path; a miss of one unit gets two caps.
    if (!(style & kNeverClose) && firstPoint == lastPoint) {
      CloseJoin();
      return;
    }
    if (IsThin()) {
      AddLine(firstLeft, firstRight);
      AddLine(lastRight, lastLeft);
      return;
    }
    // The end cap runs from right to left and the start cap from left to right, continuing the
    // sense of the two sides.
    Cap((style & kEndCapMask) >> 8, lastRight, lastLeft, lastPoint);
    Cap((style & kStartCapMask) >> 6, firstLeft, firstRight, firstPoint);
    return;
  }
  // No segment was drawn, so a pen point that was set becomes a dot; the sentinel in both
  // coordinates means there is none.
  if (penPoint.x != kNoPoint || penPoint.y != kNoPoint) Dot();
}

}  // namespace vxm
