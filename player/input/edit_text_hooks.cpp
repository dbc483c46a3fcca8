// The edit-text calls of the player, answered by the installed text services.
#include "player/input/edit_text_hooks.h"

#include "player/text_services.h"

namespace vxm {

// Passes each call on to the text services that are installed at that moment, looked up anew every
// time, so nothing is cached between calls. Fields, tables and settings travel as untyped pointers
// that this code neither reads nor frees.
void* NewEditTextForObject(DisplayObject* object) { return InstalledTextServices().newEditTextForObject(object); }
void DetachEditTextObject(void* field) { InstalledTextServices().detachEditTextObject(field); }
SRect EditTextObjectBounds(void* field) { return InstalledTextServices().editTextObjectBounds(field); }
// The arguments and the result go through unchanged. A null field is passed on as well, so what
// happens with one is decided by the installed services.
bool RenderEditTextObject(void* field, RasterContext* raster, const RenderState& state, FillRecord* clip,
                          LayerStack* layers, bool allowDeviceText) {
  return InstalledTextServices().renderEditTextObject(field, raster, state, clip, layers, allowDeviceText);
}
void FreeEditTextDrawing(void* field) { InstalledTextServices().freeEditTextDrawing(field); }
void FreeAaFontTableList(void* list) { InstalledTextServices().freeAaFontTableList(list); }
void FreeTextRenderSettings(void* settings) { InstalledTextServices().freeTextRenderSettings(settings); }
void ReleaseTextAaSettings(PlayerGlobals* globals) { InstalledTextServices().releaseTextAaSettings(globals); }
void NotifyEditTextImageLoaded(DisplayObject* clip, int32_t naturalWidth, int32_t naturalHeight) {
  InstalledTextServices().notifyEditTextImageLoaded(clip, naturalWidth, naturalHeight);
}

}  // namespace vxm
