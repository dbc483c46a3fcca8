/*
 * Parses picture headers and manages the two frames that pictures are decoded into, leaving the
 * macroblock layers to DecodeIntraPicture and DecodeInterPicture. A frame pair alternates through
 * `current`: one frame receives the picture while the other holds the reference. Planes carry
 * borders on all sides, refreshed on the reference just before an inter picture reads it. Create
 * builds the whole object or nothing, and Destroy also serves to undo a partly built one.
 */
#include "media/codec/h263/h263_decoder.h"

#include <algorithm>
#include <cstring>

#include "media/codec/bit_buffer.h"
#include "media/codec/codec_memory.h"
#include "media/codec/h263/h263_decoder_kernels.h"
#include "media/codec/h263/post_filter.h"
#include "media/codec/h263/quant_tables.h"
#include "media/codec/h263/vlc_table.h"

namespace vxm {

namespace {

// Indexed by size code. The first two rows are fillers, since codes 0 and 1 carry the size in the
// stream.
constexpr int kFixedSizes[7][2] = {{0, 0},    {0, 0},     {352, 288}, {176, 144},
                                   {128, 96}, {320, 240}, {160, 120}};

// Rounds up to whole macroblocks: 130 becomes 144, and 176 stays as it is.
int AlignTo16(int v) { return (v + 15) & ~15; }

uint16_t* AllocPlane(size_t samples) {
  auto* buffer = static_cast<uint16_t*>(CodecAlignedAlloc(samples * sizeof(uint16_t), 32));
  if (buffer)
    for (size_t i = 0; i < samples; ++i) buffer[i] = 127;
  return buffer;
}

// The buffer start of a plane whose first visible sample is `plane`.
uint16_t* BufferOf(uint16_t* plane, ptrdiff_t stride) {
  return plane ? plane - kH263Border * stride - kH263Border : nullptr;
}

// Start code (17 bits, value 1) and version (0 or 1): 0 or 12.
int ReadStartAndVersion(BitBuffer* reader, int* version) {
  if (reader->BitsLeft() < 17) return kH263Malformed;
  if (reader->GetBits(17) != 1) return kH263Malformed;
  uint32_t v = reader->GetBits(5);
  // The error test covers a stream that ends inside the version bits, where the value read means
  // nothing.
  if (reader->error || v > 1) return kH263Malformed;
  *version = static_cast<int>(v);
  return 0;
}

}  // namespace

// Reader errors are not examined here, so a 0 does not prove that the header was complete.
// GetPictureInfo checks the reader right after this call, and DecodeFrame collects the error after
// the macroblocks.
int ParsePictureHeader(BitBuffer* reader, H263PictureHeader* header) {
  header->temporalReference = static_cast<int32_t>(reader->GetBits(8));
  uint32_t sizeCode = reader->GetBits(3);
  int width, height;
  if (sizeCode == 0) {
    width = static_cast<int>(reader->GetBits(8));
    height = static_cast<int>(reader->GetBits(8));
  } else if (sizeCode == 1) {
    width = static_cast<int>(reader->GetBits(16));
    height = static_cast<int>(reader->GetBits(16));
  } else if (sizeCode == 7) {
    // The size table has rows for codes 0 to 6 only, so 7 has to be turned away before the lookup.
    return kH263Malformed;
  } else {
    width = kFixedSizes[sizeCode][0];
    height = kFixedSizes[sizeCode][1];
  }
  if (width <= 0 || height <= 0 || width > kH263MaxSide || height > kH263MaxSide)
    return kH263Malformed;
  header->width = width;
  header->height = height;
  header->alignedWidth = AlignTo16(width);
  header->alignedHeight = AlignTo16(height);
  header->pictureType = static_cast<int32_t>(reader->GetBits(2));
  // DecodeFrame treats each nonzero type as inter, so type 3 must be stopped here.
  if (header->pictureType == 3) return kH263Malformed;
  header->deblockingFlag = reader->GetBits(1) == 1;
  header->quantiser = static_cast<int32_t>(reader->GetBits(5));
  while (reader->GetBits(1) == 1) reader->GetBits(8);
  return 0;
}

void ExtendPlaneBorders(uint16_t* plane, int width, int height, ptrdiff_t stride) {
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint16_t);
  for (int r = 1; r <= kH263Border; ++r) {
    std::memcpy(plane - r * stride, plane, rowBytes);
    std::memcpy(plane + (height - 1 + r) * stride, plane + (height - 1) * stride, rowBytes);
  }
  // Starting in the border rows copied above fills the corners as well. Samples are 16 bits wide,
  // hence std::fill instead of a byte fill.
  for (int r = -kH263Border; r < height + kH263Border; ++r) {
    uint16_t* row = plane + r * stride;
    std::fill(row - kH263Border, row, row[0]);
    std::fill(row + width, row + width + kH263Border, row[width - 1]);
  }
}

int H263Decoder::Create(H263Decoder** out, int width, int height) {
  if (width <= 0 || height <= 0 || width > kH263MaxSide || height > kH263MaxSide) return 1;
  // The tables are acquired before the decoder exists, so a failed allocation releases them by
  // hand. Later failures go through Destroy, which releases them itself; doing both would release
  // twice.
  if (!AcquireDecoderVlcTables()) return 1;
  // Zero filling gives Destroy null pointers for whatever was not reached, and leaves the post
  // filter in mode 0, where the picture's flag decides.
  auto* decoder = static_cast<H263Decoder*>(CodecAllocFilled(sizeof(H263Decoder), 0));
  if (!decoder) {
    ReleaseDecoderVlcTables();
    return 1;
  }
  decoder->reader = BitBuffer::Create();
  decoder->width = width;
  decoder->height = height;
  decoder->current = 0;
  decoder->kernels = &H263SelectedKernels();
  if (!decoder->reader || decoder->AllocateFrames() != 0) {
    Destroy(decoder);
    return 1;
  }
  BuildDequantTable();
  *out = decoder;
  return 0;
}

int H263Decoder::AllocateFrames() {
  alignedWidth = AlignTo16(width);
  alignedHeight = AlignTo16(height);
  macroblockCount = (alignedWidth / 16) * (alignedHeight / 16);
  // Strides are set before any plane is allocated, because Destroy needs them to get from a plane
  // pointer back to its buffer. A 176x144 picture has 99 macroblocks, a luma stride of 176 + 64 =
  // 240 and a chroma stride of 88 + 64 = 152.
  lumaStride = alignedWidth + 2 * kH263Border;
  chromaStride = alignedWidth / 2 + 2 * kH263Border;
  const size_t lumaSamples = size_t(lumaStride) * size_t(alignedHeight + 2 * kH263Border);
  const size_t chromaSamples = size_t(chromaStride) * size_t(alignedHeight / 2 + 2 * kH263Border);
  // Plane pointers skip the top border rows and the left border, so negative offsets down to -32
  // stay in the buffer. With a stride of 240 the luma origin is 32 * 240 + 32 = 7712.
  const ptrdiff_t lumaOrigin = kH263Border * ptrdiff_t(lumaStride) + kH263Border;
  const ptrdiff_t chromaOrigin = kH263Border * ptrdiff_t(chromaStride) + kH263Border;
  for (H263Frame& frame : frames) {
    for (int p = 0; p < 3; ++p) {
      uint16_t* buffer = AllocPlane(p == 0 ? lumaSamples : chromaSamples);
      // What has been allocated so far stays in the members, and Create frees it through Destroy.
      if (!buffer) return 1;
      frame.planes[p] = buffer + (p == 0 ? lumaOrigin : chromaOrigin);
    }
  }
  const size_t count = static_cast<size_t>(macroblockCount);
  macroblockTypes = static_cast<int16_t*>(CodecAlloc(count * sizeof(int16_t)));
  macroblockQuantisers = static_cast<int32_t*>(CodecAllocFilled(count * sizeof(int32_t), 0));
  motionVectors = static_cast<int32_t*>(CodecAlloc(count * 8 * sizeof(int32_t)));
  if (!macroblockTypes || !macroblockQuantisers || !motionVectors) return 1;
  std::memset(macroblockTypes, 0, count * sizeof(int16_t));
  std::memset(motionVectors, 0, count * 8 * sizeof(int32_t));
  return 0;
}

void H263Decoder::Destroy(H263Decoder* decoder) {
  if (!decoder) return;
  ReleaseDecoderVlcTables();
  BitBuffer::Destroy(decoder->reader);
  // The planes point inside their buffers, so BufferOf steps back to the allocated address. The
  // strides it needs live in the decoder, which is therefore freed last.
  for (H263Frame& frame : decoder->frames)
    for (int p = 0; p < 3; ++p)
      CodecAlignedFree(
          BufferOf(frame.planes[p], p == 0 ? decoder->lumaStride : decoder->chromaStride));
  CodecFree(decoder->macroblockTypes);
  CodecFree(decoder->macroblockQuantisers);
  CodecFree(decoder->motionVectors);
  CodecFree(decoder);
}

int H263Decoder::SetPostFilterMode(int mode) {
  postFilterMode = mode;
  return 0;
}

// Reads with the decoder's own reader but touches neither the frames nor `current`, so it can be
// called between pictures. The size is reported without being compared to the decoder's, and the
// outputs are written only on success.
int H263Decoder::GetPictureInfo(const uint8_t* data, size_t length, int* pictureType, int* outWidth,
                                int* outHeight) {
  reader->AttachForReading(data, length);
  int version = 0;
  H263PictureHeader header{};
  int result = ReadStartAndVersion(reader, &version);
  if (result == 0) result = ParsePictureHeader(reader, &header);
  if (result == 0 && reader->error) result = kH263Malformed;
  reader->TakeError();
  if (result != 0) return result;
  if (pictureType) *pictureType = header.pictureType;
  if (outWidth) *outWidth = header.width;
  if (outHeight) *outHeight = header.height;
  return 0;
}

void H263Decoder::ExtendReference(const H263Frame& reference) {
  // The aligned size is used because decoding fills whole macroblocks; the border starts after the
  // padding, not at the visible edge.
  ExtendPlaneBorders(reference.planes[0], alignedWidth, alignedHeight, lumaStride);
  ExtendPlaneBorders(reference.planes[1], alignedWidth / 2, alignedHeight / 2, chromaStride);
  ExtendPlaneBorders(reference.planes[2], alignedWidth / 2, alignedHeight / 2, chromaStride);
}

int H263Decoder::DecodeFrame(const uint8_t* data, size_t length, uint16_t* const** planes,
                             int* outLumaStride, int* outChromaStride) {
  reader->AttachForReading(data, length);
  reader->TakeError();
  H263PictureHeader header{};
  int result = ReadStartAndVersion(reader, &header.version);
  if (result == 0) result = ParsePictureHeader(reader, &header);
  if (result != 0) {
    reader->TakeError();
    return result;
  }
  // The size must match exactly, even where both would round up to the same aligned size.
  if (header.width != width || header.height != height) {
    reader->TakeError();
    return kH263SizeMismatch;
  }
  H263Frame& target = frames[current];
  H263Frame& other = frames[1 - current];
  if (header.pictureType == 0) {
    result = DecodeIntraPicture(header, target);
  } else {
    // An intra picture needs no reference, so this work is left until an inter picture comes.
    // Repeating it for the same reference gives the same border.
    ExtendReference(other);
    std::memset(motionVectors, 0, size_t(macroblockCount) * 8 * sizeof(int32_t));
    result = DecodeInterPicture(header, target, other);
  }
  int readError = reader->TakeError();
  // Both returns come before `current` changes, so after a failure the reference stays in place
  // and the next picture is decoded over the failed one. The decoding result takes precedence over
  // the reader's error.
  if (result != 0) return result;
  if (readError != 0) return readError;

  bool filter = postFilterMode == 2 || (postFilterMode == 0 && header.deblockingFlag);
  H263Frame* handed = &target;
  if (filter) {
    // The next picture must predict from the unfiltered `target`, so the filtered copy goes into
    // the old reference, which is no longer needed. A disposable picture is filtered in place,
    // because `other` remains the reference and must not change.
    H263Frame* destination = header.pictureType == 2 ? &target : &other;
    PostFilterFrame(target, *destination, lumaStride, chromaStride, alignedWidth, alignedHeight,
                    macroblockQuantisers, macroblockCount, kernels);
    handed = destination;
  }
  if (planes) *planes = handed->planes;
  if (outLumaStride) *outLumaStride = lumaStride;
  if (outChromaStride) *outChromaStride = chromaStride;
  // With `current` 0, an intra picture lands in frames[0] and becomes the reference, and the next
  // one is decoded into frames[1]. After a disposable picture the index stays, so that picture is
  // the one overwritten.
  if (header.pictureType != 2) current = 1 - current;
  return 0;
}

}  // namespace vxm
