/*
 * Links and unlinks heap nodes through the one head pointer and walks them in order.
 */
#include "player/ptr_list.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

bool PtrList::PushFront(void* item) {
  auto* node = static_cast<PtrListNode*>(MemAlloc(sizeof(PtrListNode)));
  if (node == nullptr) return false;
  node->item = item;
  node->next = first;
  first = node;
  return true;
}

void PtrList::Remove(void* item) {
  // link addresses the pointer that leads to the node, so the first node needs no special case.
  for (PtrListNode** link = &first; *link != nullptr; link = &(*link)->next) {
    PtrListNode* node = *link;
    if (node->item == item) {
      *link = node->next;
      MemFree(node);
      return;
    }
  }
}

void PtrList::Clear() {
  while (first != nullptr) {
    PtrListNode* node = first;
    first = node->next;
    MemFree(node);
  }
}

void* PtrListIterator::Next() {
  if (node_ == nullptr) return nullptr;
  void* item = node_->item;
  // Stepping on first means the returned item's node is no longer needed by the walk.
  node_ = node_->next;
  return item;
}

}  // namespace vxm
