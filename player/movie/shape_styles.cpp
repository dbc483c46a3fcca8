// Style groups of shapes and morph shapes: fill styles, line styles and the
// index widths of the edge stream that follows them.
#include <cstring>

#include "core/base/lerp.h"
#include "player/display/scale9_mapper.h"
#include "player/display/shape_bitmap_lookup.h"
#include "player/movie/shape_parser.h"
#include "render/pixels/bitmap_fill.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// Bits of LineStyle::flags. They all lie below bit 6, so they are the same in the one-byte and the
// 16-bit form.
constexpr uint16_t kJoinMask = 0x30;
constexpr uint16_t kJoinMiter = 0x20;
constexpr uint16_t kLineHasFill = 0x08;
constexpr uint16_t kNoScaleMask = 0x06;
constexpr uint16_t kDefaultMiter = 768;

// start + (end - start) x ratio / 65536, rounded with bit 15 of the product.
int32_t MorphLerp(int32_t start, int32_t end, uint16_t ratio) {
  // The product needs 64 bits. From 10 to 21 at ratio 32768 it is 360448: the shift gives 5, bit
  // 15 adds 1, and the result is 16. The largest ratio, 65535, still reaches the end value for
  // small differences: 0 to 255 gives 254 + 1.
  const int64_t product = (int64_t{end} - start) * ratio;
  return static_cast<int32_t>(start + (product >> 16) + ((product >> 15) & 1));
}

LaneColor LerpLanes(LaneColor start, LaneColor end, uint16_t ratio) {
  // Lanes run blue, green, red, alpha, the order in which LaneColor::Make takes them back below.
  const uint16_t s[4] = {uint16_t(start.Blue()), uint16_t(start.Green()), uint16_t(start.Red()),
                         uint16_t(start.Alpha())};
  const uint16_t e[4] = {uint16_t(end.Blue()), uint16_t(end.Green()), uint16_t(end.Red()), uint16_t(end.Alpha())};
  uint16_t out[4];
  LerpColorLanes(s, e, ratio, out);
  return LaneColor::Make(out[0], out[1], out[2], out[3]);
}

GradientColor FromLanes(LaneColor c) {
  return {uint8_t(c.Red()), uint8_t(c.Green()), uint8_t(c.Blue()), uint8_t(c.Alpha())};
}

// The ramp's stop colours from their words (red in the low byte), through the
// shape's colour transform when it has one; a transform that can lower alpha
// makes the fill transparent.
void SetRampColours(const SColorTransform& transform, uint32_t* words, FillRecord* fill, GradientRecord* g) {
  if (transform.flags) {
    transform.ApplyToRamp(words, &g->stops.count);
    // Stops that were opaque in the stream may no longer be so after the transform, so the flag is
    // set here in addition to the check made while reading them.
    if (transform.alphaMul < 256 || transform.alphaAdd < 0) fill->transparent = 1;
  }
  for (int i = 0; i < g->stops.count; ++i)
    g->stops.colors[i] = {uint8_t(words[i]), uint8_t(words[i] >> 8), uint8_t(words[i] >> 16),
                          uint8_t(words[i] >> 24)};
}

}  // namespace

void ShapeParser::SetSolid(FillRecord* fill, LaneColor colour) { SetStyleColour(fill, colour, colorTransform); }

void SetStyleColour(FillRecord* fill, LaneColor colour, const SColorTransform& transform) {
  fill->AllocKindData(kFillSolid);
  // The transform works on the straight colour, so it has to run before the premultiplication.
  if (transform.flags) transform.ApplyToPixels(&colour, 1);
  const uint32_t alpha = colour.Alpha();
  if (alpha < 255) {
    // alpha + 1 lets a shift replace the division by 255: alpha 127 turns a channel of 200 into
    // 200 * 128 >> 8 = 100, and alpha 0 turns every channel into 0.
    const uint32_t k = alpha + 1;
    colour = LaneColor::Make((colour.Blue() * k) >> 8, (colour.Green() * k) >> 8, (colour.Red() * k) >> 8, alpha);
    fill->transparent = 1;
  }
  fill->colour = colour;
}

int32_t ShapeParser::TransformedWidth(int32_t width) const {
  return mapper ? mapper->TransformWidth(width) : SMatrix::TransformWidth(matrix, width);
}

void ShapeParser::ReadLineFlags(LineStyle* line) {
  if (lineVersion == 1) {
    const uint16_t b = reader.ReadU8();
    // Keeps the low byte and repeats its bits 6 and 7 at bits 8 and 9: 0xC0 becomes 0x3C0.
    line->flags = static_cast<uint16_t>(b | ((b & 0xC0) << 2));
  } else {
    line->flags = reader.ReadU16();
  }
  // Only a miter join has a limit in the stream. Reading one for other joins would shift
  // everything after it; they keep the default from LineStyle. Limits below 256 are raised to 256.
  if ((line->flags & kJoinMask) == kJoinMiter) {
    uint16_t limit = reader.ReadU16();
    if (limit < 256) limit = 256;
    line->miterLimit = limit;
  }
}

bool ShapeParser::ReadBitmapFill(FillRecord* fill, uint8_t type, SMatrix* bitmapMatrix) {
  const uint16_t id = reader.ReadU16();
  // Read even if the bitmap turns out to be missing, so that the reader stands at the next style.
  reader.ReadMatrix(bitmapMatrix);
  fill->AllocKindData(kFillSolid);
  // Opaque red stands in for a bitmap that isn't found. That case returns true with the kind still
  // solid; false means there was no memory for the record.
  fill->colour = LaneColor::Make(0, 0, 255, 255);
  BitmapSurface* surface = settings.bitmaps ? settings.bitmaps->FindBitmap(id) : nullptr;
  if (!surface) return true;
  BitmapFillRecord* record = AllocBitmapFillRecord(fill);
  if (!record) return false;
  record->modeFlags = type & 3;
  record->bitmap = surface;
  record->transform = colorTransform;
  return true;
}

// Bit 0x10 is tested before 0x40, and any other type except 0 is an error. A false result means
// memory ran out; malformed data returns true with the reader's error set, so callers must check
// both.
bool ShapeParser::ReadFillStyle(FillRecord* fill) {
  const uint8_t type = reader.ReadU8();
  if (type & 0x10) {
    GradientRecord* g = AllocGradientRecord(fill);
    if (!g) return false;
    SMatrix gm;
    reader.ReadMatrix(&gm);
    const uint8_t b = reader.ReadU8();
    // One byte holds both values: 0x43 gives flags 4 and 3 stops. The count can't exceed 15.
    g->flags = b >> 4;
    g->stops.count = b & 15;
    uint32_t words[kGradientMaxStops];
    for (int i = 0; i < g->stops.count; ++i) {
      g->stops.ratios[i] = reader.ReadU8();
      words[i] = reader.ReadColor(hasAlpha);
      // One stop that isn't opaque makes the whole fill transparent.
      if ((words[i] >> 24) < 255) fill->transparent = 1;
    }
    SetRampColours(colorTransform, words, fill, g);
    g->kind = type;
    // Only type 0x13 stores a focal ratio. A type 0x12 gradient with a spread mode also becomes
    // the focal kind, and then uses this 0.
    g->focalRatio = 0;
    if (type == 0x13) g->focalRatio = static_cast<int16_t>(reader.ReadU16());
    else if (type == 0x12 && (g->flags & kGradientSpreadMask)) g->kind = kGradientFocal;
    if (!RememberSource(fill, gm, g->flags & kGradientSpreadMask)) return false;
  } else if (type & 0x40) {
    SMatrix bm;
    if (!ReadBitmapFill(fill, type, &bm)) return false;
    // A missing bitmap left a solid fill, which has no matrix to remember.
    if (fill->kind == kFillBitmap && !RememberSource(fill, bm, 0)) return false;
  } else if (type == 0) {
    SetSolid(fill, reader.ReadColorWords(hasAlpha));
  } else {
    reader.SetError();
  }
  CheckPosition();
  return true;
}

// Reads start and end values in pairs and blends them at ratio, so the result is an ordinary fill
// record. Both values of a pair must be read whatever the ratio is. Results and errors work as in
// ReadFillStyle, but colours here have alpha whatever hasAlpha says.
bool ShapeParser::ReadMorphFillStyle(FillRecord* fill) {
  const uint8_t type = reader.ReadU8();
  if (type & 0x10) {
    GradientRecord* g = AllocGradientRecord(fill);
    if (!g) return false;
    SMatrix s, e, gm;
    reader.ReadMatrix(&s);
    reader.ReadMatrix(&e);
    LerpMatrix(&s, &e, ratio, &gm, settings.version8Rules);
    const uint8_t b = reader.ReadU8();
    g->flags = b >> 4;
    g->stops.count = b & 15;
    uint32_t words[kGradientMaxStops];
    for (int i = 0; i < g->stops.count; ++i) {
      const int32_t r0 = reader.ReadU8();
      const LaneColor c0 = reader.ReadColorWords(true);
      const int32_t r1 = reader.ReadU8();
      const LaneColor c1 = reader.ReadColorWords(true);
      // Tests the two ends and not the blend, so a fill can be marked transparent even at a ratio
      // where its colours are opaque.
      if (c0.Alpha() < 255 || c1.Alpha() < 255) fill->transparent = 1;
      g->stops.ratios[i] = static_cast<uint8_t>(MorphLerp(r0, r1, ratio));
      const GradientColor c = FromLanes(LerpLanes(c0, c1, ratio));
      // Packed again with red in the low byte, the layout SetRampColours takes: red 0x30, green
      // 0x20, blue 0x10 and alpha 0x80 give 0x80102030.
      words[i] = c.red | (c.green << 8) | (c.blue << 16) | (uint32_t(c.alpha) << 24);
    }
    SetRampColours(colorTransform, words, fill, g);
    g->kind = type;
    g->focalRatio = 0;
    if (type == 0x13) {
      const int16_t f0 = static_cast<int16_t>(reader.ReadU16());
      const int16_t f1 = static_cast<int16_t>(reader.ReadU16());
      g->focalRatio = static_cast<int16_t>(MorphLerp(f0, f1, ratio));
    } else if (type == 0x12 && (g->flags & kGradientSpreadMask)) {
      g->kind = kGradientFocal;
    }
    if (!RememberSource(fill, gm, g->flags & kGradientSpreadMask)) return false;
  } else if (type & 0x40) {
    const uint16_t id = reader.ReadU16();
    SMatrix s, e, bm;
    reader.ReadMatrix(&s);
    reader.ReadMatrix(&e);
    // Players before version 8 don't morph the bitmap matrix and keep the start one; the end
    // matrix is read above all the same to stay in step with the stream.
    if (settings.playerVersion >= 8) LerpMatrix(&s, &e, ratio, &bm, settings.version8Rules);
    else bm = s;
    fill->AllocKindData(kFillSolid);
    fill->colour = LaneColor::Make(0, 0, 255, 255);
    BitmapSurface* surface = settings.bitmaps ? settings.bitmaps->FindBitmap(id) : nullptr;
    if (surface) {
      BitmapFillRecord* record = AllocBitmapFillRecord(fill);
      if (!record) return false;
      record->modeFlags = type & 3;
      record->bitmap = surface;
      record->transform = colorTransform;
      if (!RememberSource(fill, bm, 0)) return false;
    }
  } else if (type == 0) {
    const LaneColor c0 = reader.ReadColorWords(true);
    const LaneColor c1 = reader.ReadColorWords(true);
    SetSolid(fill, LerpLanes(c0, c1, ratio));
  } else {
    reader.SetError();
  }
  CheckPosition();
  return true;
}

// The fill-style array of a style group: an 8-bit count (255 means a 16-bit
// count of at least 255 follows) and the styles, each prepared as it is read.
bool ShapeParser::ReadFillStyleArray(bool morph) {
  int32_t count = reader.ReadU8();
  if (count == 255) {
    count = reader.ReadU16();
    if (count < 255) count = 255;
    // The inline table has 256 slots, enough for indices up to 254 without growing. A grown table
    // has at least as many, so a later, smaller group can reuse it.
    if (!GrowFills(count)) return false;
  }
  // Both counts restart at 0 and rise with each slot filled, so if reading stops midway FillAt and
  // LineAt don't reach slots left over from an earlier group.
  fillCount = 0;
  lineCount = 0;
  for (int32_t i = 1; i <= count; ++i) {
    FillRecord* fill = AddFillRecord(styleBase + i);
    if (!fill) return false;
    fills[i] = fill;
    fillCount = i;
    if (!(morph ? ReadMorphFillStyle(fill) : ReadFillStyle(fill))) return false;
    // ReadFillStyle and its morph form return true on malformed data, so the error flag is tested
    // before the fill is prepared.
    if (reader.error()) return false;
    // With a scale-9 mapper set, the fill isn't prepared at once.
    PrepareFill(fill, !mapper, nullptr, false);
  }
  return true;
}

// The line-style count of a style group (255 means a 16-bit count of at least
// 128 follows), with the line table grown for it; -1 when it can't grow.
int32_t ShapeParser::ReadLineStyleCount() {
  int32_t count = reader.ReadU8();
  if (count == 255) {
    count = reader.ReadU16();
    if (count < 128) count = 128;
  }
  // The inline table holds indices up to 127, so plain 8-bit counts from 128 to 254 need a grown
  // table too. A 16-bit count of 40 is raised to 128.
  if (count > 127 && !GrowLines(count)) return -1;
  return count;
}

// Takes line slot i (1-based) with a fresh fill record; null without memory.
FillRecord* ShapeParser::BeginLineStyle(int32_t i) {
  FillRecord* fill = AddFillRecord(styleBase + fillCount + i);
  if (!fill) return nullptr;
  LineStyle& line = lines[i];
  // Slots are reused between groups; without this reset, a line that reads no flags or miter limit
  // would inherit old ones.
  line = LineStyle{};
  line.fill = fill;
  lineCount = i;
  return fill;
}

// Width of a line that does not scale in one or both directions: 2 keeps the
// horizontal scale, 4 the vertical one, else the raw width at the factor.
int32_t ShapeParser::NoScaleWidth(int32_t width, uint16_t noScale, int32_t divisor) const {
  SPoint v;
  SMatrix::DeltaTransformPoint(matrix, {width, width}, &v);
  // With both bits set the matrix plays no part: width 40 at factor 4 and divisor 20 gives 8.
  // Results below 1, negative ones included, become 1.
  const int32_t w = noScale == 2 ? v.x : noScale == 4 ? v.y : width * settings.factor / divisor;
  return w < 1 ? 1 : w;
}

bool ShapeParser::ReadStyles() {
  // When called from NextRecord the reader may be inside a byte, while style groups start on a
  // byte boundary.
  reader.AlignBits();
  if (!ReadFillStyleArray(false)) return false;
  const int32_t lines_ = ReadLineStyleCount();
  if (lines_ < 0) return false;
  // Each line has its width first, then flags and perhaps a miter limit for line versions above 0,
  // and last a colour or a complete fill style. Changing the order of these reads would misread
  // the stream.
  for (int32_t i = 1; i <= lines_; ++i) {
    FillRecord* fill = BeginLineStyle(i);
    if (!fill) return false;
    LineStyle& line = lines[i];
    const int32_t width = reader.ReadU16();
    if (lineVersion == 0) {
      line.width = TransformedWidth(width);
      SetSolid(fill, reader.ReadColorWords(hasAlpha));
    } else {
      ReadLineFlags(&line);
      const uint16_t noScale = line.flags & kNoScaleMask;
      if (noScale) {
        line.width = NoScaleWidth(width, noScale, 20);
      } else {
        line.width = TransformedWidth(width);
      }
      if (line.flags & kLineHasFill) {
        // A stroke can be painted with a gradient or bitmap; the style is read into the line's own
        // fill record.
        if (!ReadFillStyle(fill)) return false;
      } else {
        SetSolid(fill, reader.ReadColorWords(hasAlpha));
      }
    }
    // Catches a read past the data, and errors that ReadFillStyle only flagged are picked up by
    // the final error() test.
    if (!CheckPosition()) return false;
    PrepareFill(fill, !mapper, nullptr, false);
  }
  ReadIndexWidths();
  return !reader.error();
}

// Works as ReadStyles does, with paired values blended at ratio. It doesn't align the reader or
// read the index widths, so ReadIndexWidths has to be called separately before the edges.
bool ShapeParser::ReadMorphStyles() {
  if (!ReadFillStyleArray(true)) return false;
  const int32_t lines_ = ReadLineStyleCount();
  if (lines_ < 0) return false;
  for (int32_t i = 1; i <= lines_; ++i) {
    FillRecord* fill = BeginLineStyle(i);
    if (!fill) return false;
    LineStyle& line = lines[i];
    const int32_t w0 = reader.ReadU16(), w1 = reader.ReadU16();
    const int32_t width = MorphLerp(w0, w1, ratio);
    if (lineVersion == 0) {
      line.width = TransformedWidth(width);
      const LaneColor c0 = reader.ReadColorWords(true);
      const LaneColor c1 = reader.ReadColorWords(true);
      SetSolid(fill, LerpLanes(c0, c1, ratio));
    } else {
      ReadLineFlags(&line);
      const uint16_t noScale = line.flags & kNoScaleMask;
      if (noScale) {
        line.width = NoScaleWidth(width, noScale, 16);
        SPoint v;
        SMatrix::DeltaTransformPoint(matrix, {100, 100}, &v);
        // NoScaleWidth never returns less than 1, so a matrix that flattens the shape along either
        // axis is handled here by setting the width to 0. The probe vector (100,100) shows whether
        // an axis collapses.
        if (v.x == 0 || v.y == 0) line.width = 0;
      } else {
        line.width = TransformedWidth(width);
      }
      if (line.flags & kLineHasFill) {
        if (!ReadMorphFillStyle(fill)) return false;
      } else {
        const LaneColor c0 = reader.ReadColorWords(true);
        const LaneColor c1 = reader.ReadColorWords(true);
        SetSolid(fill, LerpLanes(c0, c1, ratio));
      }
    }
    if (!CheckPosition()) return false;
    PrepareFill(fill, !mapper, nullptr, false);
  }
  return !reader.error();
}

}  // namespace vxm
