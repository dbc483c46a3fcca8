// Encoders of shape and morph-shape definitions: style groups, shape
// records (edges and state changes) and the tag bodies around them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm::tools {

// Colour and line-style forms that a defining tag code selects.
struct ShapeFormat {
  bool rgba = false;
  int lineVersion = 0;  // 0 width and colour, 1 one flag byte, 2 two flag bytes
  bool morph = false;
  static ShapeFormat ForCode(uint16_t code);
};

struct GradientStop {
  uint8_t ratio = 0;
  Rgba color;
};

struct FillStyle {
  uint8_t type = 0x00;  // 0x00 solid, 0x10/0x12/0x13 gradients, 0x40..0x43 bitmaps
  Rgba color;
  MatrixRecord matrix;
  uint8_t spreadInterpolation = 0;  // high nibble of the stop-count byte, given as 0..15
  std::vector<GradientStop> stops;
  int16_t focal = 0;
  uint16_t bitmapId = 0;

  static FillStyle Solid(Rgba color);
  static FillStyle Gradient(uint8_t type, const MatrixRecord& matrix, std::vector<GradientStop> stops);
  static FillStyle Bitmap(uint16_t id, const MatrixRecord& matrix, uint8_t type = 0x41);
};

struct LineStyle {
  uint16_t width = 20;
  Rgba color;
  uint16_t flags = 0;        // versions 1 and 2; 0x08 makes the fill below be written
  uint16_t miterLimit = 0x300;  // written when the join bits (flags & 0x30) are 0x20
  FillStyle fill;
};

struct StyleGroup {
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  bool extendedCounts = false;  // write 255 + u16 even for small counts
  int fillBits = -1, lineBits = -1;  // index widths; -1 from the counts
  int FillBits() const;
  int LineBits() const;
};

// Fill and line styles of a shape (with the index-width byte) or a morph.
void WriteStyleGroup(ByteWriter& w, const StyleGroup& group, const ShapeFormat& format);
void WriteFillStyle(ByteWriter& w, const FillStyle& fill, const ShapeFormat& format);

// Shape records, written bit by bit. Edge fields have an automatic size
// unless one is given.
class ShapeRecords {
 public:
  ShapeRecords(const ShapeFormat& format, int fillBits, int lineBits);

  struct Change {
    std::optional<std::pair<int32_t, int32_t>> moveTo;
    std::optional<uint32_t> fill0, fill1, line;
    const StyleGroup* newStyles = nullptr;
    int moveBits = -1;
  };
  ShapeRecords& StyleChange(const Change& change);
  ShapeRecords& MoveTo(int32_t x, int32_t y) { return StyleChange({{{x, y}}, {}, {}, {}, nullptr, -1}); }
  ShapeRecords& Line(int32_t dx, int32_t dy, int bits = -1);
  ShapeRecords& Curve(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady, int bits = -1);
  ShapeRecords& EndShape();

  // The records; morph edge streams start with their own index-width byte.
  Bytes Finish(bool withIndexWidths = false);

 private:
  ShapeFormat format_;
  int fillBits_, lineBits_;
  int firstFillBits_, firstLineBits_;
  ByteWriter w_;
};

struct ShapeDef {
  uint16_t code = 2;  // 2, 22, 32, 67, 80, 83
  uint16_t id = 1;
  RectRecord bounds;
  RectRecord edgeBounds;  // codes 67, 80, 83
  uint8_t flags = 0;      // code 83
  StyleGroup styles;
  Bytes records;  // from ShapeRecords
};
EncodedTag EncodeShape(const ShapeDef& shape);

struct MorphGradientStop {
  uint8_t startRatio = 0;
  Rgba startColor;
  uint8_t endRatio = 0;
  Rgba endColor;
};

struct MorphFillStyle {
  uint8_t type = 0x00;
  Rgba startColor, endColor;
  MatrixRecord startMatrix, endMatrix;
  uint8_t spreadInterpolation = 0;
  std::vector<MorphGradientStop> stops;
  int16_t startFocal = 0, endFocal = 0;
  uint16_t bitmapId = 0;
};

struct MorphLineStyle {
  uint16_t startWidth = 20, endWidth = 20;
  Rgba startColor, endColor;
  uint16_t flags = 0;
  uint16_t miterLimit = 0x300;
  MorphFillStyle fill;
};

struct MorphDef {
  uint16_t code = 46;  // 46, 68, 81, 84
  uint16_t id = 1;
  RectRecord startBounds, endBounds;
  RectRecord startEdgeBounds, endEdgeBounds;  // codes 68, 81, 84
  uint8_t flags = 0;                          // code 84
  std::vector<MorphFillStyle> fills;
  std::vector<MorphLineStyle> lines;
  Bytes startEdges, endEdges;  // ShapeRecords::Finish(true)
  std::optional<uint32_t> forcedEndOffset;
};
EncodedTag EncodeMorph(const MorphDef& morph);

}  // namespace vxm::tools
