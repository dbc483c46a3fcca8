// Handle-based entry points of the VP6 decoder (codec ids 4 and 5): the
// handle carries the decoded picture in the layout the shared RGB
// conversion reads, so one conversion serves both video codecs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/video/h263_codec.h"

namespace vxm {

class Vp6Decoder;

enum Vp6CodecResult : int {
  kVp6HeaderRejected = 5,
  kVp6ConversionFailed = 6,
  kVp6DecodeFailed = 7,
};

struct Vp6CodecHandle : DecodedPictureHandle {
  Vp6Decoder* decoder = nullptr;  // null after a failed initialisation
  int32_t postProcessingSetting = 0;
  int32_t alphaHeight = 0;  // rows of the attached alpha plane
};

namespace Vp6Codec {

// Null without memory; a handle whose decoder could not be made fails every decode.
Vp6CodecHandle* Create();
void Destroy(Vp6CodecHandle* handle);
// Replaces the handle's decoder with one for width x height: true on success.
bool InitDecoder(Vp6CodecHandle* handle, int width, int height);
// For a codec-id-5 frame, after the alpha stream was decoded: the alpha
// decoder becomes luma-only and the luma plane of its picture the colour
// handle's alpha.
int AttachAlpha(Vp6CodecHandle* colour, Vp6CodecHandle* alpha);
// 1..5 fixed levels 0..4; other values the automatic level. Repeating the
// stored setting changes nothing.
int SetPostProcessing(Vp6CodecHandle* handle, int setting);
// The coded size of the frame's header; 5 when the header is rejected.
int GetFrameSize(Vp6CodecHandle* handle, const uint8_t* data, size_t length, int* width,
                 int* height);
// Decodes, post-processes and, with a picture, converts to RGB. 7 when the
// frame is refused or the display size exceeds the picture, 6 when the
// conversion fails.
int DecodeFrame(Vp6CodecHandle* handle, const uint8_t* data, size_t length,
                const RgbPicture* picture, int width, int height);

}  // namespace Vp6Codec

}  // namespace vxm
