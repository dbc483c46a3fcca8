// The text library's answers to the player's TextServices
// (player/text_services.h), installed by install_text_services.cpp: the
// player reaches them through its own edit-text and text-field calls.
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

namespace text_impl {

void* NewEditTextForObject(DisplayObject* object);
void DetachEditTextObject(void* field);
SRect EditTextObjectBounds(void* field);
bool RenderEditTextObject(void* field, RasterContext* raster, const RenderState& state, FillRecord* clip,
                          LayerStack* layers, bool allowDeviceText);
void FreeEditTextDrawing(void* field);
void FreeAaFontTableList(void* list);
void FreeTextRenderSettings(void* settings);
void ReleaseTextAaSettings(PlayerGlobals* globals);
void NotifyEditTextImageLoaded(DisplayObject* clip, int32_t naturalWidth, int32_t naturalHeight);

bool TextFieldSelectable(void* field);
bool TextFieldIsInput(void* field);
bool TextFieldIsSelecting(void* field);
bool TextFieldWheelEnabled(void* field);
uint16_t* TextFieldTextCopy(void* field, int32_t* count);
const char* TextFieldVariableName(void* field);
char* TextFieldValueText(void* field);
bool TextFieldHandleKey(void* field, const KeyEvent& event);
void TextFieldPointer(void* field, int32_t x, int32_t y, int32_t event);
const char* TextFieldLinkAt(void* field, int32_t x, int32_t y, const char** target);
void TextFieldUpdateLinkHighlight(void* field, int32_t x, int32_t y, bool buttonDown);
void TextFieldEndLinkHighlight(void* field);
void TextFieldPlaceCaretAt(void* field, int32_t x, int32_t y);
void TextFieldSetSelection(void* field, int32_t begin, int32_t end, bool noScroll);
void TextFieldSelectAll(void* field);
bool TextFieldScrollBy(void* field, int32_t lines);
bool TextFieldDragAutoScroll(void* field);
void TextFieldSetCaretVisible(void* field, bool visible);
void TextFieldSetComposing(void* field, uint8_t composing);
uint32_t TextFieldMenuState(void* field);

StaticGlyphRenderer* NewStaticGlyphRenderer(DisplayObject* object, const RenderState& state, const SMatrix* text,
                                            bool vectorOutput, uint32_t* fillCounter);
// Records the player's focused field into state, or clears it.
void CaptureTextFocus(TextFocusState* state, PlayerCore* player);

}  // namespace text_impl
}  // namespace vxm
