// Encoders of fonts (the three font tags), font information, alignment
// zones, text-render settings, static texts and text fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm::tools {

struct FontGlyph {
  Bytes shape;        // index-width byte and shape records (ShapeRecords::Finish(true))
  uint16_t code = 0;  // character code (fonts 48/75)
  int16_t advance = 0;
  RectRecord bounds;
};

struct KerningPair {
  uint16_t first = 0, second = 0;
  int16_t adjustment = 0;
};

// FontDef (code 10): offset table and glyph shapes only.
EncodedTag EncodeFont(uint16_t id, const std::vector<FontGlyph>& glyphs);

// FontDef2 (48) and FontDef3 (75). Flags: 0x80 layout, 0x20 small text,
// 0x08 wide offsets (added when the offsets need it), 0x04 wide codes,
// 0x02 italic, 0x01 bold.
struct FontWithLayout {
  uint16_t code = 48;
  uint16_t id = 1;
  uint8_t flags = 0;
  uint8_t language = 0;
  std::string name;
  std::vector<FontGlyph> glyphs;
  int16_t ascent = 0, descent = 0, leading = 0;
  std::vector<KerningPair> kerning;
};
EncodedTag EncodeFontWithLayout(const FontWithLayout& font);

// FontInfoDef (13) and FontInfoDef2 (62, with the language byte). Flags:
// 0x20 small text, 0x04 italic, 0x02 bold, 0x01 wide codes.
struct FontInfo {
  uint16_t code = 13;
  uint16_t fontId = 1;
  std::string name;
  uint8_t flags = 0;
  uint8_t language = 0;
  std::vector<uint16_t> codes;
};
EncodedTag EncodeFontInfo(const FontInfo& info);

struct GlyphZones {
  std::vector<uint32_t> zones;  // each two 16-bit floats (coordinate, range)
  uint8_t mask = 0;
};
EncodedTag EncodeFontZones(uint16_t fontId, uint8_t thicknessHint, const std::vector<GlyphZones>& glyphs);

// TextRenderSettings (74): the id and the settings bytes as given.
EncodedTag EncodeTextRenderSettings(uint16_t id, const Bytes& settings);

struct GlyphEntry {
  uint32_t index = 0;
  int32_t advance = 0;
};

struct TextRecord {
  std::optional<uint16_t> fontId;  // with the height below
  uint16_t height = 240;
  std::optional<Rgba> color;
  std::optional<int16_t> xOffset, yOffset;
  std::vector<GlyphEntry> glyphs;
};

// TextDef (11, RGB colours) and TextDef2 (33, RGBA).
struct StaticText {
  uint16_t code = 11;
  uint16_t id = 1;
  RectRecord bounds;
  MatrixRecord matrix;
  int glyphBits = -1, advanceBits = -1;
  std::vector<TextRecord> records;
};
EncodedTag EncodeStaticText(const StaticText& text);

// TextFieldDef (37). The presence bits of the optional fields are set from
// them; `flags` carries the others (0x0100 glyph outlines, 0x0008 word wrap...).
struct TextField {
  uint16_t id = 1;
  RectRecord bounds;
  uint16_t flags = 0;
  std::optional<uint16_t> fontId;
  uint16_t height = 240;
  std::optional<Rgba> color;
  std::optional<uint16_t> maxLength;
  struct Layout {
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0;
    int16_t indent = 0, leading = 0;
  };
  std::optional<Layout> layout;
  std::string variableName;
  std::optional<std::string> initialText;
};
EncodedTag EncodeTextField(const TextField& field);

}  // namespace vxm::tools
