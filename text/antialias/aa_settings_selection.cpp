// Choosing a font's cutoff table and the working record for a glyph size.
#include <algorithm>

#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"

namespace vxm {
namespace {

constexpr uint8_t kFontBold = 0x01;
constexpr uint8_t kFontItalic = 0x02;

// Step 3 of the selection: the nearest records below (or at) and above.
void Bracket(const AaFontTable* table, float size, uint32_t colorType, const AaTableRecord** lower,
             const AaTableRecord** upper) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < table->RecordCount(); ++i) {
    const AaTableRecord* r = table->Record(i);
    if (r == nullptr || r->colorType != colorType) continue;
    if (r->size <= size) {
      // Ties differ: among equal sizes the last record wins below and the first wins above. With
      // records of 10, 12 and 16, size 13 gives 12 and 16, size 12 gives the same pair, and size 8
      // gives no lower and 10 as upper.
      if (*lower == nullptr || r->size >= (*lower)->size) *lower = r;
    } else if (*upper == nullptr || r->size < (*upper)->size) {
      *upper = r;
    }
  }
}

const AaFontTable* BuiltinTwin(AaSettings* settings, const AaFontTable* table) {
  if (settings == nullptr || table == nullptr) return nullptr;
  return FindFontTable(&settings->builtinTables, table->name.Data(), table->style);
}

}  // namespace

uint32_t FontAaStyle(const Character* font) {
  if (font == nullptr) return kAaStyleNormal;
  const bool bold = (font->fontFlags & kFontBold) != 0, italic = (font->fontFlags & kFontItalic) != 0;
  if (bold && italic) return kAaStyleBoldItalic;
  if (italic) return kAaStyleItalic;
  return bold ? kAaStyleBold : kAaStyleNormal;
}

AaFontTableList* MovieFontTables(Sprite* root) {
  if (root == nullptr) return nullptr;
  if (root->aaFontTables == nullptr) root->aaFontTables = new AaFontTableList();
  return static_cast<AaFontTableList*>(root->aaFontTables);
}

AaFontTable* SelectFontTable(AaSettings* settings, Sprite* root, const char* name, const Character* font) {
  if (settings == nullptr) return nullptr;
  AaFontTableList* own = MovieFontTables(root);
  const uint32_t style = FontAaStyle(font);
  // The style is tried in both lists before it is given up, so a built-in bold table beats the
  // movie's own plain one. A null name goes straight to the fallback.
  if (name != nullptr) {
    if (AaFontTable* t = FindFontTable(own, name, style)) return t;
    if (AaFontTable* t = FindFontTable(&settings->builtinTables, name, style)) return t;
    if (AaFontTable* t = FindFontTable(own, name, kAaStyleNormal)) return t;
    if (AaFontTable* t = FindFontTable(&settings->builtinTables, name, kAaStyleNormal)) return t;
  }
  // A null font acts as selector 0, and a selector above 2 asks for "default". The fallback is
  // looked up with style 0 even for a bold or italic font.
  const uint8_t selector = font != nullptr ? font->aaFallback : 0;
  const char* fallback = selector == 0 ? "Courier New" : selector == 1 ? "Arial" : selector == 2 ? "Arial Black" : "default";
  return FindFontTable(&settings->builtinTables, fallback, kAaStyleNormal);
}

void SelectRecords(AaSettings* settings, const AaFontTable* table, DisplayObject* object, float size,
                   uint32_t colorType, const AaTableRecord** lower, const AaTableRecord** upper) {
  *lower = *upper = nullptr;
  if (object != nullptr) {
    const Sprite* root = DefiningRoot(object);
    // An override settles the search here: even when the twin has no record of this colour type,
    // the movie's own table is not tried and both results stay null.
    if (root != nullptr && root->aaOverride != kAaUnset) {
      Bracket(BuiltinTwin(settings, table), size, colorType, lower, upper);
      return;
    }
  }
  Bracket(table, size, colorType, lower, upper);
  // The second search runs only while both results are null, so one pair never mixes records of
  // two tables.
  if (*lower == nullptr && *upper == nullptr && object != nullptr)
    Bracket(BuiltinTwin(settings, table), size, colorType, lower, upper);
}

void InterpolateRecord(const TextRenderSettings* settings, float size, AaTableRecord* out,
                       const AaTableRecord* lower, const AaTableRecord* upper) {
  // With a record on one side only, its cutoffs serve as they are, however far its size is. With
  // both, the lower one is the base, and its other fields, such as the ramp exponent, are copied
  // without interpolation.
  const AaTableRecord* first = lower != nullptr ? lower : upper;
  *out = first != nullptr ? *first : AaTableRecord{};
  float inside = out->insideCutoff, outside = out->outsideCutoff;
  if (lower != nullptr && upper != nullptr) {
    // Bracket keeps lower at or below the size and upper strictly above it, so the divisor is
    // positive. Size 13 between 12 and 16 gives t = 0.25.
    const float t = (size - lower->size) / (upper->size - lower->size);
    inside = lower->insideCutoff + (upper->insideCutoff - lower->insideCutoff) * t;
    outside = lower->outsideCutoff + (upper->outsideCutoff - lower->outsideCutoff) * t;
  }
  const float sharpness = settings != nullptr ? settings->sharpness : 0.0f;
  const float thickness = settings != nullptr ? settings->thickness : 0.0f;
  // Sharpness reaches its limit at 400 either way and thickness at 200. With sharpness 200,
  // thickness 100 and size 20, s is 0.02 and k is 0.01: the outside cutoff stays put and the
  // inside one drops by 0.4.
  const float s = std::clamp(sharpness * 0.0001f, -0.04f, 0.04f);
  const float k = std::clamp(thickness * 0.0001f, -0.02f, 0.02f);
  // The record keeps its own cutoffs; the interpolation shows in the adjusted ones.
  out->adjustedOutside = outside + (0.5f * s - k) * size;
  out->adjustedInside = inside + (-0.5f * s - k) * size;
}

// The weights sum to 1, so luminance spans 0 to 255. Full yellow gives about 227 and counts as
// light; full green gives about 150 and counts as dark.
uint32_t ColorTypeOf(uint8_t red, uint8_t green, uint8_t blue) {
  const double luminance = 0.3 * red + 0.59 * green + 0.11 * blue;
  return luminance > 200 ? kAaLightText : kAaDarkText;
}

void ChooseWorkingRecord(AaSettings* settings, const AaFontTable* table, DisplayObject* object,
                         const TextRenderSettings* renderSettings, float size, uint32_t colorType,
                         AaTableRecord* out) {
  const AaTableRecord *lower = nullptr, *upper = nullptr;
  SelectRecords(settings, table, object, size, colorType, &lower, &upper);
  // The retry goes one way: a dark search that finds nothing is left to the default record.
  if (lower == nullptr && upper == nullptr && colorType == kAaLightText)
    SelectRecords(settings, table, object, size, kAaDarkText, &lower, &upper);
  InterpolateRecord(renderSettings, size, out, lower, upper);
}

}  // namespace vxm
