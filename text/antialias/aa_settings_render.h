// TextRenderSettings: the anti-aliasing choices of one text display object
// (anti-alias type, grid fitting, thickness, sharpness), read from its
// character's text-settings record, and the rules that turn unset values
// into effective ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class DisplayObject;
class Sprite;

enum AntiAliasType : uint32_t { kAntiAliasNormal = 0, kAntiAliasAdvanced = 1, kAntiAliasUnset = 3 };
enum TextGridFit : uint32_t { kTextGridNone = 0, kTextGridPixel = 1, kTextGridSubpixel = 2, kTextGridUnset = 7 };

class TextRenderSettings {
 public:
  // From the text-settings bytes of a character (null: none).
  TextRenderSettings(DisplayObject* owner, uint16_t characterId, const uint8_t* data);
  virtual ~TextRenderSettings() = default;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Effective values: the movie's override, else the stored type, else
  // advanced from version 8.
  uint32_t GetAntiAliasType() const;
  // The stored type, else the process default, else pixel.
  uint32_t GetGridFitType() const;

  uint32_t antiAliasType = kAntiAliasNormal;
  uint32_t gridFitType = kTextGridUnset;
  float thickness = 0.0f;
  float sharpness = 0.0f;
  DisplayObject* owner;
  uint16_t characterId;
};

// The object's record, made or rebuilt (when its character changed) from
// the character's text-settings bytes; null without memory.
TextRenderSettings* GetTextRenderSettings(DisplayObject* object);

// The root sprite of the movie that defines the object's character (the
// root of its timeline when the character has no movie); null when none.
Sprite* DefiningRoot(const DisplayObject* object);

// The object's effective type is advanced (the record rebuilt when stale).
bool IsAdvancedAntiAliasing(DisplayObject* object);

}  // namespace vxm
