// Speech-codec sound: 64-byte blocks of 256 samples; skipping passes over
// whole blocks and decodes only the block the skip ends in.
#pragma once

#include "media/sound/sound_decompressor.h"
#include "media/sound/speech_codec.h"

namespace vxm {

class SpeechSoundDecompressor : public SoundDecompressor {
 public:
  static SpeechSoundDecompressor* Create();
  ~SpeechSoundDecompressor() override;

  int32_t Decompress(uint8_t* destination, int32_t count) override;
  void Reset(const SoundFormat* format, bool restart) override;

  SpeechCodecHandle* decoder() const { return decoder_; }

 private:
  SpeechSoundDecompressor() = default;
  void DecodeBlock();

  SpeechCodecHandle* decoder_ = nullptr;
  int16_t* block_ = nullptr;  // 256 samples
  int32_t taken_ = kSpeechBlockSamples;
  uint32_t offset_ = 0;
};

}  // namespace vxm
