// WalkStack: the explicit stack of the display-tree walks (bounds, tree
// update, render), so that script-built trees of any depth do not exhaust
// the machine stack. Entries live in MemAlloc chunks and never move. And
// VisitSubtree, the plain walk of a subtree on it.
#pragma once

#include <cstddef>
#include <new>

#include "core/memory/mem_alloc.h"

namespace vxm {

template <typename T>
class WalkStack {
 public:
  static constexpr size_t kChunk = 64;

  WalkStack() = default;
  ~WalkStack() {
    while (count_ > 0) Pop();
    for (size_t i = 0; i < chunkCount_; ++i) MemFree(chunks_[i]);
    MemFree(chunks_);
  }
  WalkStack(const WalkStack&) = delete;
  WalkStack& operator=(const WalkStack&) = delete;

  // A default-constructed entry on top, or null when memory ran out.
  T* Push() {
    if (count_ == chunkCount_ * kChunk && !Grow()) return nullptr;
    T* slot = Slot(count_);
    ++count_;
    return new (slot) T();
  }
  void Pop() { Slot(--count_)->~T(); }
  T& Top() { return *Slot(count_ - 1); }
  T& At(size_t i) { return *Slot(i); }
  size_t count() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  T* Slot(size_t i) { return reinterpret_cast<T*>(chunks_[i / kChunk]) + i % kChunk; }
  bool Grow() {
    if (chunkCount_ == chunkCapacity_) {
      const size_t next = chunkCapacity_ == 0 ? 8 : chunkCapacity_ * 2;
      auto* grown = static_cast<void**>(MemAlloc(next * sizeof(void*)));
      if (grown == nullptr) return false;
      for (size_t i = 0; i < chunkCount_; ++i) grown[i] = chunks_[i];
      MemFree(chunks_);
      chunks_ = grown;
      chunkCapacity_ = next;
    }
    void* chunk = MemAlloc(kChunk * sizeof(T));
    if (chunk == nullptr) return false;
    chunks_[chunkCount_++] = chunk;
    return true;
  }

  void** chunks_ = nullptr;
  size_t chunkCount_ = 0;
  size_t chunkCapacity_ = 0;
  size_t count_ = 0;
};

// Visits the object and its descendants, each before its children (the last
// child first). When memory runs out for the stack, the siblings not yet on
// it are left out.
template <typename Object, typename Visit>
void VisitSubtree(Object* top, Visit visit) {
  WalkStack<Object*> stack;
  Object** first = stack.Push();
  if (first == nullptr) return;
  *first = top;
  while (!stack.empty()) {
    Object* o = stack.Top();
    stack.Pop();
    visit(o);
    for (Object* child = o->firstChild; child != nullptr; child = child->next) {
      Object** next = stack.Push();
      if (next == nullptr) break;
      *next = child;
    }
  }
}

}  // namespace vxm
