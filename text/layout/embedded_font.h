// The embedded fonts of a text field: finding the font character of a run
// format in the field's movies, glyph indices from the font's code table,
// advances, layout metrics and kerning pairs. Every read is bounded by the
// font's defining tag.
#pragma once

#include <cstdint>

#include "text/layout/text_line.h"

namespace vxm {

class EditText;
struct Character;
struct TextFormatRecord;

constexpr uint16_t kMissingGlyph = 65535;

// The font character of the format: an exported character of the field's
// movies (import placeholders followed), else a font by name and style in
// those movies, then in every other loaded movie. Only fonts with layout
// data count. *codeTableOffset (when given) gets the code table's position
// relative to the glyph offset table.
const Character* FindFont(const EditText* field, const TextFormatRecord& format, int32_t* codeTableOffset);

// 1024, or 20480 for fonts of tag 75.
int32_t FontEmSquare(const Character* font);
// Binary search of the sorted code table; kMissingGlyph when absent.
uint16_t GlyphIndex(const Character* font, uint32_t character);
// New MemAlloc array of n glyph indices; null for n = 0, no font or no memory.
uint16_t* GlyphIndicesOf(const Character* font, const CharCell* cells, int32_t n);
// The glyph's advance in font units; false past the data.
bool GlyphAdvance(const Character* font, uint16_t glyph, uint16_t* advance);
// The layout ascent and descent in font units; false without layout data.
bool FontLayoutMetrics(const Character* font, uint16_t* ascent, uint16_t* descent);
// The pair adjustment (first x 65536 + second) in font units; false when absent.
bool KerningAdjustment(const Character* font, uint32_t first, uint32_t second, int32_t* adjust);
// The name a font of tag 48 or 75 stores (at most 255 bytes); false otherwise.
bool StoredFontName(const Character* font, char name[256]);

}  // namespace vxm
