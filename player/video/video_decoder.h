// The decoders of the video that Video display objects show: one interface
// over the H.263-style, screen video and VP6 codecs, with the bitmap set-up
// they share. A decoder either converts
// each frame into the video's 32-bit bitmap or, for an unrotated and
// unsmoothed video, backs a depth-6 bitmap whose rows the rasterizer pulls
// through it. Decoders are counted: the creator holds one reference and a
// decoder-backed bitmap another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/pixels/bitmap_surface.h"

namespace vxm {

class DisplayObject;
struct StreamMessage;

class VideoDecoder : public BitmapPixelSource {
 public:
  // The codec id served for variant 0 and 1, else -1.
  virtual int CodecId(int variant) const;
  // A streamed message: payload byte 0 is frame type << 4 | codec id.
  virtual bool DecodeMessage(DisplayObject* video, const StreamMessage* message, bool allowDirect);
  // An embedded frame: the codec data alone, at the character's size.
  virtual bool DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length);
  virtual bool IsKeyFrame(DisplayObject* video, const uint8_t* bytes, size_t length);
  // Converts the current frame into a 32-bit bitmap with pixels.
  virtual bool ConvertFrame(BitmapSurface* bitmap);

  // Pixel access for the rasterizer: opaque black here.
  void GetPixel32(int32_t x, int32_t y, uint32_t* out) override;
  void GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) override;
  void GetPixel16(int32_t x, int32_t y, uint16_t* out, bool rgb565) override;
  void GetRow16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565) override;

  int32_t decodedFrames = 0;
};

// Streams: 2 H.263-style, 3 and 6 screen video, 4 and 5 VP6 (5 with an
// alpha stream); null for any other id or without memory.
VideoDecoder* CreateVideoDecoder(int codecId);
// Embedded video: the decoder for the character's codec id (2 to 5),
// attached to the display object, which owns it from then on; nothing for
// other ids.
VideoDecoder* CreateEmbeddedVideoDecoder(DisplayObject* video);

// Makes the video's bitmap ready for a frame of width x height (see the
// rules in video_decoder.cpp); false when no bitmap of that size can be had.
bool PrepareVideoBitmap(DisplayObject* video, int32_t width, int32_t height, bool allowDirect,
                        bool hasAlpha);

// Largest picture side a decoder accepts.
constexpr int32_t kVideoMaxSide = 2880;

}  // namespace vxm
