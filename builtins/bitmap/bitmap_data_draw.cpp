/*
 * Draws bitmaps and display objects into a script bitmap, and builds script bitmaps from bitmaps
 * the movie exports. Drawing resolves the source first, then scales the matrix to the stage's
 * raster factor, reads colour transform, blend mode and clip, and hands over to the bitmap or the
 * display object routine. Loading follows the export to a bitmap character, decodes it if needed
 * and draws it at natural size through the same scaled matrix. Both paths take the factor from
 * StageFactor, so that matrix and raster agree.
 */
#include "builtins/bitmap/bitmap_data_draw.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "render/raster/blend_modes.h"

#include "builtins/bitmap/bitmap_data_value.h"
#include "builtins/clip/color_transform_value.h"
#include "builtins/clip/movie_clip_natives.h"
#include "core/base/matrix.h"
#include "core/script/conversions.h"
#include "core/script/object_ref.h"
#include "core/script/script_object.h"
#include "player/display/attached_bitmap.h"
#include "player/display/bitmap_object_drawing.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/interpreter/native_call.h"
#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/script_clips/geometry_readers.h"
#include "player/timeline/timeline_thread.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/pixels/bitmap_surface.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// Falls back to 1 when there is no display list, no raster, or a factor the raster context does
// not support, so callers can multiply by the result without checking it.
int StageFactor(Player& player) {
  if (!player.hasDisplayList() || player.displayList().raster == nullptr) return 1;
  const int f = player.displayList().raster->factor;
  return RasterContext::IsSupportedFactor(f) ? f : 1;
}

uint32_t StageBitmapFlags(Player& player) {
  if (!player.hasDisplayList() || player.displayList().raster == nullptr) return 0;
  return player.displayList().raster->bitmapFlags;
}

// The display object a value names: a clip reference, a target path or an
// object standing for a clip. Whether the caller may read it is the draw's
// own check, which answers -5.
DisplayObject* DisplayObjectFromValue(NativeCall* call, ScriptValue value) {
  value = value.LookThrough();
  // A clip reference is resolved here directly rather than through ClipFromValue, so that a clip
  // the caller may not read still reaches the draw and gets its -5 instead of a -2.
  if (ObjectRef* ref = value.ClipRef()) {
    ScriptObject* object = ref->Resolve(*call->player, true);
    auto* clip = object != nullptr ? static_cast<TimelineThread*>(object->GetDisplayObject()) : nullptr;
    return clip != nullptr ? clip->displayObject : nullptr;
  }
  if (TimelineThread* clip = ClipFromValue(call, value)) return clip->displayObject;
  if (value.IsObject()) {
    auto* clip = static_cast<TimelineThread*>(value.GetDisplayObject(*call->player));
    if (clip != nullptr) return clip->displayObject;
  }
  return nullptr;
}

// A blend mode by number or by name; normal for anything else.
uint8_t BlendModeOfValue(NativeCall* call, ScriptValue value) {
  if (value.IsNumber()) {
    const int32_t mode = ValueToInt32(*call->player, value);
    // The range check comes before the narrowing to uint8_t; without it 257 would wrap to 1 and
    // pass as a valid mode.
    return mode >= 0 && mode < kBlendModeCount ? uint8_t(mode) : uint8_t(kBlendNormal);
  }
  if (!value.IsStringOrName()) return kBlendNormal;
  char* text = ValueToCString(*call->player, value);
  uint8_t mode = kBlendNormal;
  // The index in kBlendModeNames is the mode number, and the comparison is case-sensitive. Null
  // text skips the loop and leaves the normal mode.
  for (int i = 0; text != nullptr && i < kBlendModeCount; ++i)
    if (std::strcmp(text, kBlendModeNames[i]) == 0) mode = uint8_t(i);
  MemFree(text);
  return mode;
}

}  // namespace

int DrawIntoBitmap(NativeCall* call, BitmapData* bitmap) {
  Player& player = *call->player;
  const ScriptValue sourceValue = call->argv[0].LookThrough();
  BitmapData* sourceBitmap = BitmapDataFromValue(call, sourceValue);
  DisplayObject* object = nullptr;
  // A source that is a bitmap is settled first; the display object lookup runs only when the value
  // yields no bitmap. An attached-bitmap clip is therefore drawn as its bitmap.
  if (sourceBitmap != nullptr) {
    if (!sourceBitmap->IsValid()) return -3;
  } else {
    object = DisplayObjectFromValue(call, sourceValue);
    if (object == nullptr) return -2;
  }
  const int f = StageFactor(player);
  SMatrix matrix;
  SMatrix::SetIdentity(&matrix, true);
  // An absent, undefined or null matrix means natural size; any other value has to read as a
  // matrix, or the draw ends with -4.
  if (call->argc >= 2 && !call->argv[1].LookThrough().IsUndefined() && !call->argv[1].LookThrough().IsNull()) {
    if (ReadMatrixObject(player, call->argv[1].LookThrough(), &matrix, true) != 1) return -4;
    // The factor 0.05 is 1/20, for the 20 twips in a pixel. With f = 4 a scale of 1 becomes 0.2.
    SMatrix::SetA(&matrix, matrix.GetA() * f * 0.05);
    SMatrix::SetB(&matrix, matrix.GetB() * f * 0.05);
    SMatrix::SetC(&matrix, matrix.GetC() * f * 0.05);
    SMatrix::SetD(&matrix, matrix.GetD() * f * 0.05);
    // The product is formed in 64 bits so that a large offset times f cannot overflow; 200 with f
    // = 4 gives 800 / 20 = 40.
    matrix.tx = int32_t(int64_t(matrix.tx) * f / 20);
    matrix.ty = int32_t(int64_t(matrix.ty) * f / 20);
  } else {
    SMatrix::SetA(&matrix, f * 0.05);
    SMatrix::SetD(&matrix, f * 0.05);
  }
  SColorTransform transform;
  transform.SetIdentity();
  if (call->argc >= 3) ValueToColorTransform(call->argv[2], &transform);
  uint8_t blendMode = 1;
  // The blend mode is read just for display objects; DrawBitmapData takes none.
  if (call->argc >= 4 && object != nullptr) blendMode = BlendModeOfValue(call, call->argv[3].LookThrough());
  SRect clip = bitmap->Bounds();
  SRect asked;
  // A clip argument that is no rectangle is ignored, and the whole bitmap stays the clip.
  if (call->argc >= 5 && ReadBitmapRect(call, call->argv[4], &asked)) clip = asked;
  SRect::Intersect(clip, bitmap->Bounds(), &clip);
  // Nothing to draw counts as success, so a clip outside the bitmap answers 0.
  if (clip.IsEmpty() || clip.Width() <= 0 || clip.Height() <= 0) return 0;
  const bool smoothing = call->argc >= 6 && ToBoolean(player, call->argv[5].LookThrough());
  if (sourceBitmap != nullptr) {
    DrawBitmapData(bitmap, sourceBitmap, matrix, transform, clip, smoothing, f, StageBitmapFlags(player));
    return 0;
  }
  return DrawDisplayObjectInto(player, bitmap, object, matrix, transform, blendMode, clip);
}

BitmapData* LoadBitmapFromExport(NativeCall* call, const char* name) {
  // Without a target clip the export is looked up from level zero, if the player has a display
  // list.
  TimelineThread* clip = call->target;
  if (clip == nullptr && call->player->hasDisplayList()) clip = call->player->levelZero();
  if (clip == nullptr) return nullptr;
  Character* c = clip->FindExport(name);
  // Follows imports to the character they stand for. The limit of 16 steps ends the loop even if
  // imports form a cycle; what is then still an import fails the kind check below.
  for (int steps = 0; c != nullptr && c->kind == kCharImport && steps < 16; ++steps) c = c->imported;
  if (c == nullptr || c->kind != kCharBitmap || c->bitmap == nullptr || c->movie == nullptr) return nullptr;
  // Remembers whether the pixels were there before, so that the end of the function frees only
  // what this call decoded.
  const bool wasDecoded = c->bitmap->HasPixels();
  c->movie->DecodeBitmap(c);
  BitmapSurface* source = c->bitmap;
  auto* data = new BitmapData(call->player);
  if (data == nullptr) return nullptr;
  if (source->HasPixels() && source->width > 0 && source->height > 0) {
    auto* surface = new (std::nothrow) PixelSurface(source->width, source->height,
                                                    source->hasAlpha ? kFormat32Alpha : kFormat32, nullptr,
                                                    PixelSurface::kFlagBottomUp);
    if (surface != nullptr && data->AdoptSurface(surface)) {
      // One bitmap pixel per pixel, drawn over transparent black.
      const int f = StageFactor(*call->player);
      SMatrix natural;
      SMatrix::SetIdentity(&natural, true);
      SMatrix::SetA(&natural, f * 0.05);
      SMatrix::SetD(&natural, f * 0.05);
      SColorTransform identity;
      identity.SetIdentity();
      DrawBitmapInto(data->surface(), source, natural, identity, data->Bounds(), false, f, 0);
      // An opaque bitmap must have alpha 255 in each pixel, whatever the drawing left in the top
      // byte.
      if (!data->transparent())
        for (int y = 0; y < data->height(); ++y)
          for (int x = 0; x < data->width(); ++x) data->Row(y)[x] |= 0xFF000000u;
    }
  }
  // The pixels have been copied by now, so the decoded source can go back to its earlier state.
  if (!wasDecoded) source->Free();
  return data;
}

}  // namespace vxm
