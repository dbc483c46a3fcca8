// MovieReader: the cursor over movie bytes (a whole movie, or a sprite's
// nested tag stream) that reads tag headers and the primitive records in
// them. It never owns the bytes and never reads outside them: past the data
// every byte reads as zero and the past-data flag is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "player/movie/sound_info.h"
#include "render/raster/color_transform.h"
#include "render/raster/lane_color.h"

namespace vxm {

class MovieReader {
 public:
  static constexpr int32_t kNoTagEnd = 0x20000000;
  static constexpr int32_t kDefaultEndLimit = 0x7FFFFFFF;
  static constexpr int32_t kNoEndLimit = -1;
  // Answers of ReadTagHeader besides a tag code.
  static constexpr int kIncomplete = -1;
  static constexpr int kOverrun = -2;

  MovieReader() { Init(); }

  // No data, position 0, empty bit buffer, version -1, default end limit.
  void Init();
  // `size` is the number of bytes present at `data`; an endLimit below 0
  // keeps the current end limit.
  void SetBuffer(const uint8_t* data, int32_t size, int32_t position, int32_t version, int32_t endLimit);
  // More bytes of the same buffer have arrived.
  void SetSize(int32_t size) { size_ = size < 0 ? 0 : size; }
  void SetEndLimit(int32_t endLimit) { endLimit_ = endLimit; }

  // The tag code, kIncomplete when the tag is not complete within
  // `available` bytes of data (the position is left at the tag start), or
  // kOverrun for a position outside the data or an impossible length.
  int ReadTagHeader(int32_t available);

  // Reads that trust the current tag (bounded by the data all the same).
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  // Packed colour: red in the low byte, then green, blue, alpha (255 for RGB).
  uint32_t ReadColor(bool withAlpha);
  // The same colour as four 16-bit lanes blue, green, red, alpha.
  LaneColor ReadColorWords(bool withAlpha);
  // Pointer to the zero-ended string at the position (an empty string when
  // the data end before its zero).
  const char* ReadStringInPlace();
  // Copy made with MemAlloc (free it with MemFree); null when out of memory.
  char* ReadStringCopy();
  void SkipString();
  void ReadRect(SRect* out);
  void ReadMatrix(SMatrix* out);
  void ReadColorTransform(SColorTransform* out, bool withAlpha);
  // Stores the record in `info` (at most eight envelope points, all of them
  // consumed); with null the record is only skipped.
  void ReadSoundInfo(SoundInfo* info);

  // Checked reads: on a position below 0 or a read past the end limit (or
  // the data) they set the error flag and give 0, null or nothing.
  uint16_t ReadU16Checked();
  uint32_t ReadU32Checked();
  // Copies min(n, tag end - position) bytes; returns the count.
  int32_t ReadData(void* buffer, int32_t n);
  const char* ReadStringChecked();
  char* ReadStringCopyChecked();
  void SkipStringChecked();

  // Bit fields, most significant bit first.
  void InitBits() { bitCount_ = 0; bitBuffer_ = 0; }
  uint32_t ReadBits(int n);
  int32_t ReadSignedBits(int n);
  bool ReadBit() { return ReadBits(1) != 0; }
  // Gives whole unread bytes of the bit buffer back and empties it.
  void AlignBits();

  const uint8_t* data() const { return data_; }
  int32_t size() const { return size_; }
  int32_t position() const { return position_; }
  void SetPosition(int32_t position) { position_ = position; }
  void Skip(int32_t n) { position_ = Advanced(n); }
  const uint8_t* Current() const;  // null outside the data
  int32_t version() const { return version_; }
  int32_t endLimit() const { return endLimit_; }
  bool error() const { return error_; }
  void SetError() { error_ = true; }
  void ClearError() { error_ = false; pastData_ = false; }
  // Some byte read, or some bit taken from a refill, lay outside the data.
  bool pastData() const { return pastData_ || int64_t{position_} - bitCount_ / 8 > size_; }

  // The tag last accepted by ReadTagHeader: its first header byte, the
  // offset just past its body, its code and its header size (2 or 6).
  int32_t tagStart() const { return tagStart_; }
  int32_t tagEnd() const { return tagEnd_; }
  int32_t tagCode() const { return tagCode_; }
  int32_t tagHeaderSize() const { return tagHeaderSize_; }
  int32_t tagLength() const { return tagEnd_ - tagStart_ - tagHeaderSize_; }
  void SkipToTagEnd() { position_ = tagEnd_; }

 private:
  uint8_t ByteAt(int64_t offset);
  int32_t Advanced(int64_t n) const;
  // True when n bytes at the position lie inside the data and the end limit.
  bool CheckedRange(int64_t n);
  // Length of the zero-ended string at the position, terminator included,
  // or -1 when no zero lies within `limit` bytes of the data.
  int64_t StringLength(int64_t limit) const;
  char* CopyString(int64_t length);

  const uint8_t* data_;
  int32_t size_;
  int32_t position_;
  uint32_t bitBuffer_;  // unread bits at the top
  int32_t bitCount_;
  bool error_;
  bool pastData_;
  int32_t tagStart_;
  int32_t tagEnd_;
  int32_t tagCode_;  // the header word until the header is accepted, then the code
  int32_t tagHeaderSize_;
  int32_t version_;
  int32_t endLimit_;
};

}  // namespace vxm
