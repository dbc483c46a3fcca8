// One instance of the MP3 decoder kit: fed compressed bytes through an
// input buffer of 8 KiB, decoded one frame at a time into 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

enum Mp3DecodeResult : int {
  kMp3Pcm = 0,       // a frame was decoded
  kMp3NeedMore = 1,  // feed more bytes and decode again
  kMp3LostSync = 2,  // frame start lost; the input is marked ended
  kMp3Error = 3,     // the instance is gone
  kMp3EndOfStream = 4,
};

class Mp3Stream {
 public:
  static constexpr size_t kInputBufferSize = 8192;

  // Creates the instance, retrying once; without one every call fails.
  Mp3Stream();
  ~Mp3Stream();
  Mp3Stream(const Mp3Stream&) = delete;
  Mp3Stream& operator=(const Mp3Stream&) = delete;

  bool HasInstance() const { return instance_ != nullptr; }
  void Close();
  // Empties the input and the decoding state and clears the end mark; 0 on success.
  int Reset();
  // Bytes taken (at most the input buffer's free space); 0 for length 0; -1
  // without an instance or when the buffer is full (the input is then marked ended).
  int32_t Feed(size_t length, const uint8_t* data);
  // One frame into `pcm`; `sampleRate` and `channels` are filled only when
  // both are given.
  int Decode(uint8_t* pcm, size_t capacity, size_t* written, int* sampleRate, int* channels);

 private:
  struct Instance;
  Instance* instance_ = nullptr;
};

}  // namespace vxm
