// MovieStream: collects a movie's bytes as they arrive. The first 8 bytes
// are the file header; then one buffer of the announced length is
// allocated and the body is copied into it, or for a compressed movie
// inflated into it step by step. The buffer always reads as a plain movie.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/movie/movie_header.h"

struct z_stream_s;

namespace vxm {

class MovieStream {
 public:
  // Load errors (the `Push` result).
  static constexpr int kOk = 0;
  static constexpr int kBadHeader = -1;  // bad signature, or a length below 8 or above kMaxMovieLength
  static constexpr int kNoMemory = -2;

  MovieStream() = default;
  MovieStream(const MovieStream&) = delete;
  MovieStream& operator=(const MovieStream&) = delete;
  ~MovieStream();

  // Takes the next chunk; returns the load error, which stays once set.
  int Push(const uint8_t* bytes, size_t n);

  bool headerRead() const { return expectedLength_ >= 0; }
  const FileHeader& header() const { return header_; }
  // -1 until the file header has arrived.
  int64_t expectedLength() const { return expectedLength_; }
  const uint8_t* data() const { return buffer_; }
  uint32_t loaded() const { return loaded_; }
  bool complete() const { return headerRead() && loaded_ == expectedLength_; }
  // A compressed stream has ended, or failed: later input is ignored.
  bool inflateFinished() const { return inflateFinished_; }
  int error() const { return error_; }
  // Whether the first bytes are a movie's signature ("MXV" or "CXV").
  bool SignatureSeen() const {
    return headerCount_ >= 3 && (headerBytes_[0] == 'M' || headerBytes_[0] == 'C') && headerBytes_[1] == 'X' &&
           headerBytes_[2] == 'V';
  }

 private:
  void StartBuffer(const uint8_t* header);
  void Inflate(const uint8_t* bytes, size_t n);

  uint8_t headerBytes_[kFileHeaderSize] = {};
  size_t headerCount_ = 0;
  FileHeader header_;
  int64_t expectedLength_ = -1;
  uint8_t* buffer_ = nullptr;
  uint32_t loaded_ = 0;
  z_stream_s* inflate_ = nullptr;
  bool inflateFinished_ = false;
  int error_ = kOk;
};

}  // namespace vxm
