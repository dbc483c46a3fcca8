// PtrList: a singly linked list of untyped pointers (newest first) that the
// display list keeps its small registries in; the list owns its nodes only.
#pragma once

namespace vxm {

struct PtrListNode {
  void* item;
  PtrListNode* next;
};

class PtrList {
 public:
  // A new first node; when no node can be had the item is not added and the
  // list stays as it was (false).
  bool PushFront(void* item);
  // Unlinks the first node, from the front, holding the item.
  void Remove(void* item);
  // Frees every node.
  void Clear();
  bool IsEmpty() const { return first == nullptr; }

  PtrListNode* first = nullptr;
};

// Walks a list; the item just returned may be removed during the walk.
class PtrListIterator {
 public:
  explicit PtrListIterator(const PtrList& list) : node_(list.first) {}
  // Null at the end of the walk (and for a null item).
  void* Next();

 private:
  PtrListNode* node_;
};

}  // namespace vxm
