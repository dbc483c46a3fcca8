/*
 * Encodes fonts, their extra tables, static texts and text fields into tag bodies. Each function
 * fills one ByteWriter in field order and returns the bytes with the tag code. Optional parts are
 * announced by flag bits written ahead of them, so the flags are settled first and the later
 * writes follow the same conditions.
 */
#include "tools/lib/text_tags.h"

#include <algorithm>

namespace vxm::tools {
namespace {

void WriteName(ByteWriter& w, const std::string& name) {
  w.U8(static_cast<uint32_t>(name.size()));
  w.Append(name.data(), name.size());
}

}  // namespace

EncodedTag EncodeFont(uint16_t id, const std::vector<FontGlyph>& glyphs) {
  ByteWriter w;
  w.U16(id);
  // Offsets count from the start of the table, so the first one equals the table's size and also
  // reveals the number of glyphs, which is not written: shapes of 5 and 7 bytes get offsets 4 and
  // 9.
  uint32_t offset = static_cast<uint32_t>(2 * glyphs.size());
  for (const FontGlyph& g : glyphs) {
    w.U16(offset);
    offset += static_cast<uint32_t>(g.shape.size());
  }
  for (const FontGlyph& g : glyphs) w.Append(g.shape);
  return {10, w.Take()};
}

EncodedTag EncodeFontWithLayout(const FontWithLayout& f) {
  size_t shapes = 0;
  for (const FontGlyph& g : f.glyphs) shapes += g.shape.size();
  uint8_t flags = f.flags;
  // Tests the largest offset, the one to the code table, as it would be with 2-byte entries. Past
  // 0xFFFF the wide form is switched on before the flags are written, so flag and table agree.
  if (2 * (f.glyphs.size() + 1) + shapes > 0xFFFF) flags |= 0x08;
  bool wideOffsets = flags & 0x08, wideCodes = flags & 0x04;
  ByteWriter w;
  w.U16(f.id);
  w.U8(flags);
  w.U8(f.language);
  WriteName(w, f.name);
  w.U16(static_cast<uint32_t>(f.glyphs.size()));
  uint32_t entry = wideOffsets ? 4 : 2;
  // The table has one entry more than there are glyphs: three 10-byte shapes with narrow offsets
  // give 8, 18, 28 and 38.
  uint32_t offset = static_cast<uint32_t>(entry * (f.glyphs.size() + 1));
  auto writeOffset = [&](uint32_t v) { wideOffsets ? w.U32(v) : w.U16(v); };
  for (const FontGlyph& g : f.glyphs) {
    writeOffset(offset);
    offset += static_cast<uint32_t>(g.shape.size());
  }
  writeOffset(offset);  // the code table follows the shapes
  for (const FontGlyph& g : f.glyphs) w.Append(g.shape);
  for (const FontGlyph& g : f.glyphs) wideCodes ? w.U16(g.code) : w.U8(g.code);
  if (flags & 0x80) {
    w.S16(f.ascent);
    w.S16(f.descent);
    w.S16(f.leading);
    for (const FontGlyph& g : f.glyphs) w.S16(g.advance);
    for (const FontGlyph& g : f.glyphs) WriteRect(w, g.bounds);
    w.U16(static_cast<uint32_t>(f.kerning.size()));
    for (const KerningPair& k : f.kerning) {
      wideCodes ? w.U16(k.first) : w.U8(k.first);
      wideCodes ? w.U16(k.second) : w.U8(k.second);
      w.S16(k.adjustment);
    }
  }
  return {f.code, w.Take()};
}

EncodedTag EncodeFontInfo(const FontInfo& info) {
  ByteWriter w;
  w.U16(info.fontId);
  WriteName(w, info.name);
  w.U8(info.flags);
  if (info.code == 62) w.U8(info.language);
  // Code 62 takes 16-bit codes whatever flag 0x01 says.
  bool wide = info.code == 62 || (info.flags & 0x01);
  for (uint16_t c : info.codes) wide ? w.U16(c) : w.U8(c);
  return {info.code, w.Take()};
}

EncodedTag EncodeFontZones(uint16_t fontId, uint8_t thicknessHint, const std::vector<GlyphZones>& glyphs) {
  ByteWriter w;
  w.U16(fontId);
  w.U8(static_cast<uint32_t>(thicknessHint & 3) << 6);
  for (const GlyphZones& g : glyphs) {
    w.U8(static_cast<uint32_t>(g.zones.size()));
    for (uint32_t z : g.zones) w.U32(z);
    w.U8(g.mask);
  }
  return {73, w.Take()};
}

EncodedTag EncodeTextRenderSettings(uint16_t id, const Bytes& settings) {
  ByteWriter w;
  w.U16(id);
  w.Append(settings);
  return {74, w.Take()};
}

EncodedTag EncodeStaticText(const StaticText& t) {
  int glyphBits = t.glyphBits, advanceBits = t.advanceBits;
  // One pair of widths serves every record of the text, so all glyphs are scanned before anything
  // is written. Only a width left negative is replaced.
  if (glyphBits < 0 || advanceBits < 0) {
    int g = 0, a = 0;
    for (const TextRecord& r : t.records)
      for (const GlyphEntry& e : r.glyphs) {
        g = std::max(g, UnsignedBitsFor(e.index));
        a = std::max(a, SignedBitsFor(e.advance));
      }
    if (glyphBits < 0) glyphBits = g;
    if (advanceBits < 0) advanceBits = a;
  }
  bool rgba = t.code == 33;
  ByteWriter w;
  w.U16(t.id);
  WriteRect(w, t.bounds);
  WriteMatrix(w, t.matrix);
  w.U8(static_cast<uint32_t>(glyphBits));
  w.U8(static_cast<uint32_t>(advanceBits));
  for (const TextRecord& r : t.records) {
    // Bit 0x80 is set in every record, so that none can be mistaken for the zero byte that ends
    // the list.
    uint32_t flags = 0x80;
    if (r.fontId) flags |= 0x08;
    if (r.color) flags |= 0x04;
    if (r.yOffset) flags |= 0x02;
    if (r.xOffset) flags |= 0x01;
    w.U8(flags);
    if (r.fontId) w.U16(*r.fontId);
    if (r.color) WriteColor(w, *r.color, rgba);
    if (r.xOffset) w.S16(*r.xOffset);
    if (r.yOffset) w.S16(*r.yOffset);
    // The height depends on the font's flag but comes after the offsets, not next to the font id.
    if (r.fontId) w.U16(r.height);
    w.U8(static_cast<uint32_t>(r.glyphs.size()));
    for (const GlyphEntry& e : r.glyphs) {
      w.Bits(e.index, glyphBits);
      w.SignedBits(e.advance, advanceBits);
    }
    // Glyph entries are packed as bits, while the next record starts on a whole byte.
    w.Align();
  }
  w.U8(0);
  return {t.code, w.Take()};
}

EncodedTag EncodeTextField(const TextField& f) {
  // Presence bits passed in by the caller are cleared first, so that a stray one can't announce a
  // field that is not written.
  uint32_t flags = f.flags & ~uint32_t{0x0001 | 0x0002 | 0x0004 | 0x0080 | 0x2000};
  if (f.fontId) flags |= 0x0001;
  if (f.maxLength) flags |= 0x0002;
  if (f.color) flags |= 0x0004;
  if (f.initialText) flags |= 0x0080;
  if (f.layout) flags |= 0x2000;
  ByteWriter w;
  w.U16(f.id);
  WriteRect(w, f.bounds);
  w.U16(flags);
  if (f.fontId) {
    w.U16(*f.fontId);
    w.U16(f.height);
  }
  if (f.color) WriteRgba(w, *f.color);
  if (f.maxLength) w.U16(*f.maxLength);
  if (f.layout) {
    w.U8(f.layout->align);
    w.U16(f.layout->leftMargin);
    w.U16(f.layout->rightMargin);
    w.S16(f.layout->indent);
    w.S16(f.layout->leading);
  }
  // Written even when empty, as no flag stands for it.
  w.String(f.variableName);
  if (f.initialText) w.String(*f.initialText);
  return {37, w.Take()};
}

}  // namespace vxm::tools
