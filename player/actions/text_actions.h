// The text opcodes: lengths, substrings, concatenation, character codes and
// the text conversion. Below version 6 they work on narrow text (bytes, or
// double-byte characters of the system code page for the multibyte forms);
// from version 6 on UTF-8 characters or, for strings, UTF-16 units.
#pragma once

#include <cstdint>

namespace vxm {

class ScriptRuntime;
class ValueStack;

// OpTextLength, OpCharCount, OpTextSubstring, OpCharSubstring, OpTextConcat,
// OpByteOf, OpCharCodeOf, OpByteToText, OpCharFromCode, OpToText; false for
// any other code.
bool DoTextAction(ScriptRuntime& rt, ValueStack& stack, uint8_t code);

}  // namespace vxm
