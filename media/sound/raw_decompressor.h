// Uncompressed PCM: copies frames from the data; frames beyond the data are
// silence.
#pragma once

#include "media/sound/sound_decompressor.h"

namespace vxm {

class RawSoundDecompressor : public SoundDecompressor {
 public:
  int32_t Decompress(uint8_t* destination, int32_t count) override;
  void Reset(const SoundFormat* format, bool restart) override;

 private:
  uint32_t position_ = 0;  // frames from the start of the data
  uint32_t bytesPerFrame_ = 1;
};

// Writes `bytes` of silence for `format` (128 for 8-bit data, else 0).
void WriteSilence(uint8_t* destination, size_t bytes, uint32_t format);

}  // namespace vxm
