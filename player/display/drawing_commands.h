// DrawingCommands: the vector content that scripts draw into a clip at run
// time, kept as a flat list of commands with its bounds up to date, and
// turned into fill records, edges and strokes when the clip is drawn.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "render/display/edge_builder.h"
#include "render/raster/color_transform.h"
#include "render/raster/fill_record.h"

namespace vxm {

class BitmapData;
class BitmapDataSource;
class RasterContext;

// What the list needs of the display object that owns it.
class DrawingOwner {
 public:
  // The version of the owner's timeline movie (8 without one).
  virtual int32_t DrawingMovieVersion() = 0;
  // Invalidate the owner, free its render data and mark a requested bitmap
  // cache changed.
  virtual void DrawingChanged() = 0;

 protected:
  ~DrawingOwner() = default;
};

struct DrawingGradient {
  uint8_t count = 0;  // at most 16
  uint8_t ratios[16] = {};
  uint8_t colors[16][4] = {};  // red, green, blue, alpha
};

struct DrawingCommand {
  enum Code : int32_t {
    kSolidFill = 0,
    kGradientFill = 1,
    kMove = 2,
    kLine = 3,
    kCurve = 4,
    kLineStyle = 5,
    kEndFill = 6,
    kBitmapFill = 7,
    kCloseSlot = 8,
  };
  int32_t code = kCloseSlot;
  int32_t a[6] = {};
  // Owned copies of code 1 (the argument words a2 and a4 of the format).
  SMatrix* matrix = nullptr;
  DrawingGradient* gradient = nullptr;
  // Code 7: the handle on the script bitmap (owned); a[0] clipped, a[1] smoothing.
  BitmapDataSource* bitmap = nullptr;
};

// Where BuildEdges puts the owner's render data and how it draws.
struct DrawingTarget {
  RasterContext* raster = nullptr;  // nothing is built while it has no target
  EdgeOwner* owner = nullptr;
  RasterEdge** edges = nullptr;
  FillRecord** fills = nullptr;     // the owner's render-record chain
  SMatrix matrix;                   // twips to device sub-pixels
  SColorTransform colorTransform;
  bool isMask = false;
};

class DrawingCommands {
 public:
  static constexpr int32_t kGrowth = 50;
  static constexpr int32_t kProportionalGrowthFrom = 1000;

  explicit DrawingCommands(DrawingOwner* owner);
  ~DrawingCommands();
  DrawingCommands(const DrawingCommands&) = delete;
  DrawingCommands& operator=(const DrawingCommands&) = delete;

  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y, bool movePen = true);
  void CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
  void BeginFill(uint32_t rgb, double alphaPercent, bool noFill);
  // False (nothing appended) when a ratio lies outside 0..255.
  bool BeginGradientFill(bool linear, int count, const uint32_t* rgbs, const double* alphaPercents,
                         const int32_t* ratios, const SMatrix& matrix, bool noFill, int32_t spreadFocalWord,
                         bool lineFill);
  // A fill of a script bitmap under matrix (bitmap pixels to twips), the
  // owner registered as its user; false without memory.
  bool BeginBitmapFill(BitmapData* bitmap, const SMatrix& matrix, bool clipped, bool smoothing);
  void LineStyle(double thicknessPixels, uint32_t rgb, double alphaPercent, bool noLine, uint32_t flags,
                 int32_t miterLimit);
  void EndFill();
  void Clear();
  // Appends every record of `other` (deep copies of owned objects; records
  // whose copies cannot be made are left out).
  void CopyFrom(const DrawingCommands& other);

  // Turns the list into the owner's render data (rewrites end-fill slots).
  void BuildEdges(const DrawingTarget& target, bool noStrokes);
  // Exact bounds of every fill and stroke under the matrix.
  SRect ComputeBounds(const SMatrix& matrix);

  // Bounds with strokes (exact once a miter join was used) and without.
  const SRect& Bounds();
  const SRect& EdgeBounds() const { return edgeBounds_; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  const DrawingCommand& at(int32_t i) const { return commands_[i]; }
  uint32_t styleFlags() const { return styleFlags_; }

 private:
  friend class DrawingWalk;
  // Takes ownership of the record's objects (freed when it cannot be stored).
  void Append(const DrawingCommand& command);
  void ReleaseOwned(DrawingCommand* command);
  // The display object that owns the list, as bitmaps know their users.
  void* BitmapUser() const;
  void ReleaseAll();
  void AddSegmentBounds(const SPoint& control, const SPoint& end, bool curve);

  DrawingCommand* commands_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  SRect bounds_;
  SRect edgeBounds_;
  DrawingOwner* owner_;
  SPoint pen_{0, 0};
  int32_t lineWidth_ = 0;
  int32_t miterLimit_ = 0;
  int32_t largestMiter_ = 0;
  bool invalidateOnChange_ = true;
  bool miterBoundsStale_ = false;
  uint32_t styleFlags_ = 0;
};

}  // namespace vxm
