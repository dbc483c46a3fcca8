// URL-encoded variables ("a=1&b=two+words"): decoding one escaped character
// and setting the name and value pairs as variables of a script object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class ScriptObject;
class ScriptRuntime;
class StringBuffer;

// Decodes the character at *p ("%41", "+" or a plain byte) into out and
// advances *p. With keepEscapes, escaped "&", "+", "=" and "%" stay escaped.
void DecodeUrlChar(const char** p, StringBuffer* out, bool keepEscapes);

// Sets a string variable on object for every name=value pair of text
// (pairs separated by '&'; a pair without '=' gets the empty value; empty
// names are skipped). encoded: the text still holds %-escapes and '+' for
// spaces. Names are interned and strings made for the movie version.
// Returns the number of variables set.
int DecodeUrlVariables(ScriptRuntime& rt, ScriptObject* object, const char* text, bool encoded, int version);

}  // namespace vxm
