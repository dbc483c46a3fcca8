// MP3 sound over the MP3 stream: skipping is deferred and walks whole frame
// headers where it can; without a stream (or after a fatal error) it plays
// silence.
#pragma once

#include "media/codec/mp3_stream.h"
#include "media/sound/sound_decompressor.h"

namespace vxm {

class Mp3SoundDecompressor : public SoundDecompressor {
 public:
  static Mp3SoundDecompressor* Create();
  ~Mp3SoundDecompressor() override;

  void Start(const SoundFormat* format, bool restart) override;
  int32_t Decompress(uint8_t* destination, int32_t count) override;

  bool HasStream() const { return stream_ != nullptr; }
  int32_t pendingSkip() const { return pendingSkip_; }

 private:
  Mp3SoundDecompressor() = default;
  int32_t DecodeFrames(uint8_t* destination, int32_t count);
  // Moves the input past whole frames while they lie before the skip target.
  void WalkFrameHeaders(int64_t* framesToSkip);
  void DropStream();

  Mp3Stream* stream_ = nullptr;
  uint32_t inputPosition_ = 0;
  uint32_t buffered_ = 0;  // bytes of decoded output held in output_
  int32_t pendingSkip_ = 0;
  const uint8_t* data_ = nullptr;
  uint8_t output_[10240];
};

}  // namespace vxm
