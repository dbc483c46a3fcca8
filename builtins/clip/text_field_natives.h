// What the TextField natives (table 104) share between their files and with
// the TextFormat natives: the field of a call, redraw requests, text from
// script, and text fields placed by script.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

struct Character;
struct NativeCall;
class DisplayObject;
class EditText;
class Player;
class Sprite;

// Script depth + this = display-list depth of a field made by script.
constexpr int32_t kTextFieldDepthOffset = 16384;
// The edit-text character that fields made by script are placed with.
constexpr uint16_t kEditTextPlaceholderId = 65529;

// The field of a TextField object (class code 2) whose display object is an
// edit text; null otherwise.
EditText* TextFieldOfCall(NativeCall* call);
// The field changed: its scroll state is reported when it moved, and the
// display object is marked for redraw.
void InvalidateTextField(EditText* field);
// Replaces the whole text by plain narrow text in the movie's encoding (CR
// becomes LF); the selection is kept within the new text.
void SetFieldPlainText(EditText* field, const char* text);

// The movie's edit-text placeholder character (no record), defined on first use.
Character* EditTextPlaceholder(Sprite* movie);
// A new field of the placeholder at the depth of parent, named, replacing
// whatever was there; clipDepth > 0 makes it a mask. Null when refused.
DisplayObject* PlaceTextField(Player& player, DisplayObject* parent, Character* placeholder, ScriptValue name,
                              int32_t depth, uint16_t clipDepth);
// MovieClip.createTextField (name, depth, x, y, width, height).
void CreateTextField(NativeCall* call);
// TextField.getFontList (): an array of the installed device fonts.
void GetFontList(NativeCall* call);
// The methods 100..107 and the text-rendering accessors 300..309 of a field.
void TextFieldMethod(NativeCall* call, EditText* field, int32_t index);
void TextFieldRenderAccessor(NativeCall* call, EditText* field, int32_t index);

}  // namespace vxm
