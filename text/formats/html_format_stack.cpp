/*
 * Saves and restores pairs of run and paragraph formats on a linked list of heap entries. Push
 * copies the formats into a new head; Pop copies them back and frees it. Clear pops with null
 * outputs, so it frees the entries without restoring anything.
 */
#include "text/formats/html_format_stack.h"

#include <new>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

bool FormatStack::Push(const char* tagName, const TextFormatRecord& run, const ParagraphFormat& paragraph) {
  if (depth_ >= kMaxDepth) return false;
  void* memory = MemAlloc(sizeof(Entry));
  if (memory == nullptr) return false;
  Entry* entry = new (memory) Entry;
  // The entry is linked only after its name is copied, so a failure here leaves the stack and its
  // depth unchanged.
  if (tagName != nullptr && (entry->tagName = StrDup(tagName)) == nullptr) {
    entry->~Entry();
    MemFree(memory);
    return false;
  }
  entry->savedRun = run;
  entry->savedParagraph = paragraph;
  entry->next = top_;
  top_ = entry;
  ++depth_;
  return true;
}

bool FormatStack::Pop(RunFormatRecord* run, ParagraphFormat* paragraph) {
  Entry* entry = top_;
  if (entry == nullptr) return false;
  if (run != nullptr) *run = entry->savedRun;
  if (paragraph != nullptr) *paragraph = entry->savedParagraph;
  top_ = entry->next;
  --depth_;
  MemFree(entry->tagName);
  entry->~Entry();
  MemFree(entry);
  return true;
}

bool FormatStack::TopIs(const char* name) const {
  return top_ != nullptr && top_->tagName != nullptr && StrEqualNoCase(top_->tagName, name);
}

void FormatStack::Clear() {
  while (Pop(nullptr, nullptr)) {
  }
}

}  // namespace vxm
