// ADPCM sound: 2- to 5-bit codes in blocks of 4096 frames, each block opening
// with a stored sample and step index per channel. Runs of codes between
// block heads decode through tables of each step's differences (the plain
// kernel level decodes code by code).
#pragma once

#include "media/sound/sound_decompressor.h"

namespace vxm {

extern const int16_t kAdpcmStepTable[89];

class AdpcmSoundDecompressor : public SoundDecompressor {
 public:
  int32_t Decompress(uint8_t* destination, int32_t count) override;
  void Reset(const SoundFormat* format, bool restart) override;

 private:
  // Bits from the top of the buffer; zeros past the end of the data.
  uint32_t ReadBits(int bits);
  void SkipBits(uint64_t bits);
  void Refill();
  bool DataUsedUp() const { return current_ >= end_ && bitCount_ == 0; }
  int16_t DecodeCode(uint32_t code, int channel);
  // Decodes frames into out (16-bit); fewer than count when the data ran out.
  int32_t DecodeFrames(int16_t* out, int32_t count);
  // The frames from the current one on that need no block head and whose
  // codes lie wholly in the data, at most `limit`.
  int32_t FramesInRun(int32_t limit) const;
  // Decodes `frames` such frames through the step tables, without a branch
  // on the codes; the same samples and state as DecodeCode.
  void DecodeRun(int16_t* out, int32_t frames);

  bool tableDriven_ = false;  // the kernel level at Reset is above plain
  bool stereo_ = false;
  int codeSize_ = 0;
  int32_t predicted_[2] = {};
  int32_t stepIndex_[2] = {};
  uint32_t sampleCounter_ = 0;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  const uint8_t* end_ = nullptr;
};

}  // namespace vxm
