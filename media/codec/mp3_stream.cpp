// The adapter between Mp3Stream and libmpg123 (feed mode). The input buffer
// of 8 KiB is ours: its bytes go to the library only when it needs more data,
// so its free space is what the stream can take.
#include "media/codec/mp3_stream.h"

#include <mpg123.h>

#include <cstring>
#include <mutex>

#include "media/codec/codec_memory.h"

namespace vxm {

// Allocated raw with no constructor run, so the Mp3Stream constructor sets each field but the
// input bytes.
struct Mp3Stream::Instance {
  mpg123_handle* handle;
  // Bytes waiting at the start of input; Decode hands them over in one piece and sets this back to
  // 0.
  size_t held;
  // Makes Decode report the end of the stream instead of asking for more data. Only Reset clears
  // it.
  bool ended;
  uint8_t input[kInputBufferSize];
};

namespace {

mpg123_handle* NewHandle() {
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { mpg123_init(); });
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle) return nullptr;
  // 16-bit samples at the stream's own rate and channel count.
  bool ok = mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET, 0) == MPG123_OK &&
            mpg123_format_none(handle) == MPG123_OK;
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; ok && i < rateCount; ++i)
    ok = mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) ==
         MPG123_OK;
  if (ok) ok = mpg123_open_feed(handle) == MPG123_OK;
  if (!ok) {
    mpg123_delete(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

Mp3Stream::Mp3Stream() {
  mpg123_handle* handle = NewHandle();
  if (!handle) handle = NewHandle();
  // Without an instance the object still exists, but its methods return errors.
  if (!handle) return;
  instance_ = static_cast<Instance*>(CodecAlloc(sizeof(Instance)));
  if (!instance_) {
    mpg123_delete(handle);
    return;
  }
  instance_->handle = handle;
  instance_->held = 0;
  instance_->ended = false;
}

Mp3Stream::~Mp3Stream() { Close(); }

// Can be called repeatedly. Decode also calls it on fatal errors, after which Reset cannot revive
// the stream.
void Mp3Stream::Close() {
  if (!instance_) return;
  mpg123_delete(instance_->handle);
  CodecFree(instance_);
  instance_ = nullptr;
}

int Mp3Stream::Reset() {
  if (!instance_) return MPG123_BAD_HANDLE;
  // Reopens the same handle, so the output formats set at creation stay in force.
  mpg123_close(instance_->handle);
  instance_->held = 0;
  instance_->ended = false;
  int status = mpg123_open_feed(instance_->handle);
  return status == MPG123_OK ? 0 : status;
}

int32_t Mp3Stream::Feed(size_t length, const uint8_t* data) {
  if (!instance_) return -1;
  const size_t free = kInputBufferSize - instance_->held;
  // Tested before the length, so even an empty feed to a full buffer returns -1 and sets ended.
  if (free == 0) {
    instance_->ended = true;
    return -1;
  }
  // May take less than offered: with 8000 of 8192 bytes held, a feed of 500 takes 192, and the
  // caller must offer the rest again.
  const size_t n = length < free ? length : free;
  if (n < 1) return 0;
  std::memcpy(instance_->input + instance_->held, data, n);
  instance_->held += n;
  return static_cast<int32_t>(n);
}

int Mp3Stream::Decode(uint8_t* pcm, size_t capacity, size_t* written, int* sampleRate,
                      int* channels) {
  if (written) *written = 0;
  if (!instance_) return kMp3Error;
  mpg123_handle* handle = instance_->handle;
  for (;;) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int status = mpg123_decode_frame(handle, &frame, &audio, &bytes);
    // A format change carries no samples, so the loop asks again for the frame itself.
    if (status == MPG123_NEW_FORMAT) continue;
    if (status == MPG123_NEED_MORE) {
      if (instance_->held > 0) {
        status = mpg123_feed(handle, instance_->input, instance_->held);
        // The library has copied the bytes, so the buffer is free again. If the feed failed, its
        // status falls through to the error handling below.
        instance_->held = 0;
        if (status == MPG123_OK) continue;
      } else {
        if (!instance_->ended) return kMp3NeedMore;
        return kMp3EndOfStream;
      }
    }
    if (status == MPG123_OK) {
      // A frame that does not fit closes the stream for good, so capacity must cover the largest
      // frame.
      if (bytes > capacity) {
        Close();
        return kMp3Error;
      }
      // The samples sit in the library's own buffer, which the next decode call may overwrite.
      if (bytes) std::memcpy(pcm, audio, bytes);
      if (written) *written = bytes;
      if (bytes == 0) instance_->ended = true;
      if (sampleRate && channels) {
        long rate = 0;
        int count = 0, encoding = 0;
        if (mpg123_getformat(handle, &rate, &count, &encoding) == MPG123_OK) {
          *sampleRate = static_cast<int>(rate);
          *channels = count;
        }
      }
      return kMp3Pcm;
    }
    if (status == MPG123_DONE) {
      instance_->ended = true;
      return kMp3EndOfStream;
    }
    if (status == MPG123_ERR) {
      int code = mpg123_errcode(handle);
      // Lost sync keeps the handle open, so Reset can still start afresh; other errors close it.
      if (code == MPG123_RESYNC_FAIL || code == MPG123_OUT_OF_SYNC) {
        instance_->ended = true;
        return kMp3LostSync;
      }
    }
    Close();
    return kMp3Error;
  }
}

}  // namespace vxm
