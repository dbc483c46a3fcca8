/*
 * Wraps a VP6 decoder in a handle that owns the decoder and the colour tables but only borrows its
 * plane pointers from decoded frames. A successful decode publishes those pointers in the handle,
 * and the H.263 codec's conversion then reads them to make RGB. For a picture with alpha, the
 * alpha handle is decoded first and attached, so that the colour handle's decode can convert with
 * it.
 */
#include "media/video/vp6_codec.h"

#include <mutex>
#include <new>

#include "media/codec/codec_memory.h"
#include "media/codec/vp6/vp6_decoder.h"
#include "media/codec/vp6/vp6_kernels.h"
#include "media/video/yuv_tables.h"
#include "platform/system/cpu_features.h"

namespace vxm {

namespace Vp6Codec {

namespace {

// The probe runs once for all threads, and a reported 0 keeps the default of 500. Kernel selection
// sits here too, so it comes before the first decoder is made.
uint32_t ProcessorMhz() {
  static std::once_flag once;
  static uint32_t mhz = 500;
  std::call_once(once, [] {
    const unsigned reported = GetCpuMhz();
    if (reported != 0) mhz = reported;
    Vp6SelectedKernels();
  });
  return mhz;
}

}  // namespace

Vp6CodecHandle* Create() {
  const uint32_t mhz = ProcessorMhz();
  void* block = CodecAllocFilled(sizeof(Vp6CodecHandle), 0);
  if (block == nullptr) return nullptr;
  // Constructed in place in codec memory, so Destroy has to run the destructor by hand and release
  // the block with CodecFree, not delete.
  auto* handle = new (block) Vp6CodecHandle();
  handle->bytePlanes = 1;
  handle->tables = CreateYuvToRgbTables();
  handle->decoder = Vp6Decoder::Create(0, 0, mhz);
  return handle;
}

void Destroy(Vp6CodecHandle* handle) {
  if (handle == nullptr) return;
  CodecFree(handle->tables);
  delete handle->decoder;
  handle->~Vp6CodecHandle();
  CodecFree(handle);
}

bool InitDecoder(Vp6CodecHandle* handle, int width, int height) {
  if (handle == nullptr) return false;
  delete handle->decoder;
  handle->decoder = Vp6Decoder::Create(width, height, ProcessorMhz());
  // The old pointers came from the deleted decoder's frame; an attached alpha plane is dropped
  // along with them.
  for (const void*& plane : handle->planes) plane = nullptr;
  return handle->decoder != nullptr;
}

int AttachAlpha(Vp6CodecHandle* colour, Vp6CodecHandle* alpha) {
  // Counts as success with nothing attached; the colour handle stays as it was.
  if (colour == nullptr || alpha == nullptr || alpha->decoder == nullptr) return kCodecOk;
  alpha->decoder->SetAlphaOnly();
  // The alpha picture as its last decode handed it out (post-processed
  // like any picture).
  colour->planes[3] = alpha->planes[0];
  colour->alphaStride = alpha->lumaStride;
  colour->alphaHeight = alpha->planes[0] != nullptr ? alpha->decoder->height() : 0;
  return kCodecOk;
}

int SetPostProcessing(Vp6CodecHandle* handle, int setting) {
  if (handle == nullptr || setting == handle->postProcessingSetting) return kCodecOk;
  handle->postProcessingSetting = setting;
  if (handle->decoder != nullptr) handle->decoder->SetPostProcessingSetting(setting);
  return kCodecOk;
}

int GetFrameSize(Vp6CodecHandle* handle, const uint8_t* data, size_t length, int* width,
                 int* height) {
  if (handle == nullptr || handle->decoder == nullptr) return kVp6HeaderRejected;
  Vp6Decoder* d = handle->decoder;
  if (!d->ParseHeader(data, length)) return kVp6HeaderRejected;
  // Fragments are 8 pixels a side, so 40 across give a width of 320.
  if (width != nullptr) *width = d->hFragments() * 8;
  if (height != nullptr) *height = d->vFragments() * 8;
  return kCodecOk;
}

int DecodeFrame(Vp6CodecHandle* handle, const uint8_t* data, size_t length,
                const RgbPicture* picture, int width, int height) {
  if (handle == nullptr || handle->decoder == nullptr) return kVp6DecodeFailed;
  Vp6Decoder* d = handle->decoder;
  if (!d->DecodeFrame(data, length)) return kVp6DecodeFailed;
  const Vp6FrameBuffer& frame = d->GetFrame();
  // A display width up to the row stride shows replicated border columns.
  if (width <= 0 || height <= 0 || width > frame.yStride || height > frame.yHeight)
    return kVp6DecodeFailed;
  // The alpha plane must cover what the conversion reads of it.
  if (handle->planes[3] != nullptr && (width > handle->alphaStride || height > handle->alphaHeight))
    return kVp6DecodeFailed;
  // Reached only after the size checks, so a refused size leaves these fields unchanged.
  handle->planes[0] = frame.y;
  handle->planes[1] = frame.u;
  handle->planes[2] = frame.v;
  handle->lumaStride = frame.yStride;
  handle->chromaStride = frame.uvStride;
  handle->width = width;
  handle->height = height;
  handle->bytePlanes = 1;
  if (frame.u == nullptr) {
    // A luma-only decoder has no colour picture of its own.
    handle->planes[1] = handle->planes[2] = nullptr;
    // Succeeds without converting, even when the caller passed a picture.
    return kCodecOk;
  }
  if (picture != nullptr && H263Codec::ConvertToRgb(handle, picture) != kCodecOk)
    return kVp6ConversionFailed;
  return kCodecOk;
}

}  // namespace Vp6Codec

}  // namespace vxm
