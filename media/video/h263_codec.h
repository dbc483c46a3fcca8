// Handle-based entry points of the H.263-style codec (codec id 2): they own
// the YUV planes and conversion tables around the codec cores, convert
// between RGB pictures and the planes, and give the scaled video rasterizer
// rows and pixels of the last decoded picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/video/rgb_picture.h"
#include "media/video/yuv_to_rgb.h"

namespace vxm {

struct H263Decoder;
struct H263Encoder;

enum H263CodecResult : int {
  kCodecOk = 0,
  kCodecUnsupportedPicture = 6,
  kCodecWrongParameterBlock = 16,
  kCodecUnsupportedOutput = 50,
};

struct H263EncoderHandle {
  H263Encoder* core;
  uint32_t* tables;
  int32_t width, height;
  uint8_t* planes[3];  // Y align16(width) x align16(height); U and V a quarter each
};

// The decoded-picture part that the VP6-style handle shares.
struct DecodedPictureHandle {
  uint32_t* tables;
  int32_t width, height;
  const void* planes[4];  // Y, U, V, alpha; all null until a frame is decoded
  int32_t lumaStride, chromaStride, alphaStride;
  uint32_t bytePlanes;  // 0: 16-bit samples, 1: bytes

  YuvPlanesView View() const;
};

struct H263DecoderHandle : DecodedPictureHandle {
  H263Decoder* core;
};

namespace H263Codec {

H263EncoderHandle* CreateEncoder(int32_t width, int32_t height);
void DestroyEncoder(H263EncoderHandle* handle);
// `size` is the output's capacity in and the picture's byte count out;
// motion 0..100 (100: unchanged), picture type 0 intra, 1 inter, 2 disposable.
// 6 for a picture kind other than 24 and 32 bits or one smaller than the
// encoder's size (its top left is taken when larger).
int EncodeFrame(H263EncoderHandle* handle, const RgbPicture& picture, int key, int bytesPerFrame,
                int fixedQuality, float fps, uint8_t* output, uint32_t* size, int32_t* motion,
                int* pictureType);
// Seven words: 28, disposable run, frame skipping, minimum quality, zero
// motion, deblocking flag, separate key quantiser.
int SetEncoderParams(H263EncoderHandle* handle, const int32_t* block);
int GetEncoderParams(H263EncoderHandle* handle, int32_t* block);

// Null when the handle cannot be had; a handle whose core could not be made
// fails every decode.
H263DecoderHandle* CreateDecoder(int32_t width, int32_t height);
void DestroyDecoder(H263DecoderHandle* handle);
int ReadPictureHeader(H263DecoderHandle* handle, const uint8_t* data, size_t size,
                      int* pictureType, int* width, int* height);
// Two words: 8, post-processing setting.
int SetDecoderParams(H263DecoderHandle* handle, const int32_t* block);
// Decodes a picture, then converts it into `picture` when one is given.
int DecodeFrame(H263DecoderHandle* handle, const uint8_t* data, size_t size,
                const RgbPicture* picture);
int ConvertToRgb(const DecodedPictureHandle* handle, const RgbPicture* picture);

// The scaled video rasterizer's access (x, y in 16.16): opaque black, or 0
// for the 16-bit forms, until a picture has been decoded.
void GetRowArgb(const DecodedPictureHandle* handle, int32_t x, int32_t y, int32_t count,
                uint32_t* out);
void GetPixelArgb(const DecodedPictureHandle* handle, int32_t x, int32_t y, uint32_t* out);
void GetRow16(const DecodedPictureHandle* handle, int32_t x, int32_t y, int32_t count,
              uint16_t* out, int format);
void GetPixel16(const DecodedPictureHandle* handle, int32_t x, int32_t y, uint16_t* out,
                int format);

}  // namespace H263Codec

}  // namespace vxm
