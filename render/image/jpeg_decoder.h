// Glue over the system JPEG decompressor: feeds it from a ByteReader and
// turns its scanlines into an opaque 32-bit BitmapSurface. One decoder can
// hold a movie's shared tables and decode every image that relies on them.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "render/image/byte_reader.h"

namespace vxm {

struct BitmapSurface;

class JpegDecoder {
 public:
  // Images beyond these are refused before any pixel storage is made.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;
  // Memory the library may take for one image (progressive coefficients).
  static constexpr long kLibraryMemoryBudget = 512L << 20;

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Creates the decompressor over the reader and reads up to the first
  // image or the end of a tables-only stream; false on a library error.
  bool Begin(const ByteReader& reader);
  // Decodes the next image into the target (made here when empty); false on
  // a library error, leaving the target without storage.
  bool Decode(BitmapSurface* target);
  void Destroy();
  // Points the decoder at the next image; buffered bytes are read first.
  void SetStream(const ByteReader& reader);

  // Images wider or taller than this are refused (at most kMaxSide).
  void SetMaxSide(int32_t side) { maxSide_ = side > 0 && side < kMaxSide ? side : kMaxSide; }

  int32_t ImageWidth() const { return static_cast<int32_t>(info_.image_width); }
  int32_t ImageHeight() const { return static_cast<int32_t>(info_.image_height); }

 private:
  struct Source {
    jpeg_source_mgr manager;
    JpegDecoder* owner;
  };
  enum class Stage { kIdle, kDecoding, kFinishing };

  static JpegDecoder* Owner(j_common_ptr info);
  static void ErrorExit(j_common_ptr info);
  static void EmitMessage(j_common_ptr info, int level);
  static void OutputMessage(j_common_ptr info);
  static void InitSource(j_decompress_ptr info);
  static boolean FillInput(j_decompress_ptr info);
  static void SkipInput(j_decompress_ptr info, long count);
  static void TermSource(j_decompress_ptr info);

  void Refill();
  bool DecodeRows();
  void ConvertRow(const uint8_t* in, uint32_t* out) const;
  void FailDecode();

  jpeg_decompress_struct info_;
  jpeg_error_mgr error_;
  Source source_;
  ByteReader reader_;
  uint8_t buffer_[512];
  std::jmp_buf jump_;
  bool created_ = false;
  // State of a Decode call, kept in members so that it survives a jump.
  Stage stage_ = Stage::kIdle;
  BitmapSurface* target_ = nullptr;
  uint8_t* scanline_ = nullptr;
  bool locked_ = false;
  int32_t maxSide_ = kMaxSide;
};

}  // namespace vxm
