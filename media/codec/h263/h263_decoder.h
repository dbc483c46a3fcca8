// Decoder of the H.263-style video of codec id 2 into planar YUV 4:2:0 with
// 16-bit samples and 32-sample borders. One decoder serves one picture size.
//
// A filtered intra or inter picture is handed out in the frame that the next
// picture is decoded into: convert or copy it before decoding again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct BitBuffer;
struct H263DecoderKernels;

enum H263DecodeResult : int {
  kH263Ok = 0,
  kH263NoMemory = 1,
  kH263Truncated = 4,
  kH263Malformed = 12,
  kH263SizeMismatch = 30,
  kH263BadMacroblockType = 44,
};

// Largest picture side accepted from a bitstream or at creation.
constexpr int kH263MaxSide = 2880;
constexpr int kH263Border = 32;

struct H263Frame {
  uint16_t* planes[3];  // Y, U, V at their first visible sample
};

struct H263PictureHeader {
  int32_t temporalReference;
  int32_t width, height;
  int32_t alignedWidth, alignedHeight;
  int32_t pictureType;  // 0 intra, 1 inter, 2 disposable inter
  int32_t deblockingFlag;
  int32_t quantiser;
  int32_t version;
};

// Reads the header fields after the start code and version. 0, or 12 for size
// code 7, a width or height of 0 or above kH263MaxSide, or picture type 3.
int ParsePictureHeader(BitBuffer* reader, H263PictureHeader* header);

// Replicates the edge samples of a plane into its 32-sample border.
void ExtendPlaneBorders(uint16_t* plane, int width, int height, ptrdiff_t stride);

struct H263Decoder {
  int32_t alignedWidth, alignedHeight;
  int32_t macroblockCount;
  BitBuffer* reader;
  int32_t width, height;
  int16_t* macroblockTypes;
  int32_t* macroblockQuantisers;
  int32_t* motionVectors;  // 8 per macroblock: four (x, y) pairs
  int32_t current;
  H263Frame frames[2];
  int32_t lumaStride, chromaStride;
  int32_t postFilterMode;
  const H263DecoderKernels* kernels;  // the process's level when created

  // 0, or 1 when memory runs out or the size is 0 or above kH263MaxSide.
  static int Create(H263Decoder** out, int width, int height);
  static void Destroy(H263Decoder* decoder);

  // 0: filter when the picture asks; 2: every picture; other: never.
  int SetPostFilterMode(int mode);
  // Type, width and height of a picture (each out may be null): 0 or 12.
  int GetPictureInfo(const uint8_t* data, size_t length, int* pictureType, int* width, int* height);
  // Decodes one picture; on success `planes` points at the Y, U, V pointers of
  // the frame handed out, valid until the next DecodeFrame or Destroy.
  int DecodeFrame(const uint8_t* data, size_t length, uint16_t* const** planes, int* lumaStride,
                  int* chromaStride);

  // Macroblock layers (h263_macroblock_decoder.cpp).
  int DecodeIntraPicture(const H263PictureHeader& header, H263Frame& currentFrame);
  int DecodeInterPicture(const H263PictureHeader& header, H263Frame& currentFrame,
                         const H263Frame& reference);

 private:
  int AllocateFrames();
  void ExtendReference(const H263Frame& reference);
};

}  // namespace vxm
