// AaSettings: the process-wide state of advanced anti-aliasing — the
// distance-field engine handle, the field and glyph-image caches, the
// built-in cutoff tables, the system's sub-pixel preference — and the rules
// that choose a font's table and the cutoff record for a size and colour.
// Every use of the object and its caches holds the context lock of the
// player globals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/antialias/advanced_glyph_painter_key.h"
#include "text/antialias/font_aa_table.h"
#include "player/input/edit_text_hooks.h"

namespace vxm {

class DisplayObject;
class PlayerCore;
class PlayerGlobals;
class Sprite;
class TextRenderSettings;
struct Character;
struct GlyphCache;

constexpr uint32_t kAaUnset = 999;  // overrides and grid fits: inherit
constexpr uint32_t kFieldCacheBudget = 3145728;
constexpr uint32_t kImageCacheBudget = 10480000;

class AaSettings {
 public:
  explicit AaSettings(int movieVersion);
  virtual ~AaSettings();
  AaSettings(const AaSettings&) = delete;
  AaSettings& operator=(const AaSettings&) = delete;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // The caches, made when missing (any earlier cache in the slot is
  // destroyed first); null without memory.
  GlyphCache* OpenDistanceFieldCache();
  GlyphCache* OpenGlyphImageCache();
  // Empties both caches (under the context lock).
  void FlushCaches();

  // Takes 3, 4 or 7 for the sprite's movie; a change redraws the movie and
  // empties both caches.
  void SetMaxLevel(uint32_t level, Sprite* sprite);

  uint32_t engine = 0;
  GlyphCache* fieldCache = nullptr;
  GlyphCache* imageCache = nullptr;
  int32_t movieVersion;
  AaFontTableList builtinTables;
  GlyphKey keyBuilder;
  uint32_t fieldCacheBudget = kFieldCacheBudget;
  uint32_t imageCacheBudget = kImageCacheBudget;
  uint32_t subPixel = 0;
  uint32_t defaultGridFit = kAaUnset;
  float tolerance = 0.0002f;
  float band = 0.0f;
  // Guards the object; the globals' context lock (the process's when the
  // settings were made without a player).
  PlayerGlobals* globals = nullptr;
};

// The process's settings, made on first call with the version of the
// player's level-0 movie; null without memory.
AaSettings* GetTextAaSettings(PlayerCore* player);
// ReleaseTextAaSettings (player/input/edit_text_hooks.h), under the context
// lock, destroys the process's settings (the last player releasing the
// globals).
// The globals whose context lock guards the player's settings.
PlayerGlobals* AaGlobalsOf(PlayerCore* player);

// Style of an embedded font from its bold and italic flags.
uint32_t FontAaStyle(const Character* font);

// The movie's own tables (created empty on first use; null without memory).
AaFontTableList* MovieFontTables(Sprite* root);

// The table for an embedded font: the movie's then the built-in tables by
// name and style, then by name with style 0, then the built-in row that
// the font's fallback selector names. Null: draw nothing with this renderer.
AaFontTable* SelectFontTable(AaSettings* settings, Sprite* root, const char* name, const Character* font);

// The records around `size` of one colour type (either may be null); with a
// display object, the built-in table of the same name and style serves when
// the movie overrides anti-aliasing or the table has nothing.
void SelectRecords(AaSettings* settings, const AaFontTable* table, DisplayObject* object, float size,
                   uint32_t colorType, const AaTableRecord** lower, const AaTableRecord** upper);

// The working record at `size` pixels with the thickness and sharpness of
// the render settings (null: 0 and 0).
void InterpolateRecord(const TextRenderSettings* settings, float size, AaTableRecord* out,
                       const AaTableRecord* lower, const AaTableRecord* upper);

// 1 when the luminance of the colour bytes is above 200.
uint32_t ColorTypeOf(uint8_t red, uint8_t green, uint8_t blue);

// SelectRecords by the colour's type, the dark records when a light search
// finds none, then the default record; InterpolateRecord gives *out.
void ChooseWorkingRecord(AaSettings* settings, const AaFontTable* table, DisplayObject* object,
                         const TextRenderSettings* renderSettings, float size, uint32_t colorType,
                         AaTableRecord* out);

}  // namespace vxm
