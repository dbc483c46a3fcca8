/*
 * Keeps each selection in one heap block, the struct followed directly by one byte per glyph,
 * which is why bytes() starts at this + 1 and Free releases both together.
 */
#include "player/display/static_text_selection.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"

namespace vxm {

StaticTextSelection* StaticTextSelection::Create(uint32_t count, const StaticTextSelection* previous) {
  void* block = MemAlloc(sizeof(StaticTextSelection) + count);
  if (block == nullptr) return nullptr;
  auto* s = new (block) StaticTextSelection();
  s->glyphCount = count;
  std::memset(s->bytes(), 0, count);
  if (previous != nullptr) {
    s->red = previous->red, s->green = previous->green, s->blue = previous->blue, s->alpha = previous->alpha;
  }
  return s;
}

void StaticTextSelection::Free(StaticTextSelection* selection) {
  if (selection == nullptr) return;
  selection->~StaticTextSelection();
  MemFree(selection);
}

// Run after writing bytes(), as selectedCount does not follow them; bytes 0, 1, 7 count as 2.
void StaticTextSelection::Recount() {
  uint32_t n = 0;
  for (uint32_t i = 0; i < glyphCount; ++i) n += bytes()[i] != 0;
  selectedCount = n;
}

}  // namespace vxm
