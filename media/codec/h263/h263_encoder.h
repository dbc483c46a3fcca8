// Encoder of camera pictures into H.263-style key, inter and disposable
// pictures of codec id 2, with its own reconstruction as the next reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/codec/h263/encoder_frame.h"

namespace vxm {

struct BitBuffer;
struct RateControl;

struct H263Encoder {
  int32_t picturesEncoded;
  H263PictureInfo* info;
  RateControl* rate;
  BitBuffer* writer;
  EncoderFrameLayout* layout;
  int32_t current;
  EncoderFrame frames[2];
  int32_t* refreshCounters;
  MotionRecord* motion;
  int16_t* modes;
  int32_t zeroMotion;
  int32_t disposableRun;
  int32_t disposableCount;
  int32_t skipEnabled;
  int32_t minQuality;
  int32_t separateKeyQuantiser;
  int32_t tablesAcquired;

  // 0, or 1 when an allocation fails or the size is 0 or above 2880.
  static int Create(H263Encoder** out, int width, int height);
  static void Destroy(H263Encoder* encoder);

  // planes: Y (stride W16), U and V (stride W16 / 2). `size` is the output
  // capacity in, the picture's byte count out. `similarity` may be null.
  int EncodePicture(const uint8_t* const planes[3], int isKey, int bytesPerPicture, int quality,
                    float frameRate, uint8_t* output, uint32_t* size, uint8_t* reconstructed[3],
                    int* lumaStride, int* chromaStride, int32_t* similarity, int* pictureType);

  static int SetDeblockingFlag(H263Encoder* e, int value);
  static int GetDeblockingFlag(H263Encoder* e, int* value);
  static int SetZeroMotion(H263Encoder* e, int value);
  static int GetZeroMotion(H263Encoder* e, int* value);
  static int SetDisposableRun(H263Encoder* e, int value);
  static int GetDisposableRun(H263Encoder* e, int* value);
  static int SetFrameSkipping(H263Encoder* e, int enable, int minQuality);
  static int GetFrameSkipping(H263Encoder* e, int* enable, int* minQuality);
  static int SetKeyQuantiserMode(H263Encoder* e, int value);
  static int GetKeyQuantiserMode(H263Encoder* e, int* value);

 private:
  int EncodeIntraPicture(const uint8_t* const planes[3]);
  int EncodeInterPicture(const uint8_t* const planes[3], float frameRate, int32_t* similarity);
};

}  // namespace vxm
