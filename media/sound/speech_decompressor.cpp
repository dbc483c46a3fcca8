/*
 * Decodes speech audio a block at a time into a buffer and hands it out in pieces of whatever size
 * the caller asks for. Decompress copies from the buffer until it is used up, then has DecodeBlock
 * refill it from the data at the read offset and moves that offset on by one block.
 */
#include "media/sound/speech_decompressor.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

SpeechSoundDecompressor* SpeechSoundDecompressor::Create() {
  auto* self = new SpeechSoundDecompressor();
  if (self == nullptr) return nullptr;
  self->block_ = static_cast<int16_t*>(MemAlloc(kSpeechBlockSamples * sizeof(int16_t)));
  if (self->block_ == nullptr) {
    delete self;
    return nullptr;
  }
  std::memset(self->block_, 0, kSpeechBlockSamples * sizeof(int16_t));
  // Without a decoder every block decodes to silence.
  SpeechCodec::CreateDecoder(&self->decoder_);
  return self;
}

SpeechSoundDecompressor::~SpeechSoundDecompressor() {
  if (decoder_ != nullptr) SpeechCodec::DestroyDecoder(&decoder_);
  MemFree(block_);
}

// Only the read offset goes back to zero: samples not yet taken from the last block still come out
// before those of the new data.
void SpeechSoundDecompressor::Reset(const SoundFormat*, bool) { offset_ = 0; }

void SpeechSoundDecompressor::DecodeBlock() {
  std::memset(block_, 0, kSpeechBlockSamples * sizeof(int16_t));
  if (format_ == nullptr || format_->data == nullptr) return;
  // A block that is not wholly within the data stays silent.
  if (uint64_t(offset_) + kSpeechBlockBytes > format_->dataLength) return;
  uint8_t bytes[kSpeechBlockBytes];
  std::memcpy(bytes, format_->data + offset_, kSpeechBlockBytes);
  SpeechRequest request;
  request.samples = block_;
  request.sampleCount = kSpeechBlockSamples;
  request.bytes = bytes;
  request.byteCount = kSpeechBlockBytes;
  SpeechCodec::Decode(decoder_, &request);
}

int32_t SpeechSoundDecompressor::Decompress(uint8_t* destination, int32_t count) {
  if (count <= 0) return 0;
  auto* out = reinterpret_cast<int16_t*>(destination);
  int32_t remaining = count;
  while (remaining > 0) {
    if (taken_ >= kSpeechBlockSamples) {
      // A skip of 600 samples passes two blocks undecoded, with 600 and 344 remaining, and decodes
      // the third with 88 remaining, so the next call continues at sample 88 of that block.
      if (destination != nullptr || remaining < kSpeechBlockSamples + 1) DecodeBlock();
      offset_ += kSpeechBlockBytes;
      taken_ = 0;
    }
    int32_t n = kSpeechBlockSamples - taken_;
    if (n > remaining) n = remaining;
    if (out != nullptr) {
      std::memcpy(out, block_ + taken_, size_t(n) * sizeof(int16_t));
      out += n;
    }
    taken_ += n;
    remaining -= n;
  }
  return count;
}

}  // namespace vxm
