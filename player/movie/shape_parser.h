// ShapeParser: reads the style groups and edge records of a shape or
// morph-shape character each time its render data is built, making one fill
// record per fill and line style and handing out the edges one by one as
// device-space curves.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "player/movie/movie_reader.h"
#include "render/display/curve.h"
#include "render/raster/color_transform.h"
#include "render/raster/fill_record.h"

namespace vxm {

class RasterContext;
class Scale9Mapper;
class ShapeBitmapLookup;

// What the parser needs of the player and of the movie that defined the
// character.
struct ShapeParserSettings {
  int32_t movieVersion = -1;   // the defining movie's version; -1 without one
  bool version8Rules = false;  // the player applies the version-8 rules
  int32_t playerVersion = 0;   // the player's current version
  int32_t factor = 1;          // anti-aliasing factor of the stage raster
  ShapeBitmapLookup* bitmaps = nullptr;
};

// New fill records are heap objects chained through FillRecord::chain.
FillRecord* NewFillRecord(RasterContext* context);
void FreeFillChain(FillRecord* head);

// Makes the record a solid fill of the straight colour, transformed, then
// premultiplied (and marked transparent) when its alpha is below 255.
void SetStyleColour(FillRecord* fill, LaneColor colour, const SColorTransform& transform);

// The inverse matrix of a gradient fill whose gradient matrix is drawn with
// the shape matrix (twips to sub-pixels) in `raster`: device pixels x 256 to
// the gradient square x 256, with an optional extra matrix before (or, with
// extraAfter, after) the shape matrix.
void GradientFillInverse(const SMatrix& gradient, const SMatrix& shape, const RasterContext& raster,
                         int32_t movieVersion, bool spread, const SMatrix* extra, bool extraAfter, SMatrix* out);

// Matrix of a bitmap fill drawn with the shape matrix: true when `out` is
// the final inverse (version-8 rules), false for the plain inverse.
bool BitmapFillInverse(const SMatrix& shapeMatrix, const SMatrix& bitmapMatrix, int32_t factor, SMatrix* out,
                       bool version8Rules);

class ShapeParser {
 public:
  static constexpr int32_t kUnsetPosition = 0x7FFFFFF;
  static constexpr int kInlineFills = 256;
  static constexpr int kInlineLines = 128;
  static constexpr int kEndOfShape = 128;
  enum ChangeFlags { kMove = 1, kFill0 = 2, kFill1 = 4, kLine = 8, kNewStyles = 16 };

  struct LineStyle {
    FillRecord* fill = nullptr;
    int32_t width = 0;  // device sub-pixels
    uint16_t miterLimit = 768;
    uint16_t flags = 0;
  };

  // The reader covers `size` bytes of `data` (a tag body or the movie data
  // loaded so far) and starts at `position`.
  ShapeParser(const ShapeParserSettings& settings, const uint8_t* data, int32_t size, int32_t position,
              const SMatrix& matrix);
  ~ShapeParser();
  ShapeParser(const ShapeParser&) = delete;
  ShapeParser& operator=(const ShapeParser&) = delete;

  // The colour and line-style forms of a defining tag code; false for a code
  // that defines no shape.
  bool SetFormatForTag(int tagCode);

  bool ReadStyles();
  bool ReadMorphStyles();
  // 0 for an edge (in `curve`, and mapped in `scale9Curve` when a mapper is
  // set), kEndOfShape, or the change flags.
  int NextRecord(Curve* curve, Curve* scale9Curve);
  // Reads the two index widths of an edge stream that has no style group.
  void ReadIndexWidths();

  void PrepareFill(FillRecord* fill, bool prepareNow, const SMatrix* extra, bool extraAfter);
  void SetMaskMode(bool clipMask);
  void FreeStyles();

  FillRecord* FillAt(int index) const { return index > 0 && index <= fillCount ? fills[index] : nullptr; }
  const LineStyle* LineAt(int index) const { return index > 0 && index <= lineCount ? &lines[index] : nullptr; }
  bool error() const { return reader.error(); }

  MovieReader reader;
  ShapeParserSettings settings;
  // Where new fill records are chained; the parser's own list by default
  // (freed with the parser).
  FillRecord** target;
  FillRecord* ownList = nullptr;
  SMatrix matrix;
  SColorTransform colorTransform;
  uint16_t ratio = 0;
  RasterContext* raster = nullptr;
  int32_t styleBase = 0;
  int32_t lineCount = 0;
  int32_t fillCount = 0;
  FillRecord** fills;
  LineStyle* lines;
  int fillBits = 0;
  int lineBits = 0;
  bool hasAlpha = false;
  uint8_t lineVersion = 0;
  const Scale9Mapper* mapper = nullptr;
  int32_t lineIndex = 0;
  int32_t fill0Index = 0;
  int32_t fill1Index = 0;
  SPoint pen{kUnsetPosition, kUnsetPosition};
  SPoint devicePen;
  SPoint mappedPen{kUnsetPosition, kUnsetPosition};
  bool winding = false;

 private:
  // Source matrices of the bitmap and gradient fills read so far, kept for
  // a second preparation (the scale-9 pass).
  struct FillSource {
    FillRecord* fill;
    SMatrix matrix;
    uint8_t spread;
  };

  FillRecord* AddFillRecord(int32_t order);
  bool ReadFillStyle(FillRecord* fill);
  bool ReadMorphFillStyle(FillRecord* fill);
  bool ReadFillStyleArray(bool morph);
  int32_t ReadLineStyleCount();
  FillRecord* BeginLineStyle(int32_t i);
  int32_t NoScaleWidth(int32_t width, uint16_t noScale, int32_t divisor) const;
  bool ReadBitmapFill(FillRecord* fill, uint8_t type, SMatrix* bitmapMatrix);
  void ReadLineFlags(LineStyle* line);
  int32_t TransformedWidth(int32_t width) const;
  void SetSolid(FillRecord* fill, LaneColor colour);
  bool GrowLines(int32_t count);
  bool GrowFills(int32_t count);
  bool RememberSource(FillRecord* fill, const SMatrix& m, uint8_t spread);
  const FillSource* SourceOf(const FillRecord* fill) const;
  bool PositionOutside() const;
  bool CheckPosition();
  int32_t ReadIndex(int bits, int32_t count);
  SPoint Device(const SPoint& p) const;
  SPoint Mapped(const SPoint& p) const;
  void MovePen(int32_t x, int32_t y);

  FillRecord* inlineFills_[kInlineFills];
  LineStyle inlineLines_[kInlineLines];
  FillSource* sources_ = nullptr;
  int32_t sourceCount_ = 0;
  int32_t sourceCapacity_ = 0;
};

}  // namespace vxm
