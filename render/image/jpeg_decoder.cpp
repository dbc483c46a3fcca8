#include "render/image/jpeg_decoder.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "render/pixels/bitmap_surface.h"

// The library's memory hooks, given by the player so that the library
// allocates from the untraced allocator: the library calls them through its
// exported names, which these definitions in the program take over. They
// live here so that every program that decodes JPEG links them.
extern "C" {

void* jpeg_get_small(j_common_ptr, size_t size) { return vxm::MemAlloc(size); }
void jpeg_free_small(j_common_ptr, void* object, size_t) { vxm::MemFree(object); }
void* jpeg_get_large(j_common_ptr, size_t size) { return vxm::MemAlloc(size); }
void jpeg_free_large(j_common_ptr, void* object, size_t) { vxm::MemFree(object); }

// What the library may still take: the rest of its budget when one is set.
size_t jpeg_mem_available(j_common_ptr info, size_t, size_t maxBytesNeeded, size_t alreadyAllocated) {
  const long budget = info->mem->max_memory_to_use;
  if (budget <= 0) return maxBytesNeeded;
  return static_cast<size_t>(budget) > alreadyAllocated ? static_cast<size_t>(budget) - alreadyAllocated : 0;
}

}  // extern "C"

namespace vxm {

// The library's error_exit must not return: it jumps back to the glue call
// that entered the library (setjmp in Begin and Decode). Nothing with a
// destructor lives between those frames and the library's.

JpegDecoder::JpegDecoder() {
  std::memset(&info_, 0, sizeof info_);
  std::memset(&error_, 0, sizeof error_);
  std::memset(&source_, 0, sizeof source_);
  std::memset(buffer_, 0, sizeof buffer_);
}

JpegDecoder::~JpegDecoder() { Destroy(); }

JpegDecoder* JpegDecoder::Owner(j_common_ptr info) {
  return static_cast<JpegDecoder*>(info->client_data);
}

void JpegDecoder::ErrorExit(j_common_ptr info) { std::longjmp(Owner(info)->jump_, 1); }
void JpegDecoder::EmitMessage(j_common_ptr, int) {}
void JpegDecoder::OutputMessage(j_common_ptr) {}
void JpegDecoder::InitSource(j_decompress_ptr) {}
void JpegDecoder::TermSource(j_decompress_ptr) {}

// Refills the input buffer from the reader; past the end of the data it
// holds an end-of-image marker so that the library can finish.
void JpegDecoder::Refill() {
  int32_t n = reader_.ReadData(buffer_, sizeof buffer_);
  if (n <= 0) {
    buffer_[0] = 0xFF;
    buffer_[1] = JPEG_EOI;
    n = 2;
  }
  source_.manager.next_input_byte = buffer_;
  source_.manager.bytes_in_buffer = static_cast<size_t>(n);
}

boolean JpegDecoder::FillInput(j_decompress_ptr info) {
  Owner(reinterpret_cast<j_common_ptr>(info))->Refill();
  return TRUE;
}

void JpegDecoder::SkipInput(j_decompress_ptr info, long count) {
  JpegDecoder* self = Owner(reinterpret_cast<j_common_ptr>(info));
  if (count <= 0) return;
  size_t n = static_cast<size_t>(count);
  while (n > self->source_.manager.bytes_in_buffer) {
    n -= self->source_.manager.bytes_in_buffer;
    self->Refill();
  }
  self->source_.manager.next_input_byte += n;
  self->source_.manager.bytes_in_buffer -= n;
}

bool JpegDecoder::Begin(const ByteReader& reader) {
  if (created_) return false;
  info_.err = jpeg_std_error(&error_);
  error_.error_exit = &ErrorExit;
  error_.emit_message = &EmitMessage;
  error_.output_message = &OutputMessage;
  info_.client_data = this;
  if (setjmp(jump_) != 0) return false;
  jpeg_create_decompress(&info_);
  created_ = true;
  info_.mem->max_memory_to_use = kLibraryMemoryBudget;
  reader_ = reader;
  source_.owner = this;
  source_.manager.next_input_byte = buffer_;
  source_.manager.bytes_in_buffer = 0;
  source_.manager.init_source = &InitSource;
  source_.manager.fill_input_buffer = &FillInput;
  source_.manager.skip_input_data = &SkipInput;
  source_.manager.resync_to_restart = &jpeg_resync_to_restart;
  source_.manager.term_source = &TermSource;
  info_.src = &source_.manager;
  jpeg_read_header(&info_, FALSE);
  return true;
}

void JpegDecoder::SetStream(const ByteReader& reader) { reader_ = reader; }

void JpegDecoder::Destroy() {
  if (!created_) return;
  jpeg_destroy_decompress(&info_);
  created_ = false;
}

void JpegDecoder::ConvertRow(const uint8_t* in, uint32_t* out) const {
  const uint32_t width = info_.output_width;
  if (info_.output_components == 1) {
    for (uint32_t x = 0; x < width; ++x) out[x] = 0xFF000000u | in[x] * 0x010101u;
  } else if (info_.out_color_space == JCS_CMYK && info_.output_components == 4) {
    for (uint32_t x = 0; x < width; ++x, in += 4) {
      int32_t k = 255 - (in[3] >> 1);
      // k - C falls below 0 for dark inks: clamp.
      int32_t r = k - in[0], g = k - in[1], b = k - in[2];
      r = r < 0 ? 0 : r;
      g = g < 0 ? 0 : g;
      b = b < 0 ? 0 : b;
      out[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
  } else {
    const int step = info_.output_components;
    for (uint32_t x = 0; x < width; ++x, in += step) {
      out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    }
  }
}

// Error path of Decode: the target loses its storage.
void JpegDecoder::FailDecode() {
  if (locked_) target_->Unlock();
  locked_ = false;
  target_->Free();
  MemFree(scanline_);
  scanline_ = nullptr;
  jpeg_abort_decompress(&info_);
  stage_ = Stage::kIdle;
}

bool JpegDecoder::Decode(BitmapSurface* target) {
  if (!created_ || target == nullptr) return false;
  target_ = target;
  scanline_ = nullptr;
  locked_ = false;
  stage_ = Stage::kDecoding;
  if (setjmp(jump_) != 0) {
    if (stage_ == Stage::kFinishing) {
      // Every row is in; only the trailing markers were bad.
      jpeg_abort_decompress(&info_);
      stage_ = Stage::kIdle;
      return true;
    }
    FailDecode();
    return false;
  }
  return DecodeRows();
}

bool JpegDecoder::DecodeRows() {
  // After Begin over a self-contained image the header is already in.
  constexpr int kStateStart = 200, kStateInHeader = 201;  // the library's DSTATE_START, _INHEADER
  if (info_.global_state == kStateStart || info_.global_state == kStateInHeader) {
    jpeg_read_header(&info_, TRUE);
  }
  const int64_t w = info_.image_width, h = info_.image_height;
  if (w > maxSide_ || h > maxSide_ || w * h > kMaxPixels) {
    // Too large to hold: refused before the library allocates for it.
    jpeg_abort_decompress(&info_);
    stage_ = Stage::kIdle;
    return false;
  }
  jpeg_start_decompress(&info_);
  const int32_t outWidth = static_cast<int32_t>(info_.output_width);
  const int32_t outHeight = static_cast<int32_t>(info_.output_height);
  if (target_->IsEmpty()) {
    target_->Init(kBitmapDepth32, outWidth, outHeight, nullptr, false);
  }
  // A target given with pixels must be a 32-bit surface at least as large.
  if (!target_->HasPixels() || target_->depthCode != kBitmapDepth32 ||
      target_->width < outWidth || target_->height < outHeight) {
    jpeg_abort_decompress(&info_);
    stage_ = Stage::kIdle;
    return false;
  }
  scanline_ = static_cast<uint8_t*>(
      MemAlloc(static_cast<size_t>(info_.output_components) * info_.output_width));
  if (scanline_ == nullptr) {
    FailDecode();
    return false;
  }
  target_->Lock();
  locked_ = true;
  while (info_.output_scanline < info_.output_height) {
    JSAMPROW row = scanline_;
    if (jpeg_read_scanlines(&info_, &row, 1) != 1) {
      FailDecode();
      return false;
    }
    ConvertRow(scanline_, reinterpret_cast<uint32_t*>(
                              target_->Row(static_cast<int32_t>(info_.output_scanline) - 1)));
  }
  MemFree(scanline_);
  scanline_ = nullptr;
  target_->Unlock();
  locked_ = false;
  stage_ = Stage::kFinishing;
  jpeg_finish_decompress(&info_);
  stage_ = Stage::kIdle;
  return true;
}

}  // namespace vxm
