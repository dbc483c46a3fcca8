// Cache keys of advanced anti-aliasing: a short buffer of 32-bit words
// hashed into one word, and the byte hash it uses, which also names a
// font's glyph data so that equal fonts of different movies share entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct Character;

// SuperFastHash in its first published form (unsigned bytes, seeded with
// the length).
uint32_t TextHash(const uint8_t* bytes, size_t length);

class GlyphKey {
 public:
  static constexpr uint32_t kCapacity = 16;

  GlyphKey() = default;
  virtual ~GlyphKey() = default;

  void Reset() { count_ = 0; }
  // Pushes beyond the capacity are ignored.
  void PushWord(uint32_t word);
  // round(value x 65536), to nearest, as a 32-bit integer.
  void PushFixed(float value);
  // The low 16 bits of the same.
  void PushFraction(float value);
  // 0 for an empty key, else TextHash over the words' bytes.
  uint32_t Hash();

  uint32_t Count() const { return count_; }
  uint32_t Word(uint32_t i) const { return i < count_ ? words_[i] : 0; }
  uint32_t lastHash() const { return hash_; }

 private:
  uint32_t words_[kCapacity] = {};
  uint32_t capacity_ = kCapacity;
  uint32_t hash_ = 0;
  uint32_t count_ = 0;
};

// round(value x 65536) to nearest; NaN and values beyond 32 bits give the
// lowest 32-bit integer.
int32_t FixedOfFloat(float value);

// The hash of a font's glyph shape records (from the end of its offset
// table to the start of its code table), computed once and kept in the
// font; 0 when the font has no readable glyph data.
uint32_t FontDataHash(Character* font);

}  // namespace vxm
