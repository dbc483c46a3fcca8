// What the player's keyboard and pointer input asks of a text field
// (defined by the text library). `field` is the edit-text display object's
// field (DisplayObject extras' editText); points are in the stage's device
// pixels.
#pragma once

#include <cstdint>

namespace vxm {

class DisplayObject;
struct KeyEvent;

// The field of an edit-text display object, or null (defined by the player).
void* TextFieldOf(const DisplayObject* object);

// Pointer events of TextFieldPointer.
enum TextPointerEvent : int32_t { kTextPointerPress = 0, kTextPointerDrag = 1, kTextPointerRelease = 2 };

// The field takes mouse selection (its not-selectable flag is clear).
bool TextFieldSelectable(void* field);
// An input field (not read-only).
bool TextFieldIsInput(void* field);
// A mouse selection runs in the field (from the press to its release).
bool TextFieldIsSelecting(void* field);
bool TextFieldWheelEnabled(void* field);
// The whole text as UTF-16 units (MemAlloc, 0-terminated), for change
// tests; null without memory.
uint16_t* TextFieldTextCopy(void* field, int32_t* count);
// The variable the field shows (null when it is not bound).
const char* TextFieldVariableName(void* field);
// The text its variable gets (MemAlloc narrow text).
char* TextFieldValueText(void* field);
// One key event; true when the text may have changed.
bool TextFieldHandleKey(void* field, const KeyEvent& event);
void TextFieldPointer(void* field, int32_t x, int32_t y, int32_t event);
// The link under a point (the field's texts) and its target, or null.
const char* TextFieldLinkAt(void* field, int32_t x, int32_t y, const char** target);
// The style-sheet highlight of the link under the point (a point outside
// the field ends it).
void TextFieldUpdateLinkHighlight(void* field, int32_t x, int32_t y, bool buttonDown);
void TextFieldEndLinkHighlight(void* field);
// The caret goes to the character under the point unless the point lies in
// the selection.
void TextFieldPlaceCaretAt(void* field, int32_t x, int32_t y);
void TextFieldSetSelection(void* field, int32_t begin, int32_t end, bool noScroll);
void TextFieldSelectAll(void* field);
// Scrolls by lines (the wheel); true when the first visible line changed.
bool TextFieldScrollBy(void* field, int32_t lines);
// Every frame for the focused field: drag auto-scroll; true when it scrolled.
bool TextFieldDragAutoScroll(void* field);
// Whether the caret is drawn this frame.
void TextFieldSetCaretVisible(void* field, bool visible);
// An input-method composition runs in the field (its caret hides).
void TextFieldSetComposing(void* field, uint8_t composing);
// The edit commands the field allows now (kTextMenu* bits; 0 for null).
enum TextMenuBits : uint32_t {
  kTextMenuCut = 2, kTextMenuCopy = 4, kTextMenuPaste = 8, kTextMenuDelete = 16, kTextMenuSelectAll = 32,
};
uint32_t TextFieldMenuState(void* field);

}  // namespace vxm
