// A text field in the render pass: a device-font field draws itself into
// the target surface once what lies below is painted; a field with
// embedded outlines builds its drawings (when it has none) and hands them
// to the rasterizer: its own drawing (box, highlights, caret), then its
// glyph outlines inside its text clip.
#include "player/display/display_object.h"
#include "player/input/edit_text_hooks.h"
#include "player/display/render_state.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "text/fields/edit_text.h"
#include "text/layout/text_paint_request.h"
#include "text/player_text_calls.h"

namespace vxm {

bool text_impl::RenderEditTextObject(void* object, RasterContext* raster, const RenderState& state, FillRecord* clip,
                          LayerStack* layers, bool allowDeviceText) {
  auto* field = static_cast<EditText*>(object);
  if (field == nullptr || raster == nullptr || field->displayObject == nullptr) return false;
  DisplayObject* o = field->displayObject;
  field->colorTransform = state.colorTransform;
  if ((field->flags & kEditEmbedFonts) == 0) {
    // Device fonts draw straight into the target, over what was added so
    // far; where they cannot, through a bitmap of the field's own.
    if (!allowDeviceText || clip != nullptr || raster->surface == nullptr) {
      if (!field->DrawToBitmap(raster, state)) return false;
      if (o->renderRecords != nullptr) raster->AddObject(o->edgeList, o->renderRecords, clip, layers);
      return true;
    }
    raster->Finish();
    TextPaintRequest request;
    request.surface = raster->surface;
    request.clip = raster->deviceClip.IsEmpty() ? nullptr : &raster->deviceClip;
    request.raster = raster;
    field->Draw(&request, nullptr, nullptr);
    return true;
  }
  // The caret blinks by rebuilding the drawing it lies in.
  if (field->CaretShouldShow() != (field->caretVisible != 0)) {
    o->FreeRenderData();
    field->ResetDrawing();
  }
  if (!field->HasDrawing() && !o->HasRenderData()) {
    TextPaintRequest request;
    request.raster = raster;
    field->Draw(&request, nullptr, nullptr);
  }
  FillRecord* const parent = clip != nullptr ? clip : kClipMaskChainEnd;
  auto* ownFills = static_cast<FillRecord*>(field->drawFills);
  if (ownFills != nullptr) raster->AddObject(static_cast<RasterEdge*>(field->drawItems), ownFills, clip, layers);
  FillRecord* textClip = clip;
  auto* clipFills = static_cast<FillRecord*>(field->clipFills);
  if (clipFills != nullptr) {
    raster->AddObject(static_cast<RasterEdge*>(field->clipItems), clipFills, parent, layers);
    textClip = clipFills;
  }
  if (o->renderRecords != nullptr)
    raster->AddObject(o->edgeList, o->renderRecords, textClip, layers);
  return true;
}

void text_impl::FreeEditTextDrawing(void* object) {
  if (object != nullptr) static_cast<EditText*>(object)->ResetDrawing();
}

}  // namespace vxm
