// Video objects of embedded video streams: set-up on placement, the frames
// decoded up to the object's ratio when its render data is built, the fill
// of the video bitmap, and the release of decoder and bitmap.
#include <new>

#include "core/base/matrix.h"
#include "player/video/video_decoder.h"
#include "player/video/video_source.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/rect_outline.h"
#include "player/display/shape_render_build.h"
#include "player/display/render_state.h"
#include "player/movie/character.h"
#include "player/movie/shape_parser.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/bitmap_surface.h"
#include "render/raster/raster_context.h"

namespace vxm {

namespace {

// Stands for "nothing decoded yet" in an object's videoFrameNumber and for "no frame set" in a
// character's lastVideoFrame.
constexpr uint16_t kNoVideoFrame = 65535;

bool HasFrame(const Character* c, int frame) {
  return frame >= 0 && frame < c->videoFrames && c->frameData[frame] != nullptr && c->frameLengths[frame] > 0;
}

// The first frame to decode on the way to `wanted`: a key frame found
// walking back, or, when the walk reaches the frame after the last decoded
// one first, the next frame with data after it. -1 when there is none.
int StartFrame(VideoDecoder* decoder, DisplayObject* video, const Character* c, int wanted, int last) {
  // With wanted 7 and last 4, frames 7 and 6 are tried as key frames; at 5 the walk stops, since
  // the decoder already holds the picture of 4 and can continue from there. With wanted 3 and last
  // 7 that shortcut is off, and decoding restarts from a key frame at or before 3.
  for (int f = wanted; f >= 0; --f) {
    if (last != kNoVideoFrame && wanted > last && f == last + 1) {
      for (int next = last + 1; next <= wanted; ++next)
        if (HasFrame(c, next)) return next;
      return -1;
    }
    if (HasFrame(c, f) && decoder->IsKeyFrame(video, c->frameData[f], size_t(c->frameLengths[f]))) return f;
  }
  return -1;
}

}  // namespace

void DisplayObject::SetUpVideo() {
  // The default of 0 would pass for a decoded frame 0, and BuildVideo would then skip that frame.
  SetVideoFrameNumber(kNoVideoFrame);
  if (extras().bitmapSurface == nullptr) {
    auto* surface = new (std::nothrow) BitmapSurface();
    if (surface != nullptr) {
      surface->cleared = 1;  // no picture yet
      SetVideoFrame(surface);
      // The setter drops its write when no private record can be made; the surface then has no
      // owner and is deleted here.
      if (extras().bitmapSurface != surface) delete surface;
    }
  }
  if (extras().videoDecoder == nullptr) CreateEmbeddedVideoDecoder(this);
}

void DisplayObject::ReleaseVideo() {
  if (!HasPrivateExtras()) return;
  if (auto* source = static_cast<VideoSource*>(extras().videoSource)) source->DetachVideo(this);
  if (auto* decoder = static_cast<VideoDecoder*>(extras().videoDecoder)) {
    // Cleared before the release so that the object does not keep a pointer to a decoder it has
    // given up.
    SetVideoDecoder(nullptr);
    decoder->Release();
  }
  if (BitmapSurface* surface = extras().bitmapSurface) {
    SetVideoFrame(nullptr);
    surface->Free();
    delete surface;
  }
}

void DisplayObject::BuildVideo(const RenderState& state) {
  Character* c = character;
  BitmapSurface* surface = extras().bitmapSurface;
  if (renderRecords != nullptr || surface == nullptr || c == nullptr) return;
  auto* decoder = static_cast<VideoDecoder*>(extras().videoDecoder);
  if (decoder != nullptr && c->videoCodec >= 2 && c->videoCodec <= 5 && c->videoFrames > 0) {
    // The modulo wraps the ratio: 12 in a stream of 10 frames asks for frame 2. If 2 has no data
    // the loop steps back to 1, then 0, and ends at -1 when none of them has any.
    int wanted = (c->lastVideoFrame != kNoVideoFrame ? c->lastVideoFrame : extras().ratio) % c->videoFrames;
    while (wanted >= 0 && !HasFrame(c, wanted)) --wanted;
    const int last = extras().videoFrameNumber;
    if (wanted >= 0 && wanted != last) {
      const int start = StartFrame(decoder, this, c, wanted, last);
      if (start >= 0) {
        // Frames in between are decoded too, not just the wanted one, because an inter frame
        // builds on the picture before it.
        for (int f = start; f <= wanted; ++f)
          if (HasFrame(c, f)) decoder->DecodeData(this, c->frameData[f], size_t(c->frameLengths[f]));
        SetVideoFrameNumber(uint16_t(wanted));
        surface = extras().bitmapSurface;
        if (surface != nullptr) surface->cleared = 0;
      }
    }
  }
  // A surface still marked cleared has no picture, so the object gets no fill at all until a first
  // frame is decoded.
  if (surface == nullptr || surface->cleared || surface->width <= 0 || surface->height <= 0) return;
  // A surface of source depth takes its pixels from its source; the others must have their own.
  if (surface->depthCode == kBitmapDepthSource ? surface->source == nullptr : !surface->HasPixels()) return;

  RasterContext* raster = GetRasterContext();
  const bool mask = extras().clipDepth != 0;
  FillRecord* fill = NewObjectFill(raster, &renderRecords, mask);
  if (fill == nullptr) return;
  // A mask contributes only its outline, so it gets no bitmap record, colour transform or
  // transparency.
  if (!mask) {
    BitmapFillRecord* record = AllocBitmapFillRecord(fill);
    if (record == nullptr) return;
    record->modeFlags = BitmapFillRecord::kClamped | ((c->videoFlags & 1) ? 0 : BitmapFillRecord::kNoSmoothing);
    record->bitmap = surface;
    record->transform = state.colorTransform;
    SMatrix toBounds;
    // Stretches the picture over the character's bounds: 160 pixels across bounds 3200 units wide
    // give a scale of 20.
    SMatrix::MapRectToRect(SRect{0, surface->width, 0, surface->height}, c->bounds, &toBounds, false);
    BitmapFillInverse(state.matrix, toBounds, raster != nullptr ? raster->factor : 1, &record->matrix, true);
    // A multiplier of 256 leaves alpha unchanged, so 128 makes even an opaque picture transparent.
    fill->transparent = surface->hasAlpha || state.colorTransform.alphaMul < 256 || state.colorTransform.alphaAdd < 0;
  }
  if (raster != nullptr && raster->surface != nullptr) fill->Prepare();
  BuildRectOutline(c->bounds, state.matrix, fill, &displayList->edgeOwner, &edgeList, nullptr);
}

}  // namespace vxm
