// The record's text of a placed field that no variable binds: shown once,
// as plain text (UTF-8 from version 6, code-page text below).
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"
#include "text/fields/edit_text.h"

namespace vxm {

void EditText::ShowInitialText() {
  if (initialText == nullptr || (boundPath != nullptr && boundPath[0] != 0)) return;
  const int version = GetMovieVersion();
  uint16_t* units = version >= 6 ? Utf8ToUtf16(initialText)
                                 : MultiByteToUtf16(initialText, 0, static_cast<int32_t>(std::strlen(initialText)));
  if (units == nullptr) return;
  int32_t n = 0;
  while (units[n] != 0) ++n;
  ReplaceAllText(units, n);
  MemFree(units);
  MemFree(initialText);
  initialText = nullptr;
}

}  // namespace vxm
