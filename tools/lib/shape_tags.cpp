/*
 * Turns shape and morph descriptions into tag bodies. The tag code picks a ShapeFormat, which
 * decides the colour form and the line-style layout and is passed down to the fill and line
 * writers. ShapeRecords packs edges as bits in a buffer of its own, and its finished bytes go into
 * ShapeDef or MorphDef before EncodeShape or EncodeMorph joins them to the styles. Records must be
 * built with the same index widths that the style group or the morph edge stream announces.
 */
#include "tools/lib/shape_tags.h"

#include <algorithm>

namespace vxm::tools {

// Morph codes repeat the line versions of the plain ones: 46 matches 32, 68 matches 67, and 81 and
// 84 match 80 and 83. An unlisted code gets the defaults, the same layout as code 2.
ShapeFormat ShapeFormat::ForCode(uint16_t code) {
  switch (code) {
    case 2: case 22: return {false, 0, false};
    case 32: return {true, 0, false};
    case 67: return {true, 1, false};
    case 80: case 83: return {true, 2, false};
    case 46: return {true, 0, true};
    case 68: return {true, 1, true};
    case 81: case 84: return {true, 2, true};
    default: return {};
  }
}

FillStyle FillStyle::Solid(Rgba color) {
  FillStyle f;
  f.color = color;
  return f;
}

FillStyle FillStyle::Gradient(uint8_t type, const MatrixRecord& matrix, std::vector<GradientStop> stops) {
  FillStyle f;
  f.type = type;
  f.matrix = matrix;
  f.stops = std::move(stops);
  return f;
}

FillStyle FillStyle::Bitmap(uint16_t id, const MatrixRecord& matrix, uint8_t type) {
  FillStyle f;
  f.type = type;
  f.bitmapId = id;
  f.matrix = matrix;
  return f;
}

// The width comes from the count itself, not the count minus one, so that an index equal to the
// number of fills still fits.
int StyleGroup::FillBits() const {
  return fillBits >= 0 ? fillBits : UnsignedBitsFor(static_cast<uint32_t>(fills.size()));
}

int StyleGroup::LineBits() const {
  return lineBits >= 0 ? lineBits : UnsignedBitsFor(static_cast<uint32_t>(lines.size()));
}

namespace {

// The byte 255 announces a 16-bit count, so 255 can't itself be a one-byte count: 254 takes one
// byte, 255 takes three.
void WriteCount(ByteWriter& w, size_t count, bool extended) {
  if (extended || count >= 255) {
    w.U8(255);
    w.U16(static_cast<uint32_t>(count));
  } else {
    w.U8(static_cast<uint32_t>(count));
  }
}

bool MiterJoin(uint16_t flags) { return (flags & 0x30) == 0x20; }

void WriteLineFlags(ByteWriter& w, uint16_t flags, int version) {
  if (version == 1)
    w.U8(flags);
  else
    w.U16(flags);
}

void WriteLineStyle(ByteWriter& w, const LineStyle& line, const ShapeFormat& format) {
  w.U16(line.width);
  if (format.lineVersion == 0) {
    WriteColor(w, line.color, format.rgba);
    return;
  }
  WriteLineFlags(w, line.flags, format.lineVersion);
  if (MiterJoin(line.flags)) w.U16(line.miterLimit);
  if (line.flags & 0x08)
    WriteFillStyle(w, line.fill, format);
  else
    WriteColor(w, line.color, format.rgba);
}

// Start and end values go out in pairs, stop by stop. Colours are RGBA for every morph code, so no
// ShapeFormat is needed.
void WriteMorphFillStyle(ByteWriter& w, const MorphFillStyle& f) {
  w.U8(f.type);
  if (f.type & 0x10) {
    WriteMatrix(w, f.startMatrix);
    WriteMatrix(w, f.endMatrix);
    w.U8((static_cast<uint32_t>(f.spreadInterpolation & 15) << 4) | (f.stops.size() & 15));
    for (const MorphGradientStop& s : f.stops) {
      w.U8(s.startRatio);
      WriteRgba(w, s.startColor);
      w.U8(s.endRatio);
      WriteRgba(w, s.endColor);
    }
    if (f.type == 0x13) {
      w.S16(f.startFocal);
      w.S16(f.endFocal);
    }
  } else if (f.type & 0x40) {
    w.U16(f.bitmapId);
    WriteMatrix(w, f.startMatrix);
    WriteMatrix(w, f.endMatrix);
  } else {
    WriteRgba(w, f.startColor);
    WriteRgba(w, f.endColor);
  }
}

void WriteMorphLineStyle(ByteWriter& w, const MorphLineStyle& line, int version) {
  w.U16(line.startWidth);
  w.U16(line.endWidth);
  if (version == 0) {
    WriteRgba(w, line.startColor);
    WriteRgba(w, line.endColor);
    return;
  }
  WriteLineFlags(w, line.flags, version);
  if (MiterJoin(line.flags)) w.U16(line.miterLimit);
  if (line.flags & 0x08) {
    WriteMorphFillStyle(w, line.fill);
  } else {
    WriteRgba(w, line.startColor);
    WriteRgba(w, line.endColor);
  }
}

bool HasEdgeBounds(uint16_t code) { return code == 67 || code == 80 || code == 83; }
bool HasMorphEdgeBounds(uint16_t code) { return code == 68 || code == 81 || code == 84; }

}  // namespace

void WriteFillStyle(ByteWriter& w, const FillStyle& f, const ShapeFormat& format) {
  w.U8(f.type);
  if (f.type & 0x10) {
    WriteMatrix(w, f.matrix);
    // Spread and interpolation go in the high nibble, the number of stops in the low one: 2 with 3
    // stops gives 0x23.
    w.U8((static_cast<uint32_t>(f.spreadInterpolation & 15) << 4) | (f.stops.size() & 15));
    for (const GradientStop& s : f.stops) {
      w.U8(s.ratio);
      WriteColor(w, s.color, format.rgba);
    }
    if (f.type == 0x13) w.S16(f.focal);
  } else if (f.type & 0x40) {
    w.U16(f.bitmapId);
    WriteMatrix(w, f.matrix);
  } else {
    WriteColor(w, f.color, format.rgba);
  }
}

void WriteStyleGroup(ByteWriter& w, const StyleGroup& group, const ShapeFormat& format) {
  WriteCount(w, group.fills.size(), group.extendedCounts);
  for (const FillStyle& f : group.fills) WriteFillStyle(w, f, format);
  WriteCount(w, group.lines.size(), group.extendedCounts);
  for (const LineStyle& l : group.lines) WriteLineStyle(w, l, format);
  // Fill width 2 and line width 1 give 0x21. Morphs leave this byte out here; their edge streams
  // carry it through Finish(true).
  if (!format.morph) w.U8((static_cast<uint32_t>(group.FillBits() & 15) << 4) | (group.LineBits() & 15));
}

ShapeRecords::ShapeRecords(const ShapeFormat& format, int fillBits, int lineBits)
    : format_(format), fillBits_(fillBits), lineBits_(lineBits),
      firstFillBits_(fillBits), firstLineBits_(lineBits) {}

ShapeRecords& ShapeRecords::StyleChange(const Change& c) {
  w_.Bit(false);
  w_.Bit(c.newStyles != nullptr);
  w_.Bit(c.line.has_value());
  w_.Bit(c.fill1.has_value());
  w_.Bit(c.fill0.has_value());
  w_.Bit(c.moveTo.has_value());
  if (c.moveTo) {
    auto [x, y] = *c.moveTo;
    // The width field has 5 bits, hence the cap of 31.
    int n = c.moveBits >= 0 ? c.moveBits : std::min(SignedBitsFor({x, y}), 31);
    w_.Bits(static_cast<uint32_t>(n), 5);
    w_.SignedBits(x, n);
    w_.SignedBits(y, n);
  }
  // Indexes use the widths in force before this change. The new widths are taken over only after
  // the new styles are written, so they apply from the next StyleChange on.
  if (c.fill0) w_.Bits(*c.fill0, fillBits_);
  if (c.fill1) w_.Bits(*c.fill1, fillBits_);
  if (c.line) w_.Bits(*c.line, lineBits_);
  if (c.newStyles) {
    WriteStyleGroup(w_, *c.newStyles, format_);
    fillBits_ = c.newStyles->FillBits();
    lineBits_ = c.newStyles->LineBits();
  }
  return *this;
}

ShapeRecords& ShapeRecords::Line(int32_t dx, int32_t dy, int bits) {
  // The 4-bit field holds the width less 2, so it can express 2 to 17: a width of 7 is stored as
  // 5. A width given by the caller skips the clamp and has to lie in that range itself.
  int n = bits >= 0 ? bits : std::clamp(SignedBitsFor({dx, dy}), 2, 17);
  w_.Bit(true);
  w_.Bit(true);
  w_.Bits(static_cast<uint32_t>(n - 2), 4);
  bool general = dx != 0 && dy != 0;
  w_.Bit(general);
  if (general) {
    w_.SignedBits(dx, n);
    w_.SignedBits(dy, n);
  } else {
    // With both deltas zero the edge counts as vertical and writes a zero dy.
    bool vertical = dx == 0;
    w_.Bit(vertical);
    w_.SignedBits(vertical ? dy : dx, n);
  }
  return *this;
}

ShapeRecords& ShapeRecords::Curve(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady, int bits) {
  int n = bits >= 0 ? bits : std::clamp(SignedBitsFor({cdx, cdy, adx, ady}), 2, 17);
  w_.Bit(true);
  w_.Bit(false);
  w_.Bits(static_cast<uint32_t>(n - 2), 4);
  w_.SignedBits(cdx, n);
  w_.SignedBits(cdy, n);
  w_.SignedBits(adx, n);
  w_.SignedBits(ady, n);
  return *this;
}

// One clear type bit and five clear flags. A StyleChange with nothing set writes the same six bits
// and would read as the end, so a Change needs at least one field.
ShapeRecords& ShapeRecords::EndShape() {
  w_.Bits(0, 6);
  return *this;
}

Bytes ShapeRecords::Finish(bool withIndexWidths) {
  Bytes records = w_.Take();
  if (!withIndexWidths) return records;
  Bytes out;
  // Uses the widths given to the constructor, since StyleChange may have replaced the current ones
  // and this byte has to describe the first records.
  out.push_back(static_cast<uint8_t>(((firstFillBits_ & 15) << 4) | (firstLineBits_ & 15)));
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

EncodedTag EncodeShape(const ShapeDef& s) {
  ByteWriter w;
  w.U16(s.id);
  WriteRect(w, s.bounds);
  if (HasEdgeBounds(s.code)) WriteRect(w, s.edgeBounds);
  if (s.code == 83) w.U8(s.flags);
  WriteStyleGroup(w, s.styles, ShapeFormat::ForCode(s.code));
  w.Append(s.records);
  return {s.code, w.Take()};
}

EncodedTag EncodeMorph(const MorphDef& m) {
  ShapeFormat format = ShapeFormat::ForCode(m.code);
  ByteWriter w;
  w.U16(m.id);
  WriteRect(w, m.startBounds);
  WriteRect(w, m.endBounds);
  if (HasMorphEdgeBounds(m.code)) {
    WriteRect(w, m.startEdgeBounds);
    WriteRect(w, m.endEdgeBounds);
  }
  if (m.code == 84) w.U8(m.flags);
  // Styles and start edges are collected apart because their size is written before them. The
  // offset counts from just after its own four bytes to the end edges: two zero count bytes and 10
  // bytes of start edges give 12.
  ByteWriter styles;
  WriteCount(styles, m.fills.size(), false);
  for (const MorphFillStyle& f : m.fills) WriteMorphFillStyle(styles, f);
  WriteCount(styles, m.lines.size(), false);
  for (const MorphLineStyle& l : m.lines) WriteMorphLineStyle(styles, l, format.lineVersion);
  styles.Append(m.startEdges);
  uint32_t offset = m.forcedEndOffset ? *m.forcedEndOffset : static_cast<uint32_t>(styles.size());
  w.U32(offset);
  w.Append(styles.Take());
  w.Append(m.endEdges);
  return {m.code, w.Take()};
}

}  // namespace vxm::tools
