// Stroker: turns a line (quadratic segments with a width and a line style)
// into filled outline edges: offset sides, joins, caps and closing joins,
// all with fill rule 2 so the pieces of one stroke fill as one area.
#pragma once

#include <cstdint>

#include "render/display/edge_builder.h"

namespace vxm {

class Stroker : public EdgeBuilder {
 public:
  static constexpr uint16_t kPixelHinting = 0x0001;
  static constexpr uint16_t kJoinMask = 0x0030;
  static constexpr uint16_t kJoinRound = 0x0000;
  static constexpr uint16_t kJoinBevel = 0x0010;
  static constexpr uint16_t kJoinMiter = 0x0020;
  static constexpr uint16_t kJoinNone = 0x0030;
  static constexpr uint16_t kStartCapMask = 0x00C0;
  static constexpr uint16_t kStartCapNone = 0x0040;
  static constexpr uint16_t kStartCapSquare = 0x0080;
  static constexpr uint16_t kEndCapMask = 0x0300;
  static constexpr uint16_t kEndCapNone = 0x0100;
  static constexpr uint16_t kEndCapSquare = 0x0200;
  static constexpr uint16_t kNeverClose = 0x0400;
  static constexpr int32_t kNoPoint = int32_t(0x80000000u);

  Stroker(EdgeOwner* owner, RasterEdge** edgeList, uint16_t style, uint16_t miterLimit);

  void SetWidth(int32_t width, FillRecord* fill);
  void AddCurve(const Curve& curve);
  void EndStroke();

  // Outline pieces (also used by the builders of rectangle outlines).
  void AddLine(const SPoint& p, const SPoint& q);
  // Arc about centre from p to q by decreasing angle, in pieces of <= 45 degrees.
  void RoundArc(const SPoint& p, const SPoint& q, const SPoint& centre);
  // Join of side curve a (ending at the join) and b (starting there);
  // side 1 is the left side, traversed backward.
  void MiterJoin(const Curve& a, const Curve& b, const SPoint& join, int side);
  void SquareCap(const SPoint& p, const SPoint& q);

  int32_t thick = 0;
  int32_t width = 0;
  int32_t started = 0;
  SPoint firstLeft, firstPoint, firstRight;
  SPoint lastLeft, lastPoint, lastRight;
  SPoint penPoint{kNoPoint, kNoPoint};
  uint16_t style;
  uint16_t miterLimit;
  Curve curLeft, curRight, prevLeft, prevRight, firstLeftSide, firstRightSide;
  int32_t factor;

 private:
  bool IsThin() const { return !thick && (!(style & kPixelHinting) || factor == 1); }
  bool Hinted() const { return (style & kPixelHinting) && (factor == 2 || factor == 4); }
  int32_t SnapEdge(int32_t v) const;
  int32_t SnapCentre(int32_t v) const;
  SPoint Normal(int32_t tx, int32_t ty) const;
  void AddPiece(const Curve& c) { EdgeBuilder::AddCurve(c); }
  void AddThickSegment(const Curve& c);
  void AddThinSegment(const Curve& c);
  void AddThinCurve(const Curve& c, int level);
  void AddThinCopies(const Curve& c);
  void Cap(uint32_t kind, const SPoint& from, const SPoint& to, const SPoint& centre);
  void CloseJoin();
  void Dot();
};

}  // namespace vxm
