// Device fonts: the fonts installed on the system, chosen by face name
// through fontconfig (the generic names and the common face names of movies
// map to installed free fonts) and drawn with FreeType, anti-aliased.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

// Style bits of a device font description.
constexpr int kDeviceFontBold = 0x02;
constexpr int kDeviceFontItalic = 0x04;
constexpr int kDeviceFontJapanese = 0x20;  // high nibble 2

constexpr int kDeviceFaceNameSize = 256;

// A request for a device font.
struct DeviceFontDesc {
  // Fills the description (height = size). With test, the face is the
  // generic-mapped name and the result is whether an installed family
  // answers to it; without, the name is copied and the result is true.
  bool Init(int32_t size, const char* name, int styleBits, bool test);

  int styleBits = 0;
  // Pixels: negative = the em height, positive = the cell height (ascent
  // plus descent), 0 = a default of 12 pixels.
  int32_t height = 0;
  // Average character width in pixels; 0 keeps the face's proportions.
  int32_t width = 0;
  int weight = 400;     // 700 bold
  bool italic = false;
  uint8_t charset = 0;  // 128 Shift-JIS
  char face[kDeviceFaceNameSize] = {};
};

// "_sans", "_serif" and "_typewriter" (any ASCII case) to their faces, the
// Japanese generic names (spelled in UTF-8 or in Shift-JIS) to their Japanese
// faces; any other name is copied (at most 255 bytes). Faces are UTF-8.
void MapGenericFontName(char out[kDeviceFaceNameSize], const char* name);

// Whether an installed family answers to the face: its own family name, or
// a free substitute of a common face name. Answers are cached for the process.
bool FaceExists(const char* face);

// The family that draws a face: the installed family of that name, its free
// substitute, else the default sans family. False when no font is installed.
bool ResolveFaceFamily(const char* face, char out[kDeviceFaceNameSize]);

// The names of the installed scalable families, sorted.
void ListDeviceFontFamilies(std::vector<std::string>* out);

// Whether the system's font settings ask for sub-pixel (coloured) smoothing.
bool IsSubpixelSmoothingOn();

// Metrics of a device font, in pixels.
struct DeviceFontMetrics {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t averageWidth = 0;
  int32_t height = 0;  // ascent + descent
};

// The coverage of one rendered glyph: 0..255 per pixel, rows of `pitch`
// bytes; its top-left pixel lies at (left, -top) from the pen on the baseline.
struct DeviceGlyphImage {
  const uint8_t* coverage = nullptr;
  int32_t width = 0, height = 0, pitch = 0;
  int32_t left = 0, top = 0;
  int32_t advance = 0;  // pixels
};

// One face opened at one size.
class DeviceFont {
 public:
  // Null when no installed font can serve the description.
  static DeviceFont* Create(const DeviceFontDesc& desc);
  // An installed font at the description's size and style that has the
  // character (font linking); null when none has it.
  static DeviceFont* CreateForCharacter(const DeviceFontDesc& desc, uint32_t code);
  ~DeviceFont();
  DeviceFont(const DeviceFont&) = delete;
  DeviceFont& operator=(const DeviceFont&) = delete;

  const DeviceFontMetrics& metrics() const { return metrics_; }
  // Family and file actually used.
  const char* family() const { return family_; }
  // The em height in pixels, and the styles asked for.
  int32_t emPixels() const { return emPixels_; }
  bool bold() const { return bold_; }
  bool italic() const { return italic_; }
  // The advance of a character in pixels (the missing-glyph box's for
  // characters the face lacks).
  int32_t Advance(uint32_t code);
  // The sum of the advances; the cell height goes to *height when given.
  int32_t MeasureText(const uint16_t* codes, int count, int32_t* height);
  // Whether the face has a glyph of its own for the character.
  bool HasGlyph(uint32_t code);
  // Renders a character (coverage 0 or 255 only when monochrome); the image
  // stays valid until the next call on this font. False when the face
  // cannot render it.
  bool RenderGlyph(uint32_t code, DeviceGlyphImage* out, bool monochrome = false);

 private:
  DeviceFont() = default;
  static DeviceFont* Open(const std::string& file, const char* family, const DeviceFontDesc& desc);
  bool Activate();
  // Loads a character's outline into the face's slot with the synthetic
  // styles applied; renders it when `render` is set.
  bool LoadStyled(uint32_t code, bool render, bool monochrome);

  void* face_ = nullptr;  // shared FT_Face of the process's face cache
  void* size_ = nullptr;  // FT_Size of this font
  DeviceFontMetrics metrics_;
  std::vector<uint8_t> image_;  // the last rendered glyph
  char family_[kDeviceFaceNameSize] = {};
  // Styles asked for that the installed face lacks, drawn from its outlines.
  bool syntheticBold_ = false;
  bool syntheticItalic_ = false;
  int32_t emPixels_ = 0;
  bool bold_ = false;
  bool italic_ = false;
};

}  // namespace vxm
