/*
 * Replaces a speech-coded stream message with one holding decoded, linearly stretched 16-bit
 * samples, and hands other messages back as they came. The decompressor is made on the first
 * speech message and kept, so later messages go through the same one.
 */
#include "media/sound/speech_converter.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "media/sound/stream_message.h"

namespace vxm {

SpeechConverter::SpeechConverter() { format_.Init(kInitialFormat, 0, true); }

SpeechConverter::~SpeechConverter() { delete decompressor_; }

// Works from the end down, since each output reads positions at or below its own: 0, 100 stretched
// from 2 samples to 4 becomes 0, 50, 100, 100. The buffer needs room for m samples.
void ResampleInPlace(int16_t* s, int32_t n, int32_t m) {
  if (n < 1 || m <= n) return;
  s[m - 1] = s[n - 1];
  for (int32_t j = m - 2; j >= 1; --j) {
    double x = double(j) * n / m;
    int32_t k = int32_t(x);
    int32_t next = k + 1 < n ? s[k + 1] : s[k];
    s[j] = int16_t(s[k] + int32_t((next - s[k]) * (x - k)));
  }
}

StreamMessage* SpeechConverter::Convert(StreamMessage* message) {
  if (message == nullptr || message->Length() < 1 || message->data == nullptr) return message;
  uint32_t f = message->data[0];
  uint32_t nibble = SoundCodecOf(f);
  if (nibble != kCodecSpeech16k && nibble != kCodecSpeech8k) return message;
  if (decompressor_ == nullptr) {
    decompressor_ = CreateSoundDecompressor(nibble);
    if (decompressor_ == nullptr) return message;
    decompressor_->Start(&format_, true);
  }
  constexpr uint32_t kSamplesIn = 256, kSamplesOut = kConvertedBlockBytes / 2;
  // Trailing bytes short of a whole block are dropped.
  uint32_t blocks = (message->Length() - 1) / kBlockBytes;
  // Computed in 64 bits so that the limit is checked before the length is narrowed.
  uint64_t convertedLength = uint64_t(blocks) * kConvertedBlockBytes + 1;
  if (convertedLength > kMaxMessageLength) return message;
  StreamMessage* copy = StreamMessage::New();
  auto* samples = static_cast<int16_t*>(MemAlloc(size_t(blocks) * kSamplesOut * 2 + 2));
  // A failure here hands back the original message, still coded.
  if (copy == nullptr || samples == nullptr || !copy->Resize(uint32_t(convertedLength))) {
    StreamMessage::Dispose(copy);
    MemFree(samples);
    return message;
  }
  std::memcpy(copy->header, message->header, sizeof copy->header);
  copy->SetLength(uint32_t(convertedLength));
  copy->data[0] = nibble == kCodecSpeech16k ? 10 : 6;
  format_.format = f;
  format_.sampleCount = blocks * kSamplesIn;
  format_.SetData(message->data + 1);
  format_.dataLength = blocks * kBlockBytes;
  decompressor_->Start(&format_, false);
  decompressor_->Decompress(reinterpret_cast<uint8_t*>(samples), int32_t(blocks * kSamplesIn));
  ResampleInPlace(samples, int32_t(blocks * kSamplesIn), int32_t(blocks * kSamplesOut));
  std::memcpy(copy->data + 1, samples, size_t(blocks) * kConvertedBlockBytes);
  MemFree(samples);
  // The input goes last, after its bytes are decoded; the caller is left with just the copy.
  StreamMessage::Dispose(message);
  return copy;
}

}  // namespace vxm
