// StringBuffer::AppendUrlVariables: the one string-buffer operation that
// reads script objects.
#include <cstring>

#include "core/script/conversions.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/base/string_buffer.h"

namespace vxm {

// Appends the visible members as encoded name=value pairs. With members a = 1 and b = 2 visited in
// that order, a buffer holding "page" becomes "page?a=1&b=2".
void StringBuffer::AppendUrlVariables(ScriptRuntime& rt, ScriptObject* object, int version,
                                      bool no_leading_question_mark, bool use_code_page) {
  if (object == nullptr) return;
  bool ampersands = no_leading_question_mark;
  // Any of these characters already in the buffer means variables or a query have begun, so "x=1"
  // continues with '&'.
  if (data_ != nullptr && std::strpbrk(data_, "=&?") != nullptr) ampersands = true;
  char separator = ampersands ? '&' : '?';
  PropIterator it;
  it.Init(object, false);
  while (PropEntry* entry = it.Next()) {
    if (entry->HasAttr(kAttrDontEnum)) continue;
    ScriptValue nameValue = entry->GetName();
    if (!nameValue.IsStringOrName()) continue;
    char* name = nameValue.GetStringCopy(rt);
    // Members whose names begin with '$' are left out.
    if (name == nullptr || name[0] == '$') {
      MemFree(name);
      continue;
    }
    // Converting the value before anything is appended means a failure skips the whole pair and
    // leaves no dangling name.
    char* value = ValueToCString(rt, entry->value);
    if (value == nullptr) {
      MemFree(name);
      continue;
    }
    AppendChar(separator);
    separator = '&';
    AppendUrlEncoded(name, version, true, use_code_page);
    AppendChar('=');
    AppendUrlEncoded(value, version, true, use_code_page);
    MemFree(value);
    MemFree(name);
  }
}

}  // namespace vxm
