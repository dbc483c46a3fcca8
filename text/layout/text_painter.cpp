/*
 * Measures runs of character cells for a text field and fills the ascent, descent and average
 * width of its formats. The outermost Begin picks device text or embedded outlines, SelectFormat
 * sets the format that the font, kerning, spacing and width calls read, and the last Leave closes
 * the painter and forgets that format. RunWidth asks MeasureText in device mode; for embedded
 * fonts it adds up glyph advances, in whole numbers or, given a renderer and a font hash, in
 * floating point through PreciseRunWidth. The device calls here draw nothing and report zero
 * sizes.
 */
#include "text/layout/text_painter.h"

#include <cmath>
#include <cstdlib>

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/antialias/advanced_glyph_painter_key.h"
#include "text/fields/edit_text.h"
#include "text/layout/embedded_font.h"

namespace vxm {

TextPainter::TextPainter(EditText* owner) : field(owner) { clip.SetHuge(); }

// A drawing pass's request sets the target and clip (the device painter
// reads them in BeginGdi); measuring opens with none.
void TextPainter::Begin(const TextPaintRequest* request) {
  // Only the outermost call chooses the mode; a request passed to a nested call is ignored.
  if (nesting++ != 0) return;
  if (field != nullptr && !field->HasFlag(kEditEmbedFonts)) {
    mode = kPainterDevice;
    BeginGdi(request);
  } else {
    mode = kPainterEmbedded;
  }
}

// Returns true only when the painter really closes. Clearing formatSelected forces the next
// SelectFormat to store its record even if it equals the old one.
bool TextPainter::Leave() {
  if (nesting > 0) --nesting;
  if (nesting != 0) return false;
  targetSurface = nullptr;
  mode = kPainterClosed;
  formatSelected = 0;
  return true;
}

void TextPainter::DrawLine(int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t) {}
void TextPainter::BeginGdi(const TextPaintRequest*) {}
void TextPainter::DrawText(int32_t, int32_t, const CharCell*, int32_t, uint32_t, int) {}
void TextPainter::FillRectDevice(int32_t, int32_t, int32_t, int32_t, uint32_t) {}

int32_t TextPainter::MeasureText(const CharCell*, int32_t, int, int32_t* heightOut) {
  if (heightOut != nullptr) *heightOut = 0;
  return 0;
}

void TextPainter::GetMetrics(int32_t* ascent, int32_t* descent, int32_t* averageWidth) {
  *ascent = *descent = *averageWidth = 0;
}

void TextPainter::EnsureSelectedMetrics(int version) { format.EnsureMetrics(this, version); }

const Character* TextPainter::GetFont(int32_t* codeTableOffset) { return FindFont(field, format, codeTableOffset); }

// The array is the caller's to release with MemFree, as RunWidth does with the same kind of array.
uint16_t* TextPainter::GlyphIndices(const CharCell* cells, int32_t n) {
  return GlyphIndicesOf(FindFont(field, format, nullptr), cells, n);
}

const HashTable* TextPainter::GetKerningTable() {
  const Character* font = FindFont(field, format, nullptr);
  return font != nullptr ? font->kerning : nullptr;
}

bool TextPainter::IsKerning() { return (format.styleFlags & kTextKerning) != 0; }
int32_t TextPainter::GetLetterSpacing() { return format.letterSpacing; }
int32_t TextPainter::GetSize() { return format.size; }

void TextPainter::SelectFormat(const TextFormatRecord& next, int version) {
  (void)version;
  // The painter keeps its own copy, so a later change to the caller's record takes effect only
  // when it is selected again.
  if (formatSelected != 0 && format.Equals(next)) return;
  if (&next != &format) format = next;
  formatSelected = 1;
}

TextPainter::~TextPainter() = default;

// The advanced renderer's widths: exact advances in single precision, with
// pixel fitting each glyph is placed (not drawn) at its pen and its advance
// fitted as drawing fits it.
double TextPainter::PreciseRunWidth(const CharCell* cells, const uint16_t* glyphs, int32_t n, int32_t* lastKerning,
                                    AaGlyphPainter* renderer, Character* font, uint32_t fontHash, double origin) {
  const int version = field->GetMovieVersion();
  const bool kerning = version >= 8 && IsKerning() && font->kerning != nullptr;
  const float spacing = version >= 8 ? float(field->ScaleToLayout(GetLetterSpacing(), false)) : 0.0f;
  const float em = float(FontEmSquare(font));
  const int64_t s = std::llabs(int64_t{GetSize()});
  const bool smallText = version >= 7 && (font->fontFlags & 0x20) != 0;
  const bool pixelFit = renderer->GetEffectiveGridFit() == kTextGridPixel;
  static constexpr uint8_t kPlacementColour[4] = {0, 0, 0, 255};
  float width = 0;
  for (int32_t i = 0; i < n; ++i) {
    // A missing glyph adds nothing, not even letter spacing.
    if (glyphs[i] == kMissingGlyph) continue;
    uint16_t advance = 0;
    if (!GlyphAdvance(font, glyphs[i], &advance)) continue;
    int32_t adjust = 0;
    if (kerning) {
      const uint32_t nextChar = i + 1 < n ? cells[i + 1].ch : 0;
      // The last cell is looked up against a following character of 0, and its adjustment is
      // reported with the sign turned: -50 at size 240 and em 1024 gives 11.
      if (KerningAdjustment(font, cells[i].ch, nextChar, &adjust) && i == n - 1 && lastKerning != nullptr) {
        *lastKerning = static_cast<int16_t>(static_cast<uint16_t>(-(int64_t{adjust} * s / int64_t(em))));
      }
    }
    float a = float(s) * float(int32_t{advance} + adjust) / em;
    if (pixelFit && glyphs[i] != 0 && cells[i].ch != ' ') {
      renderer->DrawGlyph(font, fontHash, cells[i].ch, kPlacementColour, static_cast<int32_t>(s),
                          float(origin) + width, 0.0f, true);
      // These metrics belong to the glyph just placed, so they have to be read before the next
      // one. An advance of 120 with a fitted scale 1.1 times the plain one and an offset of 0.25
      // becomes 132 + 5 = 137.
      const GlyphMetrics& m = renderer->lastMetrics;
      if (m.xScale != 0) a = a * (m.fittedXScale / m.xScale) + 20.0f * m.xFitOffset;
    }
    float w = a + spacing;
    if (smallText) w = std::ceil(w / 20.0f) * 20.0f;
    width += w;
  }
  return double(width);
}

double TextPainter::RunWidth(const CharCell* cells, int32_t n, int32_t* lastKerning, void* glyphRenderer,
                             double origin) {
  if (lastKerning != nullptr) *lastKerning = 0;
  if (n <= 0 || field == nullptr) return 0;
  const int version = field->GetMovieVersion();
  // Device text returns before any font lookup, so lastKerning stays 0 there.
  if (mode == kPainterDevice) return MeasureText(cells, n, version, nullptr);
  int32_t codeTable = 0;
  const Character* font = GetFont(&codeTable);
  if (font == nullptr) return 0;
  uint16_t* glyphs = GlyphIndicesOf(font, cells, n);
  if (glyphs == nullptr) return 0;
  // A font whose hash is 0 falls through to the whole-number path even when a renderer is given.
  if (glyphRenderer != nullptr) {
    auto* writable = const_cast<Character*>(font);
    if (const uint32_t hash = FontDataHash(writable); hash != 0) {
      const double width = PreciseRunWidth(cells, glyphs, n, lastKerning, static_cast<AaGlyphPainter*>(glyphRenderer),
                                           writable, hash, origin);
      MemFree(glyphs);
      return width;
    }
  }
  const bool kerning = version >= 8 && IsKerning() && font->kerning != nullptr;
  const int32_t spacing = version >= 8 ? field->ScaleToLayout(GetLetterSpacing(), false) : 0;
  const int64_t em = FontEmSquare(font);
  const int64_t s = std::llabs(int64_t{GetSize()});
  const bool smallText = version >= 7 && (font->fontFlags & 0x20) != 0;
  int64_t width = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (glyphs[i] == kMissingGlyph) continue;
    uint16_t advance = 0;
    if (!GlyphAdvance(font, glyphs[i], &advance)) continue;
    int64_t a = advance;
    if (kerning) {
      const uint32_t nextChar = i + 1 < n ? cells[i + 1].ch : 0;
      int32_t adjust = 0;
      if (KerningAdjustment(font, cells[i].ch, nextChar, &adjust)) {
        a += adjust;
        if (i == n - 1 && lastKerning != nullptr) {
          *lastKerning = static_cast<int16_t>(static_cast<uint16_t>(-(int64_t{adjust} * s / em)));
        }
      }
    }
    int64_t w = s * a / em + spacing;
    // Each glyph is cut to a whole number first and then raised to a multiple of 20: 240 * 500 /
    // 1024 = 117, and (117 + 19) / 20 * 20 = 120.
    if (smallText) w = (w + 19) / 20 * 20;
    width += w;
  }
  MemFree(glyphs);
  return static_cast<double>(width);
}

// ---------------------------------------------------------------------------

void TextFormatRecord::EnsureMetrics(TextPainter* painter, int version) {
  // A record with valid metrics returns before SelectInto, so this call cannot be relied on to
  // select the format.
  if (styleFlags & kTextMetricsValid) return;
  if (painter == nullptr) return;
  SelectInto(painter, version);
  if (painter->mode == kPainterDevice) {
    painter->GetMetrics(&ascent, &descent, &averageWidth);
  } else {
    const Character* font = FindFont(painter->field, *this, nullptr);
    uint16_t a = 0;
    uint16_t d = 0;
    if (font != nullptr && FontLayoutMetrics(font, &a, &d)) {
      const int64_t em = FontEmSquare(font);
      const int64_t s = size < 0 ? -int64_t{size} : int64_t{size};
      ascent = static_cast<int32_t>(s * a / em);
      descent = static_cast<int32_t>(s * d / em);
      // Half the height stands in for the average width: size 240, em 1024, a = 900 and d = 200
      // give 210 and 46, so 128.
      averageWidth = (ascent + descent) / 2;
    } else {
      ascent = descent = averageWidth = 0;
    }
  }
  // Set even when no font was found, so the zeros are kept until the flag is cleared.
  styleFlags |= kTextMetricsValid;
}

}  // namespace vxm
