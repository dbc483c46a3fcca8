// URL-encoded variables: the decoder of one unit of "name=value&..." text
// (also the global unescape's), the pair parser that fills a script object,
// and the query-string variables of a loaded movie.
#pragma once

#include <string>

#include "core/base/string_buffer.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;

// Decodes one unit of text into out; the position after it (never past
// the text's end).
const char* DecodeUrlChar(const char* src, StringBuffer* out, int version, bool useCodepage, bool keepReserved,
                          bool codePageEscapes);
// Every pair of the text becomes a string property of the object.
void DecodeUrlVariables(ScriptRuntime& rt, ScriptObject* object, const char* text, bool useCodepage, int version,
                        bool scanOnlyWhenEscaped, bool codePageEscapes);
// The variables after the first '?' of a movie URL go into the clip's object
// (inside a security scope of the object's context).
void LoadQueryVariables(ScriptRuntime& rt, ScriptObject* object, const char* url, int version,
                        bool scanOnlyWhenEscaped);
// The text with every byte but the ASCII letters and digits as "%XX".
std::string EscapeAllButAlphanumerics(const char* text);

}  // namespace vxm
