/*
 * Resolves a text format to a font character embedded in the loaded movies and reads codes,
 * advances, metrics and kerning from it. FindFont supplies the character that the other functions
 * take; they test it again, so a null or unsuitable font yields null, false or kMissingGlyph.
 * Nothing is cached between calls.
 */
#include "text/layout/embedded_font.h"

#include <cstring>

#include "core/base/hash_table.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/movie/font_glyphs.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "text/fields/edit_text.h"
#include "text/formats/text_format_record.h"

namespace vxm {

namespace {

constexpr uint8_t kFontHasLayout = 0x80;
// Only these style flags take part in the search for a font by name.
constexpr uint32_t kFontStyleBits = kTextBold | kTextItalic | kTextDoubleByte;
constexpr int kMaxImportChain = 32;

// Follows import placeholders to the real character. The step limit ends a chain that loops back
// on itself; a chain still unresolved after 32 steps gives null.
const Character* FollowImports(const Character* c) {
  for (int i = 0; c != nullptr && c->kind == kCharImport && i < kMaxImportChain; ++i) c = c->imported;
  return c != nullptr && c->kind == kCharImport ? nullptr : c;
}

bool UsableFont(const Character* c) {
  return c != nullptr && c->kind == kCharFont && (c->fontFlags & kFontHasLayout) != 0 &&
         c->tagCode != kTagFontDef;
}

const Character* FontInMovies(const Sprite* first, const Sprite* second, const char* name, int style) {
  // The qualified call picks Movie's own function, whatever Sprite declares under that name.
  const Character* c = first != nullptr ? first->Movie::FindFontByName(name, style) : nullptr;
  if (c == nullptr && second != nullptr) c = second->Movie::FindFontByName(name, style);
  return c;
}

uint32_t ReadU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}  // namespace

const Character* FindFont(const EditText* field, const TextFormatRecord& format, int32_t* codeTableOffset) {
  if (codeTableOffset != nullptr) *codeTableOffset = 0;
  if (field == nullptr) return nullptr;
  const Sprite* movie = nullptr;
  const Sprite* second = nullptr;
  // A placed field looks in the two movies of its timeline, and without a timeline it has no font.
  // A field without a display object has only FontMovie to go by.
  if (field->displayObject != nullptr) {
    const TimelineThread* timeline = field->displayObject->timeline;
    if (timeline == nullptr) return nullptr;
    movie = timeline->movie;
    second = timeline->secondMovie;
  } else {
    movie = field->FontMovie();
  }
  if (movie == nullptr && second == nullptr) return nullptr;
  const int version = const_cast<EditText*>(field)->GetMovieVersion();
  const char* name = format.FontNameFor(version);
  const int style = static_cast<int>(format.styleFlags & kFontStyleBits);
  const Character* font = nullptr;
  const Character* exported = movie != nullptr ? movie->Movie::FindExport(name) : nullptr;
  if (exported == nullptr && second != nullptr) exported = second->Movie::FindExport(name);
  // An exported character with this name settles the search. If it turns out not to be a usable
  // font the result is null; no search by style follows.
  if (exported != nullptr) {
    font = FollowImports(exported);
  } else {
    font = FontInMovies(movie, second, name, style);
    const PlayerCore* player = field->player;
    if (font == nullptr && player != nullptr) {
      // The first match ends both loops, and the two movies already searched are passed over.
      for (const Sprite* s = player->firstLevel(); s != nullptr && font == nullptr; s = s->nextLevel) {
        if (s != movie && s != second) font = s->Movie::FindFontByName(name, style);
      }
      for (const Sprite* s = player->firstDetachedMovie(); s != nullptr && font == nullptr; s = s->nextLevel) {
        if (s != movie && s != second) font = s->Movie::FindFontByName(name, style);
      }
    }
  }
  if (!UsableFont(font)) return nullptr;
  if (codeTableOffset != nullptr) {
    FontGlyphs glyphs(font);
    const bool wide = (font->fontFlags & 0x08) != 0;
    // The entry after the last glyph offset holds the code table's position. With 100 glyphs it
    // lies 200 bytes into the table, or 400 with 4-byte offsets. If it would reach past the font's
    // data the offset stays 0.
    const uint8_t* entry = font->glyphOffsets + size_t(font->glyphCount) * (wide ? 4 : 2);
    if (glyphs.valid() && entry + (wide ? 4 : 2) <= font->dataEnd) {
      *codeTableOffset = static_cast<int32_t>(wide ? ReadU16(entry) | ReadU16(entry + 2) << 16 : ReadU16(entry));
    }
  }
  return font;
}

int32_t FontEmSquare(const Character* font) { return font != nullptr && font->tagCode == kTagFontDef3 ? 20480 : 1024; }

namespace {

// Searches the half-open range [low, high) and relies on ascending codes. With codes 65, 66, 70
// and character 70, mid is 1, then low becomes 2 and index 2 is returned. A code that cannot be
// read ends the search as missing.
uint16_t SearchCode(const FontGlyphs& glyphs, uint32_t count, uint32_t character) {
  uint32_t low = 0;
  uint32_t high = count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    uint16_t code = 0;
    if (!glyphs.CodeAt(mid, &code)) return kMissingGlyph;
    if (code == character) return static_cast<uint16_t>(mid);
    if (code < character) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return kMissingGlyph;
}

}  // namespace

uint16_t GlyphIndex(const Character* font, uint32_t character) {
  if (!UsableFont(font)) return kMissingGlyph;
  FontGlyphs glyphs(font);
  if (!glyphs.valid()) return kMissingGlyph;
  // The cap keeps the highest index at 65534, so a found glyph can't be mistaken for
  // kMissingGlyph.
  return SearchCode(glyphs, std::min<uint32_t>(font->glyphCount, kMissingGlyph), character);
}

// The caller owns the returned array. A character the font lacks doesn't fail the call; its slot
// holds kMissingGlyph.
uint16_t* GlyphIndicesOf(const Character* font, const CharCell* cells, int32_t n) {
  if (n <= 0 || !UsableFont(font)) return nullptr;
  FontGlyphs glyphs(font);
  if (!glyphs.valid()) return nullptr;
  auto* out = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * size_t(n)));
  if (out == nullptr) return nullptr;
  const uint32_t count = std::min<uint32_t>(font->glyphCount, kMissingGlyph);
  for (int32_t i = 0; i < n; ++i) out[i] = SearchCode(glyphs, count, cells[i].ch);
  return out;
}

bool GlyphAdvance(const Character* font, uint16_t glyph, uint16_t* advance) {
  if (!UsableFont(font)) return false;
  FontGlyphs glyphs(font);
  uint16_t ascent = 0;
  uint16_t descent = 0;
  return glyphs.LayoutMetrics(glyph, &ascent, &descent, advance);
}

bool FontLayoutMetrics(const Character* font, uint16_t* ascent, uint16_t* descent) {
  if (!UsableFont(font)) return false;
  FontGlyphs glyphs(font);
  uint16_t advance = 0;
  // Glyph 0 merely serves to make the call; its advance is thrown away.
  return glyphs.LayoutMetrics(0, ascent, descent, &advance);
}

bool KerningAdjustment(const Character* font, uint32_t first, uint32_t second, int32_t* adjust) {
  if (font == nullptr || font->kerning == nullptr) return false;
  uintptr_t value = 0;
  // The key packs the pair: 65 and 86 give 65 * 65536 + 86 = 4259926. The stored value is a signed
  // 16-bit number, so 0xFFEC is read as -20.
  if (font->kerning->Find(uintptr_t(first << 16 | (second & 0xFFFF)), &value) == 0) return false;
  *adjust = static_cast<int16_t>(static_cast<intptr_t>(value));
  return true;
}

bool StoredFontName(const Character* font, char name[256]) {
  name[0] = 0;
  if (font == nullptr || font->kind != kCharFont || font->tagCode == kTagFontDef || font->glyphOffsets == nullptr ||
      font->fontNameBytes < 3) {
    return false;
  }
  // The length byte, the name and the u16 glyph count precede the offset table.
  const uint8_t* start = font->glyphOffsets - font->fontNameBytes;
  // The three other bytes are the length byte and the glyph count, so with fontNameBytes = 8 at
  // most 5 characters are copied even if the length byte says 9. The length never exceeds 255,
  // which leaves room for the terminator.
  const int length = std::min<int>(start[0], font->fontNameBytes - 3);
  std::memcpy(name, start + 1, size_t(length));
  name[length] = 0;
  return true;
}

}  // namespace vxm
