/*
 * Keeps one chain of fields per name: a string-keyed table stores the first field's address as an
 * integer, and the others follow through nextBinding. Adding pushes at the front, so the latest
 * field comes first; changes further down a chain never touch the table.
 */
#include "player/input/text_bindings.h"

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

TextBindings::TextBindings() : table_(15, 0) { table_.SetFlags(StringHashTable::kOwnsKeys); }

bool TextBindings::SetHead(const char* name, BoundTextField* field) {
  // The table owns its keys: a replaced pair frees the stored copy and keeps this one.
  char* key = StrDup(name);
  if (key == nullptr) return false;
  // A zero return means the key was not taken over, so the copy is freed here.
  if (table_.Insert(key, reinterpret_cast<uintptr_t>(field)) == 0) {
    MemFree(key);
    return false;
  }
  return true;
}

bool TextBindings::Add(const char* name, BoundTextField* field) {
  if (name == nullptr || field == nullptr) return false;
  auto* head = reinterpret_cast<BoundTextField*>(table_.Lookup(name));
  // The field's link is written only after the head is stored, so a failed insert leaves
  // nextBinding as it was.
  if (!SetHead(name, field)) return false;
  field->nextBinding = head;
  return true;
}

void TextBindings::Remove(const char* name, BoundTextField* field) {
  if (name == nullptr || field == nullptr) return;
  auto* head = reinterpret_cast<BoundTextField*>(table_.Lookup(name));
  if (head == nullptr) return;
  if (head == field) {
    BoundTextField* next = field->nextBinding;
    field->nextBinding = nullptr;
    if (next == nullptr || !SetHead(name, next)) table_.Remove(name);
    return;
  }
  // Looks one field ahead so the predecessor's link can be rewritten: removing B from A, B, C
  // makes A point to C. A field not in the chain changes nothing.
  for (BoundTextField* f = head; f->nextBinding != nullptr; f = f->nextBinding) {
    if (f->nextBinding == field) {
      f->nextBinding = field->nextBinding;
      field->nextBinding = nullptr;
      return;
    }
  }
}

BoundTextField* TextBindings::First(const char* name) const {
  return name != nullptr ? reinterpret_cast<BoundTextField*>(table_.Lookup(name)) : nullptr;
}

}  // namespace vxm
