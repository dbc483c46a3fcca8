#include "media/video/h263_codec.h"

#include "media/codec/codec_memory.h"
#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/h263_encoder.h"
#include "media/video/rgb_to_yuv.h"
#include "media/video/yuv_tables.h"

namespace vxm {

YuvPlanesView DecodedPictureHandle::View() const {
  YuvPlanesView view;
  view.tables = tables;
  view.width = width;
  view.height = height;
  for (int i = 0; i < 4; ++i) view.planes[i] = planes[i];
  view.lumaStride = lumaStride;
  view.chromaStride = chromaStride;
  view.alphaStride = alphaStride;
  view.bytePlanes = bytePlanes;
  return view;
}

namespace H263Codec {

namespace {

bool HasFrame(const DecodedPictureHandle* handle) {
  return handle != nullptr && handle->View().HasPicture();
}

}  // namespace

H263EncoderHandle* CreateEncoder(int32_t width, int32_t height) {
  auto* handle = static_cast<H263EncoderHandle*>(CodecAllocFilled(sizeof(H263EncoderHandle), 0));
  if (handle == nullptr) return nullptr;
  handle->width = width;
  handle->height = height;
  if (H263Encoder::Create(&handle->core, width, height) != 0) handle->core = nullptr;
  handle->tables = CreateYuvToRgbTables();
  GetRgbToYuvTables();
  if (handle->core != nullptr) {
    const size_t lumaBytes = size_t(Align16(width)) * size_t(Align16(height));
    handle->planes[0] = static_cast<uint8_t*>(CodecAlloc(lumaBytes));
    handle->planes[1] = static_cast<uint8_t*>(CodecAlloc(lumaBytes / 4));
    handle->planes[2] = static_cast<uint8_t*>(CodecAlloc(lumaBytes / 4));
  }
  return handle;
}

void DestroyEncoder(H263EncoderHandle* handle) {
  if (handle == nullptr) return;
  CodecFree(handle->tables);
  H263Encoder::Destroy(handle->core);
  for (uint8_t* plane : handle->planes) CodecFree(plane);
  CodecFree(handle);
}

int EncodeFrame(H263EncoderHandle* handle, const RgbPicture& picture, int key, int bytesPerFrame,
                int fixedQuality, float fps, uint8_t* output, uint32_t* size, int32_t* motion,
                int* pictureType) {
  if (picture.kind != kRgbPicture24 && picture.kind != kRgbPicture32) return kCodecUnsupportedPicture;
  if (handle == nullptr || handle->core == nullptr || handle->planes[0] == nullptr ||
      handle->planes[1] == nullptr || handle->planes[2] == nullptr || size == nullptr)
    return kH263NoMemory;
  // The picture must cover the encoder's size; a larger one gives its top left.
  if (picture.pixels == nullptr || picture.width < handle->width || picture.height < handle->height)
    return kCodecUnsupportedPicture;
  RgbToYuvPlanes(picture, handle->width, handle->height, handle->planes[0], handle->planes[1],
                 handle->planes[2]);
  const uint8_t* const planes[3] = {handle->planes[0], handle->planes[1], handle->planes[2]};
  return handle->core->EncodePicture(planes, key, bytesPerFrame, fixedQuality, fps, output, size,
                                     nullptr, nullptr, nullptr, motion, pictureType);
}

int SetEncoderParams(H263EncoderHandle* handle, const int32_t* block) {
  if (block == nullptr || block[0] != 28) return kCodecWrongParameterBlock;
  if (handle == nullptr || handle->core == nullptr) return kCodecOk;
  H263Encoder* e = handle->core;
  H263Encoder::SetDeblockingFlag(e, block[5]);
  H263Encoder::SetZeroMotion(e, block[4]);
  H263Encoder::SetDisposableRun(e, block[1]);
  H263Encoder::SetFrameSkipping(e, block[2], block[3]);
  H263Encoder::SetKeyQuantiserMode(e, block[6]);
  return kCodecOk;
}

int GetEncoderParams(H263EncoderHandle* handle, int32_t* block) {
  if (block == nullptr || block[0] != 28) return kCodecWrongParameterBlock;
  if (handle == nullptr || handle->core == nullptr) return kCodecOk;
  H263Encoder* e = handle->core;
  int value = 0, second = 0;
  H263Encoder::GetDisposableRun(e, &value);
  block[1] = value;
  H263Encoder::GetFrameSkipping(e, &value, &second);
  block[2] = value;
  block[3] = second;
  H263Encoder::GetZeroMotion(e, &value);
  block[4] = value;
  H263Encoder::GetDeblockingFlag(e, &value);
  block[5] = value;
  H263Encoder::GetKeyQuantiserMode(e, &value);
  block[6] = value;
  return kCodecOk;
}

H263DecoderHandle* CreateDecoder(int32_t width, int32_t height) {
  auto* handle = static_cast<H263DecoderHandle*>(CodecAllocFilled(sizeof(H263DecoderHandle), 0));
  if (handle == nullptr) return nullptr;
  if (H263Decoder::Create(&handle->core, width, height) != 0) handle->core = nullptr;
  handle->tables = CreateYuvToRgbTables();
  return handle;
}

void DestroyDecoder(H263DecoderHandle* handle) {
  if (handle == nullptr) return;
  CodecFree(handle->tables);
  H263Decoder::Destroy(handle->core);
  CodecFree(handle);
}

int ReadPictureHeader(H263DecoderHandle* handle, const uint8_t* data, size_t size,
                      int* pictureType, int* width, int* height) {
  if (handle == nullptr || handle->core == nullptr) return kH263NoMemory;
  return handle->core->GetPictureInfo(data, size, pictureType, width, height);
}

int SetDecoderParams(H263DecoderHandle* handle, const int32_t* block) {
  if (block == nullptr || block[0] != 8) return kCodecWrongParameterBlock;
  if (handle != nullptr && handle->core != nullptr) handle->core->SetPostFilterMode(block[1]);
  return kCodecOk;
}

int DecodeFrame(H263DecoderHandle* handle, const uint8_t* data, size_t size,
                const RgbPicture* picture) {
  if (handle == nullptr || handle->core == nullptr) return kH263NoMemory;
  uint16_t* const* planes = nullptr;
  int lumaStride = 0, chromaStride = 0;
  const int result = handle->core->DecodeFrame(data, size, &planes, &lumaStride, &chromaStride);
  if (result != 0) return result;
  if (planes != nullptr) {
    for (int i = 0; i < 3; ++i) handle->planes[i] = planes[i];
    handle->planes[3] = nullptr;
    handle->width = handle->core->width;
    handle->height = handle->core->height;
    handle->lumaStride = lumaStride;
    handle->chromaStride = chromaStride;
    handle->bytePlanes = 0;
  }
  return picture != nullptr ? ConvertToRgb(handle, picture) : kCodecOk;
}

int ConvertToRgb(const DecodedPictureHandle* handle, const RgbPicture* picture) {
  if (!HasFrame(handle) || picture == nullptr) return kCodecOk;
  const YuvPlanesView view = handle->View();
  const YuvKernels& kernels = SelectYuvKernels();
  if (picture->kind == kRgbPicture24) {
    (handle->bytePlanes ? YuvToRgb24Bytes : YuvToRgb24)(view, *picture);
  } else if (picture->kind == kRgbPicture32) {
    if (handle->planes[3] != nullptr && handle->bytePlanes) {
      YuvaToArgb32(view, *picture);
    } else {
      (handle->bytePlanes ? kernels.picture32Bytes : kernels.picture32)(view, *picture);
    }
  } else {
    return kCodecUnsupportedOutput;
  }
  return kCodecOk;
}

void GetRowArgb(const DecodedPictureHandle* handle, int32_t x, int32_t y, int32_t count,
                uint32_t* out) {
  if (!HasFrame(handle)) {
    for (int32_t i = 0; i < count; ++i) out[i] = 0xFF000000u;
    return;
  }
  const YuvKernels& kernels = SelectYuvKernels();
  (handle->bytePlanes ? kernels.row32Bytes : kernels.row32)(handle->View(), x, y, count, out);
}

void GetPixelArgb(const DecodedPictureHandle* handle, int32_t x, int32_t y, uint32_t* out) {
  if (!HasFrame(handle)) {
    *out = 0xFF000000u;
    return;
  }
  *out = (handle->bytePlanes ? YuvPixelToArgbBytes : YuvPixelToArgb)(handle->View(), x, y);
}

void GetRow16(const DecodedPictureHandle* handle, int32_t x, int32_t y, int32_t count,
              uint16_t* out, int format) {
  if (!HasFrame(handle)) {
    for (int32_t i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  (handle->bytePlanes ? YuvRowTo16Bytes : YuvRowTo16)(handle->View(), x, y, count, out, format);
}

void GetPixel16(const DecodedPictureHandle* handle, int32_t x, int32_t y, uint16_t* out,
                int format) {
  if (!HasFrame(handle)) {
    *out = 0;
    return;
  }
  *out = (handle->bytePlanes ? YuvPixelTo16Bytes : YuvPixelTo16)(handle->View(), x, y, format);
}

}  // namespace H263Codec

}  // namespace vxm
