#include "media/sound/mp3_decompressor.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "media/codec/mpeg_audio_header.h"

namespace vxm {

Mp3SoundDecompressor* Mp3SoundDecompressor::Create() {
  auto* self = new Mp3SoundDecompressor();
  if (self == nullptr) return nullptr;
  void* memory = MemAlloc(sizeof(Mp3Stream));
  if (memory != nullptr) {
    self->stream_ = new (memory) Mp3Stream();
    if (!self->stream_->HasInstance()) self->DropStream();
  }
  return self;
}

Mp3SoundDecompressor::~Mp3SoundDecompressor() { DropStream(); }

void Mp3SoundDecompressor::DropStream() {
  if (stream_ == nullptr) return;
  stream_->~Mp3Stream();
  MemFree(stream_);
  stream_ = nullptr;
}

void Mp3SoundDecompressor::Start(const SoundFormat* format, bool restart) {
  format_ = format;
  current_ = format != nullptr ? format->data : nullptr;
  int32_t skip = format != nullptr ? format->skipCount : 0;
  if (stream_ == nullptr) {
    pendingSkip_ = skip;
    return;
  }
  data_ = current_;
  inputPosition_ = 0;
  // The skip count is dropped where decoding starts. A start without restart
  // continues the decoder on the next data (a stream's next block or
  // message): its head was dropped already, and a skip that outran the
  // previous data goes on in this one.
  if (restart) {
    stream_->Reset();
    buffered_ = 0;
    pendingSkip_ = skip;
  }
}

int32_t Mp3SoundDecompressor::Decompress(uint8_t* destination, int32_t count) {
  if (count <= 0) return 0;
  if (destination == nullptr) {
    pendingSkip_ += count;
    return count;
  }
  if (pendingSkip_ > 0) pendingSkip_ -= DecodeFrames(nullptr, pendingSkip_);
  if (pendingSkip_ < 0) pendingSkip_ = 0;
  return DecodeFrames(destination, count);
}

void Mp3SoundDecompressor::WalkFrameHeaders(int64_t* framesToSkip) {
  if (format_ == nullptr || data_ == nullptr) return;
  const uint32_t length = format_->dataLength;
  while (uint64_t(inputPosition_) + 4 <= length) {
    MpegAudioFrameInfo info;
    if (!ParseMpegAudioHeader(data_ + inputPosition_, &info)) break;
    if (int64_t(info.samplesPerFrame) + format_->skipCount >= *framesToSkip) break;
    uint32_t bytes = info.frameBits / 8;
    if (bytes == 0 || uint64_t(inputPosition_) + bytes > length) break;
    inputPosition_ += bytes;
    *framesToSkip -= info.samplesPerFrame;
  }
}

int32_t Mp3SoundDecompressor::DecodeFrames(uint8_t* destination, int32_t count) {
  if (format_ == nullptr) return 0;
  const uint32_t f = uint32_t(BytesPerFrame(format_->format));
  const uint64_t wanted = uint64_t(count) * f;
  if (stream_ == nullptr) {
    if (destination != nullptr) std::memset(destination, 0, size_t(wanted));
    return 0;
  }
  const uint32_t length = data_ != nullptr ? format_->dataLength : 0;
  uint64_t target = wanted;
  uint64_t delivered = 0;
  auto take = [&](const uint8_t* from, uint64_t bytes) {
    uint64_t n = target - delivered < bytes ? target - delivered : bytes;
    if (destination != nullptr) std::memcpy(destination + delivered, from, size_t(n));
    delivered += n;
    return n;
  };
  if (buffered_ > 0) {
    uint64_t n = take(output_, buffered_);
    std::memmove(output_, output_ + n, size_t(buffered_ - n));
    buffered_ -= uint32_t(n);
  }
  if (destination == nullptr && delivered < target && uint64_t(inputPosition_) + 4 <= length) {
    // Whole frames well before the target are passed over undecoded; the
    // decoder then starts again on the frames just before it.
    int64_t left = int64_t((target - delivered) / f);
    const int64_t before = left;
    const uint32_t from = inputPosition_;
    WalkFrameHeaders(&left);
    target -= uint64_t(before - left) * f;
    if (inputPosition_ != from) stream_->Reset();
  }
  while (delivered < target && stream_ != nullptr) {
    int32_t fed = 0;
    if (inputPosition_ < length) {
      fed = stream_->Feed(length - inputPosition_, data_ + inputPosition_);
      if (fed > 0) inputPosition_ += uint32_t(fed);
    }
    size_t produced = 0;
    int status = stream_->Decode(output_, sizeof output_, &produced, nullptr, nullptr);
    if (status == kMp3Pcm) {
      if (produced == 0) break;
      uint64_t n = take(output_, produced);
      buffered_ = uint32_t(produced - n);
      if (buffered_ > 0) std::memmove(output_, output_ + n, buffered_);
    } else if (status == kMp3NeedMore) {
      if (destination == nullptr) {
        int64_t left = int64_t((target - delivered) / f);
        int64_t before = left;
        WalkFrameHeaders(&left);
        target -= uint64_t(before - left) * f;
      }
      if (inputPosition_ >= length || fed <= 0) break;
    } else if (status == kMp3LostSync) {
      break;
    } else if (status == kMp3EndOfStream) {
      if (destination != nullptr) std::memset(destination + delivered, 0, size_t(wanted - delivered));
      break;
    } else {
      DropStream();
    }
  }
  // Skipping: the frames passed over and dropped; fewer than asked when the
  // data ran out.
  if (destination == nullptr) return int32_t(int64_t(count) - int64_t((target - delivered) / f));
  return int32_t(delivered / f);
}

}  // namespace vxm
