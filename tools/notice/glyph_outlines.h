// Glyph outlines of a TrueType font, read with FreeType and written as the
// glyph shapes of an embedded font (1024 units to the em, y down).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/lib/text_tags.h"

namespace vxm::tools {

constexpr int kGlyphEmUnits = 1024;

class OutlineFont {
 public:
  // Null when the file cannot be read as a scalable font.
  static std::unique_ptr<OutlineFont> Open(const std::string& path);
  ~OutlineFont();
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  // The glyph of a character: its shape, code, advance and bounds in em
  // units; false when the font has no glyph for it.
  bool Glyph(uint32_t character, FontGlyph* glyph);
  // Ascent and descent in em units.
  int16_t ascent() const { return ascent_; }
  int16_t descent() const { return descent_; }
  const std::string& familyName() const { return family_; }

 private:
  OutlineFont() = default;
  void* library_ = nullptr;
  void* face_ = nullptr;
  int unitsPerEm_ = 2048;
  int16_t ascent_ = 0, descent_ = 0;
  std::string family_;
};

// An embedded font (code 48, id 1, named as given) holding the glyphs of the
// text's characters in code order.
FontWithLayout EmbeddedFontOf(const std::string& text, OutlineFont& outlines, const std::string& name);

}  // namespace vxm::tools
