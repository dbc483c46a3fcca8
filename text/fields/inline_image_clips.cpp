// The clips of inline images: the empty clip that file images are placed
// with, the mask that limits an image to its rectangle, placing a clip and
// starting its load, positioning it by the text, hit tests, and the size a
// loaded file reports.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/cstring_utils.h"
#include "player/script_clips/clip_properties.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/base/string_buffer.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/drawing_commands.h"
#include "player/input/edit_text_hooks.h"
#include "player/movie/empty_clip_character.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "player/loading/url_request_queue.h"
#include "render/raster/raster_context.h"
#include "text/fields/edit_text.h"
#include "text/fields/inline_image.h"
#include "text/player_text_calls.h"

namespace vxm {

namespace {

// Image clips take the lowest free depth below this.
constexpr int32_t kImageDepthLimit = 0x7EFFFFFE;
constexpr uint32_t kImageLoadFlags = 0x40;  // a load into a clip
constexpr uint32_t kMaskColour = 0xFFFFFF;
constexpr int32_t kMaskBottomTrim = 60;  // twips the first mask leaves off the field's height

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The clip's own timeline, when it has one.
TimelineThread* ClipTimeline(DisplayObject* clip) {
  return clip != nullptr && clip->timeline != nullptr && clip->timeline->displayObject == clip ? clip->timeline
                                                                                               : nullptr;
}

void SetClipNumber(PlayerCore* player, DisplayObject* clip, int index, double value) {
  TimelineThread* t = ClipTimeline(clip);
  if (player != nullptr && t != nullptr) SetClipNumericProperty(*player, t, index, value);
}

// A rectangle from (0, 0) to (w, h) twips as the clip's drawing.
void DrawMaskRectangle(DisplayObject* mask, int32_t w, int32_t h, bool styled) {
  DrawingCommands* drawing = mask->EnsureDrawingCommands();
  if (drawing == nullptr) return;
  drawing->Clear();
  if (styled) {
    drawing->BeginFill(kMaskColour, 100, false);
    drawing->LineStyle(0, kMaskColour, 100, false, 0, 3.0);
  }
  drawing->MoveTo(0, 0);
  drawing->LineTo(w, 0);
  drawing->LineTo(w, h);
  drawing->LineTo(0, h);
  drawing->LineTo(0, 0);
  if (styled) drawing->EndFill();
}

// The display object's own bounds through its matrix.
SRect TransformedOwnBounds(DisplayObject* object) {
  SRect own = object->GetOwnBounds(false);
  SRect out;
  if (own.IsEmpty()) return SRect{0, 0, 0, 0};
  SMatrix::TransformRect(object->matrix, own, &out);
  return out;
}

}  // namespace

Character* EditText::GetImageClipCharacter() { return EmptyClipCharacter(FontMovie()); }

SRect EditText::ImageArea() {
  if (!recordBounds.IsEmpty() && recordBounds.Width() != 0) return recordBounds;
  return displayObject != nullptr ? TransformedOwnBounds(displayObject) : SRect{0, 0, 0, 0};
}

DisplayObject* EditText::CreateImageMask(const PlaceRecord& placement, DisplayObject* imageClip) {
  if (displayObject == nullptr || player == nullptr) return nullptr;
  DisplayList& list = player->displayList();
  const SRect area = ImageArea();
  const int64_t w = area.Width(), h = area.Height();
  const int64_t depth = int64_t{placement.depth} + kImageMaskDepthOffset;
  if (depth > INT32_MAX) return nullptr;
  PlaceRecord record;
  record.flags = kPlaceHasCharacter | kPlaceHasName | kPlaceByScript;
  record.depth = static_cast<int32_t>(depth);
  record.character = GetImageClipCharacter();
  if (record.character == nullptr) return nullptr;
  char name[40];
  std::snprintf(name, sizeof name, "clipper-o-Depth%d", placement.depth);
  record.name = player->InternNarrow(name, player->GetCurrentVersion());
  list.RemoveAtDepth(displayObject, record.depth);
  DisplayObject* mask = list.PlaceObject(displayObject, &record);
  if (mask == nullptr) return nullptr;
  DrawMaskRectangle(mask, Clamp32(w), Clamp32(h - kMaskBottomTrim), true);
  if (imageClip != nullptr && imageClip != mask) {
    mask->SetExtrasLink(imageClip);
    mask->flags |= kObjScriptMask;
    mask->SetClipDepth(0);
    imageClip->SetExtrasLink(mask);
    imageClip->flags &= ~uint32_t{kObjScriptMask};
    imageClip->SetClipDepth(0);
    imageClip->Invalidate();
  }
  mask->Invalidate();
  return mask;
}

DisplayObject* EditText::LiveImageClip(InlineImage* image) {
  if (image == nullptr || image->clip == nullptr || displayObject == nullptr || player == nullptr) return nullptr;
  // A loaded file takes the place of its empty clip, under the same name.
  DisplayObject* at = player->displayList().ChildAtDepth(displayObject, image->clip->depth);
  if (at == nullptr) return nullptr;
  if (at != image->clip) {
    if (at->name.word != image->name.word) return nullptr;
    GcStore(image, &image->clip, at);
  }
  return at;
}

// Waiting file images (no size yet) are not positioned.
static bool ImageIsPlaced(const InlineImage* image) {
  if (image->clip == nullptr) return false;
  return !(image->isFile && !image->loaded && image->width == 0 && image->height == 0);
}

void EditText::PositionImageX(InlineImage* image) {
  if (image == nullptr || !ImageIsPlaced(image)) return;
  DisplayObject* clip = LiveImageClip(image);
  if (clip == nullptr) return;
  int64_t x = 0;
  if (image->alignRight) {
    const int64_t fieldWidth = ImageArea().Width() / 20;
    x = fieldWidth - image->rightOffset - image->hspace - image->width - 4;
  } else {
    x = int64_t{image->left} + image->hspace;
  }
  SetClipNumber(player, clip, kClipX, double(x));
}

void EditText::PositionImageY(InlineImage* image, int32_t scrolledHeight) {
  if (image == nullptr || !ImageIsPlaced(image)) return;
  DisplayObject* clip = LiveImageClip(image);
  if (clip == nullptr) return;
  const int32_t unit = ScaleToLayout(2000, true);
  const double f = unit != 0 ? 100.0 / unit : 1.0;
  if (scrolledHeight == 0) scrolledHeight = ScrolledHeight();
  const double y = image->top * f + image->vspace - std::trunc(scrolledHeight * f);
  SetClipNumber(player, clip, kClipY, y);
}

void EditText::PositionAllImages() {
  if (images == nullptr) return;
  const int32_t scrolled = ScrolledHeight();
  for (InlineImage* image = images; image != nullptr; image = image->next) {
    PositionImageY(image, scrolled);
    PositionImageX(image);
  }
}

InlineImage* EditText::FindInlineImageAt(int32_t x, int32_t y, bool mapPoint) {
  SPoint p{x, y};
  if (mapPoint && (flags & kEditEmbedFonts) != 0) p = MapPointToField(x, y);
  const int64_t scrolled = ScrolledHeight();
  for (InlineImage* image = images; image != nullptr; image = image->next) {
    const int64_t w = ScaleToLayout(Clamp32((int64_t{image->width} + 2 * int64_t{image->hspace}) * 20), false);
    const int64_t h = ScaleToLayout(Clamp32((int64_t{image->height} + 2 * int64_t{image->vspace}) * 20), true);
    const int64_t left = image->alignRight ? int64_t{bounds.xmax} - w : int64_t{bounds.xmin};
    const int64_t top = int64_t{bounds.ymin} + image->top - scrolled;
    if (left < p.x && p.x < left + w && top < p.y && p.y < top + h) return image;
  }
  return nullptr;
}

void EditText::CreateImageClip(InlineImage* image) {
  if (image == nullptr || displayObject == nullptr || displayObject->timeline == nullptr || player == nullptr) return;
  if (image->source == nullptr) return;
  DisplayList& list = player->displayList();
  // The lowest depth from 0 that no child uses (children in depth order).
  int64_t depth = 0;
  for (DisplayObject* o = displayObject->firstChild; o != nullptr && o->depth <= depth; o = o->next) {
    if (o->depth == depth) ++depth;
  }
  if (depth >= kImageDepthLimit) return;
  Character* character = nullptr;
  if (image->isFile) {
    character = GetImageClipCharacter();
  } else {
    character = const_cast<Character*>(FollowExport(FontMovie(), image->source));
  }
  if (character == nullptr) return;
  PlaceRecord record;
  record.flags = kPlaceHasCharacter | kPlaceHasName | kPlaceByScript;
  record.character = character;
  record.depth = static_cast<int32_t>(depth);
  record.name = image->name.IsStringOrName() ? image->name : ScriptValue::Undefined();
  DisplayObject* clip = list.PlaceObject(displayObject, &record);
  if (clip == nullptr) return;
  GcStore(image, &image->clip, clip);
  if (!image->name.IsStringOrName()) StoreWithBarrier(image, &image->name.word, clip->name.word);
  if (!image->isFile) {
    if (image->width != 0 && image->height != 0) {
      SetClipNumber(player, clip, kClipWidth, image->width);
      SetClipNumber(player, clip, kClipHeight, image->height);
    } else {
      SRect r;
      clip->GetBounds(&r, false, false);
      image->width = r.IsEmpty() ? 0 : static_cast<int32_t>(r.Width() / 20);
      image->height = r.IsEmpty() ? 0 : static_cast<int32_t>(r.Height() / 20);
    }
    PositionImageX(image);
    PositionImageY(image, 0);
    GcStore(image, &image->maskClip, CreateImageMask(record, clip));
    return;
  }
  if (image->width != 0 && image->height != 0) {
    PositionImageX(image);
    PositionImageY(image, 0);
  }
  Player* full = player->AsPlayer();
  TimelineThread* timeline = ClipTimeline(clip);
  Sprite* movie = FontMovie();
  if (full == nullptr || timeline == nullptr || movie == nullptr) return;
  StringBuffer path;
  if (!GetTargetPath(*player, &path, timeline, '/', true)) return;
  UrlRequest* request = NewUrlRequest(image->source, path.Data());
  if (request == nullptr) return;
  request->flags = kImageLoadFlags;
  request->security = &movie->security;
  EnqueueUrlRequest(*full, request);
}

void EditText::OnImageLoaded(DisplayObject* clip, int32_t naturalWidth, int32_t naturalHeight) {
  if (clip == nullptr || displayObject == nullptr || displayObject->timeline == nullptr || images == nullptr) return;
  InlineImage* image = images;
  while (image != nullptr && !(image->isFile && image->name.IsStringOrName() && image->name.word == clip->name.word)) {
    image = image->next;
  }
  if (image == nullptr) return;
  GcStore(image, &image->clip, clip);
  image->loaded = 1;
  const bool sized = image->width != 0 && image->height != 0;
  const int32_t w = sized ? image->width : naturalWidth;
  const int32_t h = sized ? image->height : naturalHeight;
  if (DisplayObject* mask = clip->extras().maskPartner) {
    DrawMaskRectangle(mask, Clamp32(int64_t{w} * 20), Clamp32(int64_t{h} * 20), false);
  }
  PlaceRecord record;
  record.depth = clip->depth;
  GcStore(image, &image->maskClip, CreateImageMask(record, clip));
  if (sized) {
    // A clip that reports no size keeps its own scale.
    if (naturalWidth > 0) SetClipNumber(player, clip, kClipXScale, double(image->width) * 100 / naturalWidth);
    if (naturalHeight > 0) SetClipNumber(player, clip, kClipYScale, double(image->height) * 100 / naturalHeight);
    return;
  }
  image->width = naturalWidth;
  image->height = naturalHeight;
  autoSizeValid = 0;
  GetBounds();
  ResetAllLineExtras();
  for (InlineImage* i = images; i != nullptr; i = i->next) i->active = 0;
  Relayout(0, 0);
  lastMaxScroll = GetMaxScroll();
  QueueChangedEvent();
  PositionAllImages();
  LayoutImages();
  if (displayObject != nullptr) displayObject->Invalidate();
  if (autoSize != kAutoSizeNone) matrixDirty = 1;
}

void text_impl::NotifyEditTextImageLoaded(DisplayObject* clip, int32_t naturalWidth, int32_t naturalHeight) {
  if (clip == nullptr || clip->parent == nullptr) return;
  EditText* field = EditTextOf(clip->parent);
  if (field != nullptr) field->OnImageLoaded(clip, naturalWidth, naturalHeight);
}

}  // namespace vxm
