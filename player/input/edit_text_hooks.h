// What the player calls of text fields (defined by the text library): the
// field of a newly placed edit-text object, its detachment when the object
// is torn down, and its bounds (auto-size applied).
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class DisplayObject;
class PlayerGlobals;
class RasterContext;
struct FillRecord;
struct LayerStack;
struct RenderState;

// Makes the field of an edit-text display object; null when memory runs out.
void* NewEditTextForObject(DisplayObject* object);
// The display object is going away: the field forgets it.
void DetachEditTextObject(void* field);
// The field's bounds for its display object.
SRect EditTextObjectBounds(void* field);

// The field in a render pass: device fonts draw into the target (false when
// they cannot: the object then draws nothing this pass); embedded outlines
// add the field's drawings to the raster context.
bool RenderEditTextObject(void* field, RasterContext* raster, const RenderState& state, FillRecord* clip,
                          LayerStack* layers, bool allowDeviceText);
// The object's render data goes: the field's own drawings go with it.
void FreeEditTextDrawing(void* field);

// Advanced anti-aliasing state that player records own: a movie's cutoff
// tables (Sprite::aaFontTables), an object's TextRenderSettings, and the
// process's AaSettings when the last player releases the globals.
void FreeAaFontTableList(void* list);
void FreeTextRenderSettings(void* settings);
void ReleaseTextAaSettings(PlayerGlobals* globals);

// A clip loaded into a text field (an inline image) has its first frame:
// the field learns the clip's natural size in pixels. Nothing for other clips.
void NotifyEditTextImageLoaded(DisplayObject* clip, int32_t naturalWidth, int32_t naturalHeight);

}  // namespace vxm
