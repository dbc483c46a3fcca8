/*
 * Turns glyph lookups into 32-bit cache key words. Callers push whole words or fixed-point forms
 * of floats into a GlyphKey, whose Hash() serialises them and runs TextHash over the bytes.
 * FontDataHash runs the same byte hash over a slice of the font's own data and stores the result
 * in the font, so later calls skip the work. A result of 0 stands for an empty key or unusable
 * font data.
 */
#include "text/antialias/advanced_glyph_painter_key.h"

#include <cmath>
#include <cstring>

#include "player/movie/character.h"
#include "player/movie/sprite.h"

namespace vxm {
namespace {

uint32_t Half(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

}  // namespace

uint32_t TextHash(const uint8_t* bytes, size_t length) {
  uint32_t h = static_cast<uint32_t>(length);
  if (bytes == nullptr || length == 0) return bytes == nullptr ? 0 : h;
  const size_t remainder = length & 3;
  for (size_t groups = length >> 2; groups > 0; --groups, bytes += 4) {
    h += Half(bytes);
    const uint32_t t = (Half(bytes + 2) << 11) ^ h;
    h = (h << 16) ^ t;
    h += h >> 11;
  }
  switch (remainder) {
    case 3:
      h += Half(bytes);
      h ^= h << 16;
      h ^= uint32_t{bytes[2]} << 18;
      h += h >> 11;
      break;
    case 2:
      h += Half(bytes);
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += bytes[0];
      h ^= h << 10;
      h += h >> 1;
      break;
    default: break;
  }
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 2;
  h += h >> 15;
  h ^= h << 10;
  return h;
}

int32_t FixedOfFloat(float value) {
  const double v = std::nearbyint(double(value) * 65536.0);
  // The negated test also sends NaN here. 32768.0 scales to 2147483648, one past the top of the
  // range, and gives INT32_MIN too.
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void GlyphKey::PushWord(uint32_t word) {
  if (count_ < capacity_) words_[count_++] = word;
}

void GlyphKey::PushFixed(float value) { PushWord(static_cast<uint32_t>(FixedOfFloat(value))); }

// Masking the two's complement form makes values a whole number apart equal: -0.25 is -16384, or
// 0xC000 after the mask, the same as 0.75.
void GlyphKey::PushFraction(float value) { PushWord(static_cast<uint32_t>(FixedOfFloat(value)) & 0xFFFF); }

uint32_t GlyphKey::Hash() {
  if (count_ == 0) {
    hash_ = 0;
    return 0;
  }
  // Words are laid out low byte first by shifts, so the hash doesn't depend on the host's byte
  // order.
  uint8_t bytes[4 * kCapacity];
  for (uint32_t i = 0; i < count_; ++i) {
    const uint32_t w = words_[i];
    bytes[4 * i] = uint8_t(w);
    bytes[4 * i + 1] = uint8_t(w >> 8);
    bytes[4 * i + 2] = uint8_t(w >> 16);
    bytes[4 * i + 3] = uint8_t(w >> 24);
  }
  hash_ = TextHash(bytes, 4 * size_t{count_});
  return hash_;
}

uint32_t FontDataHash(Character* font) {
  if (font == nullptr || font->kind != kCharFont) return 0;
  if (font->aaFontHash != 0) return font->aaFontHash;
  const Sprite* movie = font->movie;
  const uint8_t* table = font->glyphOffsets;
  const uint8_t* end = font->dataEnd;
  if (movie == nullptr || table == nullptr || end == nullptr || table >= end) return 0;
  const bool wideOffsets = (font->fontFlags & 0x08) != 0;
  const size_t entry = wideOffsets ? 4 : 2;
  const size_t available = size_t(end - table);
  // With 3 glyphs and narrow offsets this is (3 + 1) * 2 = 8 bytes, counting the code table's
  // entry; the shape records start at byte 8.
  const size_t tableBytes = (size_t{font->glyphCount} + 1) * entry;
  if (font->glyphCount == 0 || tableBytes > available) return 0;
  // The code table's offset is the entry after the glyph offsets.
  const uint8_t* codeEntry = table + size_t{font->glyphCount} * entry;
  size_t codeOffset = size_t{codeEntry[0]} | size_t{codeEntry[1]} << 8;
  if (wideOffsets) codeOffset |= size_t{codeEntry[2]} << 16 | size_t{codeEntry[3]} << 24;
  // The offset counts from the start of the table. A smaller one would wrap the length below, a
  // larger one would read past the font's data.
  if (codeOffset < tableBytes || codeOffset > available) return 0;
  font->aaFontHash = TextHash(table + tableBytes, codeOffset - tableBytes);
  return font->aaFontHash;
}

}  // namespace vxm
