// Helpers of the collector tests: a collector on a private page heap, and
// object handles that the machine stack does not see as pointers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "platform/system/thread_stack.h"

namespace vxm::gctest {

constexpr uint64_t kMagic = 0x5EED5EED5EED5EEDull;
constexpr uintptr_t kHideMask = 0xA5A5A5A5A5A5A5A5ull;

// A stack word that is not a pointer but tells where the object is.
inline uintptr_t Hide(const void* p) { return uintptr_t(p) ^ kHideMask; }
template <class T = void>
inline T* Reveal(uintptr_t hidden) { return reinterpret_cast<T*>(hidden ^ kHideMask); }

// Zeroes dead stack below the caller, so earlier calls leave no stale pointers.
__attribute__((noinline)) inline void ScrubStack() { ZeroDeadStack(CurrentStackPointer() - 64 * 1024); }

// A traced object without a destructor: word 1 keeps kMagic until freed.
struct Cell {
  uintptr_t link;
  uint64_t magic;
  uintptr_t a;
  uintptr_t b;
};

// A finalizable object that counts its destructions.
struct Node : GcObject {
  uint64_t magic = kMagic;
  Node* next = nullptr;
  void* other = nullptr;
  int* destroyed = nullptr;
  bool* sawMagicAtDestruction = nullptr;
  ~Node() override {
    if (destroyed) ++*destroyed;
    if (sawMagicAtDestruction) *sawMagicAtDestruction = magic == kMagic;
  }
};

// Stores the hidden object's address plus offset into a word; done out of
// line so the caller's frame keeps no plain pointer.
__attribute__((noinline)) inline void StoreRevealed(uintptr_t* word, uintptr_t hidden, uintptr_t offset = 0) {
  *word = uintptr_t(Reveal(hidden)) + offset;
}

class GcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap = new PageHeap;
    gc = new GarbageCollector(heap);
    ASSERT_TRUE(gc->valid());
    gc->SetStress(GcStressMode{});  // exact tests: no extra collections
    ScrubStack();
  }
  void TearDown() override {
    delete gc;
    EXPECT_EQ(heap->PagesInUse(), 0u) << "the collector returns every page";
    delete heap;
  }

  // Allocates a cell with kMagic; returns it hidden.
  __attribute__((noinline)) uintptr_t NewCell(uint32_t flags = kGcTraced) {
    Cell* c = static_cast<Cell*>(gc->Alloc(sizeof(Cell), flags));
    c->magic = kMagic;
    return Hide(c);
  }
  // Stores a new cell in each of the n root words; the cells, hidden.
  __attribute__((noinline)) std::vector<uintptr_t> NewRootedCells(uintptr_t* words, size_t n) {
    std::vector<uintptr_t> hidden;
    for (size_t i = 0; i < n; ++i) {
      hidden.push_back(NewCell());
      StoreRevealed(&words[i], hidden.back());
    }
    return hidden;
  }
  // A large traced object (a Cell at its start), hidden.
  __attribute__((noinline)) uintptr_t NewLargeCell(size_t size) {
    Cell* c = static_cast<Cell*>(gc->Alloc(size, kGcTraced));
    c->magic = kMagic;
    return Hide(c);
  }
  // Right after a collection: survivors stay marked until the next cycle
  // (dead objects in partly used blocks are swept lazily, later).
  __attribute__((noinline)) bool Alive(uintptr_t hidden) { return gc->IsMarked(Reveal(hidden)) && Reveal<Cell>(hidden)->magic == kMagic; }

  PageHeap* heap = nullptr;
  GarbageCollector* gc = nullptr;
};

// Links the hidden from-cell's field to the hidden to-cell through the barrier.
__attribute__((noinline)) inline void LinkCells(uintptr_t from, uintptr_t Cell::*field, uintptr_t to) {
  Cell* c = Reveal<Cell>(from);
  StoreWithBarrier(c, &(c->*field), uintptr_t(Reveal(to)));
}

// A root range over an array of words in untraced memory.
struct RootArray {
  RootArray(GarbageCollector* gc, size_t n) : words(new uintptr_t[n]()), root(gc, words, n * sizeof(uintptr_t)) {}
  ~RootArray() { delete[] words; }
  uintptr_t* words;
  GcRoot root;
};

}  // namespace vxm::gctest
