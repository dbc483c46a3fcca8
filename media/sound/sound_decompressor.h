// One interface over the sound decoders: binds to a SoundFormat, produces raw
// PCM frames of the format's rate, width and channels on demand, and skips
// frames when given no destination.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/sound/sound_format.h"

namespace vxm {

class SoundDecompressor {
 public:
  // Allocation failure answers null (no exceptions).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  SoundDecompressor() = default;
  SoundDecompressor(const SoundDecompressor&) = delete;
  SoundDecompressor& operator=(const SoundDecompressor&) = delete;
  virtual ~SoundDecompressor() = default;

  // Binds to format and rewinds to the start of its data.
  virtual void Start(const SoundFormat* format, bool restart);
  // Frames produced; with a null destination the frames are skipped.
  virtual int32_t Decompress(uint8_t* destination, int32_t count);
  virtual void Reset(const SoundFormat* format, bool restart);

  const SoundFormat* format() const { return format_; }

 protected:
  const uint8_t* current_ = nullptr;
  const SoundFormat* format_ = nullptr;
};

// Codec = format & 0xF0: 0x00/0x30 raw, 0x10 ADPCM, 0x20 MP3, 0x40..0x60
// speech; null for other values or without memory.
SoundDecompressor* CreateSoundDecompressor(uint32_t codec);

// The four decoder families of a stream, made together and reused.
class SoundDecompressorCache {
 public:
  SoundDecompressorCache();
  ~SoundDecompressorCache();
  SoundDecompressorCache(const SoundDecompressorCache&) = delete;
  SoundDecompressorCache& operator=(const SoundDecompressorCache&) = delete;

  SoundDecompressor* Get(uint32_t codec) const;
  bool Owns(const SoundDecompressor* decompressor) const;

 private:
  SoundDecompressor* decoders_[4] = {};
};

}  // namespace vxm
