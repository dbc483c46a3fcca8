#include "media/sound/raw_decompressor.h"

#include <cstring>

namespace vxm {

void WriteSilence(uint8_t* destination, size_t bytes, uint32_t format) {
  std::memset(destination, Is16Bit(format) ? 0 : 128, bytes);
}

void RawSoundDecompressor::Reset(const SoundFormat* format, bool) {
  position_ = 0;
  bytesPerFrame_ = format != nullptr ? uint32_t(BytesPerFrame(format->format)) : 1;
}

int32_t RawSoundDecompressor::Decompress(uint8_t* destination, int32_t count) {
  if (count <= 0 || format_ == nullptr) return 0;
  if (destination != nullptr) {
    uint64_t want = uint64_t(count) * bytesPerFrame_;
    uint64_t offset = uint64_t(position_) * bytesPerFrame_;
    uint64_t length = format_->data != nullptr ? format_->dataLength : 0;
    uint64_t have = offset < length ? length - offset : 0;
    if (have > want) have = want;
    if (have > 0) std::memcpy(destination, format_->data + offset, size_t(have));
    if (have < want) WriteSilence(destination + have, size_t(want - have), format_->format);
  }
  position_ += uint32_t(count);
  return count;
}

}  // namespace vxm
