/*
 * Turns pushed chunks of any size into one contiguous movie image. Push gathers the file header
 * across calls, StartBuffer validates it and allocates the buffer, and later bytes are copied or
 * inflated to buffer_ + loaded_. expectedLength_ stays -1 until that setup has succeeded, so it
 * tells Push which phase it is in, and error_ stops further work once set.
 */
#include "player/movie/movie_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

voidpf ZlibAlloc(voidpf, uInt items, uInt size) {
  // Both factors are small (zlib asks for its window and state); the
  // product cannot overflow size_t on a 64-bit build.
  return MemAlloc(size_t{items} * size);
}

void ZlibFree(voidpf, voidpf address) { MemFree(address); }

}  // namespace

MovieStream::~MovieStream() {
  // inflateEnd comes first because it releases zlib's own state through ZlibFree and needs a live
  // z_stream. The struct was built in MemAlloc memory, so it takes an explicit destructor call and
  // MemFree instead of delete.
  if (inflate_) {
    inflateEnd(inflate_);
    inflate_->~z_stream_s();
    MemFree(inflate_);
  }
  MemFree(buffer_);
}

int MovieStream::Push(const uint8_t* bytes, size_t n) {
  if (error_ != kOk) return error_;
  if (!headerRead()) {
    // A header may arrive split: chunks of 5 and 10 bytes give take = 5, then 3, and the other 7
    // bytes go on to the body.
    size_t take = std::min(n, kFileHeaderSize - headerCount_);
    std::memcpy(headerBytes_ + headerCount_, bytes, take);
    headerCount_ += take;
    bytes += take;
    n -= take;
    if (headerCount_ < kFileHeaderSize) return kOk;
    StartBuffer(headerBytes_);
    if (error_ != kOk) return error_;
  }
  if (n == 0) return kOk;
  if (inflate_) {
    Inflate(bytes, n);
  } else {
    // Bytes past the announced length are dropped.
    size_t take = std::min<uint64_t>(n, uint64_t(expectedLength_) - loaded_);
    std::memcpy(buffer_ + loaded_, bytes, take);
    loaded_ += static_cast<uint32_t>(take);
  }
  return error_;
}

void MovieStream::StartBuffer(const uint8_t* header) {
  // The lower bound keeps the header copy below inside the buffer.
  if (!ParseFileHeader(header, &header_) || header_.length < kFileHeaderSize ||
      header_.length > kMaxMovieLength) {
    error_ = kBadHeader;
    return;
  }
  if (header_.compressed) {
    void* memory = MemAlloc(sizeof(z_stream));
    if (!memory) {
      error_ = kNoMemory;
      return;
    }
    inflate_ = new (memory) z_stream{};
    inflate_->zalloc = ZlibAlloc;
    inflate_->zfree = ZlibFree;
    if (inflateInit(inflate_) != Z_OK) {
      inflate_->~z_stream_s();
      MemFree(inflate_);
      // Cleared so that the destructor doesn't call inflateEnd on a stream that never started.
      inflate_ = nullptr;
      error_ = kNoMemory;
      return;
    }
  }
  // One byte more than the file, as a terminator for the last string.
  buffer_ = static_cast<uint8_t*>(MemAlloc(size_t{header_.length} + 1));
  if (!buffer_) {
    error_ = kNoMemory;
    return;
  }
  buffer_[header_.length] = 0;
  std::memcpy(buffer_, header, kFileHeaderSize);
  buffer_[0] = 'M';
  loaded_ = kFileHeaderSize;
  expectedLength_ = header_.length;
}

void MovieStream::Inflate(const uint8_t* bytes, size_t n) {
  if (inflateFinished_) return;
  while (n > 0 && !inflateFinished_) {
    // avail_in is a 32-bit uInt, so larger input is fed in pieces of at most 1 GiB.
    uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    inflate_->next_in = const_cast<Bytef*>(bytes);
    inflate_->avail_in = chunk;
    inflate_->next_out = buffer_ + loaded_;
    inflate_->avail_out = static_cast<uInt>(uint64_t(expectedLength_) - loaded_);
    int result = inflate(inflate_, Z_NO_FLUSH);
    uint32_t produced = static_cast<uint32_t>(inflate_->next_out - (buffer_ + loaded_));
    loaded_ += produced;
    size_t used = chunk - inflate_->avail_in;
    bytes += used;
    n -= used;
    // Anything but progress ends the stream: its end, an error, or no room.
    if (result != Z_OK || (used == 0 && produced == 0)) inflateFinished_ = true;
  }
  buffer_[0] = 'M';
}

}  // namespace vxm
