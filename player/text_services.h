// TextServices: what the player asks of the text library above it: the
// fields of edit-text objects (made, drawn, measured, torn down, and the
// input they take), the anti-aliasing records the player's objects own,
// the advanced glyphs of static text, text snapshots, bound variables and
// the focused field kept across seeks. The text library installs its table
// in every program that links it; before that no field is ever made and
// static text keeps the plain anti-aliasing.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class DisplayObject;
class PlayerCore;
class PlayerGlobals;
class RasterContext;
class StaticGlyphRenderer;
struct FillRecord;
struct KeyEvent;
struct LayerStack;
struct RenderState;
struct SMatrix;
struct TextFocusState;

struct TextServices {
  // Edit-text objects (player/input/edit_text_hooks.h).
  void* (*newEditTextForObject)(DisplayObject* object);
  void (*detachEditTextObject)(void* field);
  SRect (*editTextObjectBounds)(void* field);
  bool (*renderEditTextObject)(void* field, RasterContext* raster, const RenderState& state, FillRecord* clip,
                               LayerStack* layers, bool allowDeviceText);
  void (*freeEditTextDrawing)(void* field);
  void (*freeAaFontTableList)(void* list);
  void (*freeTextRenderSettings)(void* settings);
  void (*releaseTextAaSettings)(PlayerGlobals* globals);
  void (*notifyEditTextImageLoaded)(DisplayObject* clip, int32_t naturalWidth, int32_t naturalHeight);

  // Input into a field (player/input/text_field_input.h).
  bool (*selectable)(void* field);
  bool (*isInput)(void* field);
  bool (*isSelecting)(void* field);
  bool (*wheelEnabled)(void* field);
  uint16_t* (*textCopy)(void* field, int32_t* count);
  const char* (*variableName)(void* field);
  char* (*valueText)(void* field);
  bool (*handleKey)(void* field, const KeyEvent& event);
  void (*pointer)(void* field, int32_t x, int32_t y, int32_t event);
  const char* (*linkAt)(void* field, int32_t x, int32_t y, const char** target);
  void (*updateLinkHighlight)(void* field, int32_t x, int32_t y, bool buttonDown);
  void (*endLinkHighlight)(void* field);
  void (*placeCaretAt)(void* field, int32_t x, int32_t y);
  void (*setSelection)(void* field, int32_t begin, int32_t end, bool noScroll);
  void (*selectAll)(void* field);
  bool (*scrollBy)(void* field, int32_t lines);
  bool (*dragAutoScroll)(void* field);
  void (*setCaretVisible)(void* field, bool visible);
  void (*setComposing)(void* field, uint8_t composing);
  uint32_t (*menuState)(void* field);

  // The glyph renderer of one build of a static text object's render data,
  // or null for the plain anti-aliasing (`text` is the text matrix,
  // `fillCounter` numbers the glyph fill among the object's fills).
  StaticGlyphRenderer* (*newStaticGlyphRenderer)(DisplayObject* object, const RenderState& state,
                                                 const SMatrix* text, bool vectorOutput, uint32_t* fillCounter);
  // The player goes: its text snapshots forget it.
  void (*forgetSnapshotsOf)(PlayerCore* player);
  // A clip was renamed: every field among the object's descendants resolves
  // its variable path again and registers the binding anew.
  void (*rebindTextVariables)(DisplayObject* object);
  // Records the player's focused field into state (clears it without one).
  void (*captureTextFocus)(TextFocusState* state, PlayerCore* player);
};

// The installed table (one without text fields before an install).
const TextServices& InstalledTextServices();
void InstallTextServices(const TextServices* services);

}  // namespace vxm
