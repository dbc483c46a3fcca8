// What the TextField natives share with the TextFormat natives (table 110):
// making TextFormat objects around a record, and measuring text.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class Player;
class PlayerCore;
class ScriptObject;
class TextFormatNative;
struct NativeCall;

// Marks the object a TextFormat (class code 18) and defines its accessor
// properties (kerning and letterSpacing from version 8) and getTextExtent.
void InstallTextFormatAccessors(PlayerCore& player, ScriptObject* object);
// A new object of class TextFormat with the accessors and the record; false
// (nothing stored) when it cannot be made.
bool NewTextFormatValue(Player& player, TextFormatNative* native, ScriptValue* out);
// getTextExtent (text [, width]) of the format: an object with the measured
// width and height (and from version 7 the field size, ascent and descent).
void MeasureTextExtent(NativeCall* call, const TextFormatNative& format);

}  // namespace vxm
