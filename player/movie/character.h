// Character: one dictionary record per id and movie — the definition that a
// tag made (shape, bitmap, button, font, text, sound, sprite, morph, text
// field, video) or a placeholder for an imported character.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/geometry.h"
#include "media/sound/sound_format.h"

namespace vxm {

class BitmapDataSource;
class HashTable;
class Sprite;
struct BitmapSurface;

enum CharacterKind : uint8_t {
  kCharShape = 0,
  kCharBitmap = 1,
  kCharButton = 2,
  kCharFont = 3,
  kCharStaticText = 4,
  kCharSound = 5,
  kCharSprite = 6,
  kCharMorph = 7,
  kCharTextField = 9,
  kCharVideo = 10,
  kCharAttachedBitmap = 12,
  kCharImport = 96,
  kCharLoadedMovie = 97,
  kCharRootDisplay = 98,
};

constexpr uint16_t kRootDisplayId = 65534;
constexpr uint16_t kLoadedMovieId = 65533;
constexpr uint16_t kEmptiedClipId = 65532;
constexpr uint16_t kAttachedBitmapId = 65535;

// Device-font decision of a static text or a font.
enum DeviceFontState : uint8_t { kDeviceUndecided = 0, kDeviceDrawn = 1, kDeviceRefused = 2 };

// Flag word bits.
constexpr uint32_t kCharOwnedByObject = 0x1;  // freed when its display object drops it

struct Character {
  Character(Sprite* movie, uint16_t id, uint8_t kind, uint8_t tagCode);
  ~Character();
  Character(const Character&) = delete;
  Character& operator=(const Character&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Releases what the kind owns (decoded pixels, font tables, frame tables).
  void FreeData();
  // Display objects that show it; a free asked for meanwhile waits for the last.
  void AddUser() { ++users; }
  void DropUser();

  // Shapes and morphs: codes 83 and 84 keep a flags byte.
  uint8_t shapeFlags = 0;
  // Morph shapes: the end rectangles.
  SRect endBounds;
  SRect endEdgeBounds;
  // Buttons: the ButtonSoundDef and ButtonColorDef data, the menu flag byte.
  const uint8_t* buttonSounds = nullptr;
  const uint8_t* buttonColors = nullptr;
  uint8_t buttonMenu = 0;
  // Bytes of each from its start to the end of its tag.
  int32_t buttonDataLength = 0;
  int32_t buttonSoundsLength = 0;
  int32_t buttonColorsLength = 0;
  // Bitmaps: the decoded picture (made on first use).
  BitmapSurface* bitmap = nullptr;
  // Attached script bitmaps: the handle on the bitmap shown (owned).
  BitmapDataSource* attachedSource = nullptr;
  // Fonts.
  const uint8_t* fontInfo = nullptr;
  uint8_t fontInfoCode = 0;
  const uint8_t* glyphOffsets = nullptr;
  int32_t fontNameBytes = 0;
  uint16_t glyphCount = 0;
  uint8_t fontFlags = 0;
  uint8_t fontLanguage = 0;
  uint8_t thicknessHint = 1;
  SRect* glyphBounds = nullptr;  // layout fonts: glyphCount rectangles (MemAlloc)
  HashTable* kerning = nullptr;
  HashTable* alignZones = nullptr;
  // Advanced anti-aliasing (text/antialias/advanced_glyph_painter_key.h): the hash of
  // the glyph data (0 = not yet), the cutoff table chosen for the font (an
  // AaFontTable, not owned; 0 = not yet looked up) and the fallback selector
  // (1 for fonts of tag 10).
  uint32_t aaFontHash = 0;
  const void* aaFontTable = nullptr;
  uint8_t aaFallback = 0;
  // Static text and text fields: the TextRenderSettings data.
  const uint8_t* textSettings = nullptr;
  // Fonts and static text: end of the defining tag; fonts: end of the
  // font-information tag whose data `fontInfo` holds.
  const uint8_t* dataEnd = nullptr;
  const uint8_t* fontInfoEnd = nullptr;
  // Static text of tag 11 and fonts: whether device fonts draw it.
  uint8_t deviceState = 0;  // kDeviceUndecided, kDeviceDrawn, kDeviceRefused
  // Sounds.
  uint8_t soundFormat = 0;
  uint32_t sampleCount = 0;
  uint16_t seekSamples = 0;
  int32_t soundLength = 0;
  SoundFormat sound;  // what channels play; its address is the sound's identity
  // Sprites: frame count, stream length, bit 0 = its init actions have run.
  uint16_t frameCount = 0;
  int32_t streamLength = 0;
  uint32_t spriteFlags = 0;
  // Videos.
  uint16_t videoFrames = 0;
  uint16_t lastVideoFrame = 65535;
  uint8_t videoCodec = 0;
  uint8_t videoFlags = 0;
  const uint8_t** frameData = nullptr;
  int32_t* frameLengths = nullptr;
  // Import placeholders: the imported character; loaded movies: their sprite.
  Character* imported = nullptr;
  Sprite* loadedMovie = nullptr;

  SRect edgeBounds;
  SRect bounds;
  const uint8_t* scalingGrid = nullptr;  // RECT record of a ScaleGridDef
  Character* next = nullptr;             // bucket chain
  Sprite* movie;
  char* exportName = nullptr;
  const uint8_t* definition = nullptr;   // tag data after the fixed fields
  uint32_t flags = 0;
  uint32_t users = 0;
  bool freePending = false;  // unlinked from its dictionary, freed with its last user
  uint16_t id;
  uint8_t kind;
  uint8_t tagCode;
};

}  // namespace vxm
