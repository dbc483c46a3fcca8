/*
 * Copies the text into url_ before freeing it, because the copy reads from that buffer.
 */
#include "core/script/load_record.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

void LoadRecord::SetUrl(char* text) {
  url_.SetText(text != nullptr ? text : "");
  MemFree(text);
}

}  // namespace vxm
