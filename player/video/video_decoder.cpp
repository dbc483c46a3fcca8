/*
 * Supplies what the video decoders have in common: default answers for those that override
 * nothing, the choice of decoder class by codec id, and the bitmap a frame is put into. An
 * embedded video gets its decoder through the same choice and hands it to its display object.
 * Bitmap preparation keeps a bitmap that still fits and otherwise empties and rebuilds it.
 */
#include "player/video/video_decoder.h"

#include <new>

#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/video/h263_video_decoder.h"
#include "player/video/screen_video_decoder.h"
#include "player/video/vp6_video_decoder.h"

namespace vxm {

int VideoDecoder::CodecId(int) const { return 0; }
bool VideoDecoder::DecodeMessage(DisplayObject*, const StreamMessage*, bool) { return false; }
bool VideoDecoder::DecodeData(DisplayObject*, const uint8_t*, size_t) { return false; }
bool VideoDecoder::IsKeyFrame(DisplayObject*, const uint8_t*, size_t) { return false; }
bool VideoDecoder::ConvertFrame(BitmapSurface*) { return false; }

void VideoDecoder::GetPixel32(int32_t, int32_t, uint32_t* out) { *out = 0xFF000000u; }
void VideoDecoder::GetRow32(int32_t, int32_t, int32_t count, uint32_t* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = 0xFF000000u;
}
// Black is 0 in both 16-bit layouts, so the flag for the layout makes no difference here.
void VideoDecoder::GetPixel16(int32_t, int32_t, uint16_t* out, bool) { *out = 0; }
void VideoDecoder::GetRow16(int32_t, int32_t, int32_t count, uint16_t* out, bool) {
  for (int32_t i = 0; i < count; ++i) out[i] = 0;
}

VideoDecoder* CreateVideoDecoder(int codecId) {
  switch (codecId) {
    case 2: return H263VideoDecoder::Create();
    case 3:
    case 6: return new (std::nothrow) ScreenVideoDecoder();
    case 4:
    case 5: return Vp6VideoDecoder::Create(codecId);
    default: return nullptr;
  }
}

VideoDecoder* CreateEmbeddedVideoDecoder(DisplayObject* video) {
  if (video == nullptr || video->character == nullptr) return nullptr;
  const int codec = video->character->videoCodec;
  if (codec == 6) return nullptr;  // screen video 2 is not embedded
  VideoDecoder* decoder = CreateVideoDecoder(codec);
  if (decoder == nullptr) return nullptr;
  video->SetVideoDecoder(decoder);
  // Attaching gives no result, so the extras are read back. On failure the creator's reference is
  // dropped here; on success it passes to the display object, and the caller must not release the
  // returned pointer.
  if (video->extras().videoDecoder != decoder) {
    decoder->Release();
    return nullptr;
  }
  return decoder;
}

// Nothing changes for a bitmap of the size that is decoder-backed without
// alpha or has pixels. Otherwise the render data goes and the bitmap is made
// anew: decoder-backed when direct drawing is allowed and the video is
// neither rotated, skewed, smoothed nor transparent; 32-bit with storage
// otherwise.
bool PrepareVideoBitmap(DisplayObject* video, int32_t width, int32_t height, bool allowDirect,
                        bool hasAlpha) {
  if (video == nullptr) return false;
  BitmapSurface* bitmap = video->extras().bitmapSurface;
  if (bitmap == nullptr) {
    bitmap = new (std::nothrow) BitmapSurface();
    if (bitmap == nullptr) return false;
    video->SetVideoFrame(bitmap);
    // The bitmap belongs to the video only if it shows up in the extras; otherwise it is still
    // ours to delete.
    if (video->extras().bitmapSurface != bitmap) {
      delete bitmap;
      return false;
    }
  }
  if (bitmap->width == width && bitmap->height == height &&
      ((bitmap->depthCode == kBitmapDepthSource && !bitmap->hasAlpha && !hasAlpha) || bitmap->HasPixels()))
    return true;
  video->FreeRenderData();
  bitmap->Free();
  // Clear would lose this flag, so it is carried across by hand, here and after a failed Init.
  const uint8_t noPicture = bitmap->cleared;
  bitmap->Clear();
  bitmap->cleared = noPicture;
  // Sides of 1 to 2880 pass. The old pixels are already gone, so a refused size leaves an empty
  // bitmap, not the previous picture.
  if (width <= 0 || height <= 0 || width > kVideoMaxSide || height > kVideoMaxSide) return false;
  const SMatrix& m = video->matrix;
  const bool smoothing = video->character != nullptr && (video->character->videoFlags & 1) != 0;
  // B and C are the rotation and skew terms of the matrix, so a video that is only scaled or moved
  // can still be drawn directly.
  const bool direct = allowDirect && m.GetB() == 0 && m.GetC() == 0 && !smoothing && !hasAlpha;
  if (direct) {
    bitmap->Init(kBitmapDepthSource, width, height, nullptr, false);
  } else if (!bitmap->Init(kBitmapDepth32, width, height, nullptr, false)) {
    bitmap->Free();
    bitmap->Clear();
    bitmap->cleared = noPicture;
    return false;
  }
  bitmap->hasAlpha = hasAlpha ? 1 : 0;
  return true;
}

}  // namespace vxm
