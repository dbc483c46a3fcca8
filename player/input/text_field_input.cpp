// The text-field calls of the player's input, answered by the installed text
// services.
#include "player/input/text_field_input.h"

#include "player/text_services.h"

namespace vxm {

namespace {
// The services are looked up again on each call and nothing is kept here, so every function below
// goes to whatever is installed at that moment. `field` is passed on as given, null included; the
// answer for null, such as 0 from TextFieldMenuState, comes from the service.
const TextServices& Text() { return InstalledTextServices(); }
}  // namespace

bool TextFieldSelectable(void* field) { return Text().selectable(field); }
bool TextFieldIsInput(void* field) { return Text().isInput(field); }
bool TextFieldIsSelecting(void* field) { return Text().isSelecting(field); }
bool TextFieldWheelEnabled(void* field) { return Text().wheelEnabled(field); }
// The copy goes to the caller just as the service returned it, and nothing here frees it; `count`
// is handed on unread.
uint16_t* TextFieldTextCopy(void* field, int32_t* count) { return Text().textCopy(field, count); }
const char* TextFieldVariableName(void* field) { return Text().variableName(field); }
char* TextFieldValueText(void* field) { return Text().valueText(field); }
bool TextFieldHandleKey(void* field, const KeyEvent& event) { return Text().handleKey(field, event); }
// `event` travels as a plain int32_t, so its value (0 press, 1 drag, 2 release) reaches the
// service unchanged.
void TextFieldPointer(void* field, int32_t x, int32_t y, int32_t event) { Text().pointer(field, x, y, event); }
const char* TextFieldLinkAt(void* field, int32_t x, int32_t y, const char** target) {
  return Text().linkAt(field, x, y, target);
}
void TextFieldUpdateLinkHighlight(void* field, int32_t x, int32_t y, bool buttonDown) {
  Text().updateLinkHighlight(field, x, y, buttonDown);
}
void TextFieldEndLinkHighlight(void* field) { Text().endLinkHighlight(field); }
void TextFieldPlaceCaretAt(void* field, int32_t x, int32_t y) { Text().placeCaretAt(field, x, y); }
void TextFieldSetSelection(void* field, int32_t begin, int32_t end, bool noScroll) {
  Text().setSelection(field, begin, end, noScroll);
}
void TextFieldSelectAll(void* field) { Text().selectAll(field); }
bool TextFieldScrollBy(void* field, int32_t lines) { return Text().scrollBy(field, lines); }
bool TextFieldDragAutoScroll(void* field) { return Text().dragAutoScroll(field); }
void TextFieldSetCaretVisible(void* field, bool visible) { Text().setCaretVisible(field, visible); }
// `composing` is passed as it came, not reduced to 0 or 1.
void TextFieldSetComposing(void* field, uint8_t composing) { Text().setComposing(field, composing); }
uint32_t TextFieldMenuState(void* field) { return Text().menuState(field); }

}  // namespace vxm
