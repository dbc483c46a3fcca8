// Doubly linked lists threaded through the headers of allocator pages, named
// by their two link members: the lists known by their first block (blocks
// with room) and those known by their first and last (all of an allocator's
// blocks).
#pragma once

namespace vxm {

template <typename Block, Block* Block::*Prev, Block* Block::*Next>
struct BlockList {
  // The block becomes the list's first.
  static void PushFront(Block*& first, Block* block) {
    block->*Prev = nullptr;
    block->*Next = first;
    if (first) first->*Prev = block;
    first = block;
  }
  // Takes a block of the list out of it; its links are cleared.
  static void Unlink(Block*& first, Block* block) {
    if (block->*Prev) {
      (block->*Prev)->*Next = block->*Next;
    } else {
      first = block->*Next;
    }
    if (block->*Next) (block->*Next)->*Prev = block->*Prev;
    block->*Prev = block->*Next = nullptr;
  }
  // The block becomes the last of a list known by both ends.
  static void Append(Block*& first, Block*& last, Block* block) {
    block->*Next = nullptr;
    block->*Prev = last;
    if (last) {
      last->*Next = block;
    } else {
      first = block;
    }
    last = block;
  }
  // Takes a block out of a list known by both ends; its own links stay.
  static void Remove(Block*& first, Block*& last, Block* block) {
    if (block->*Prev) {
      (block->*Prev)->*Next = block->*Next;
    } else {
      first = block->*Next;
    }
    if (block->*Next) {
      (block->*Next)->*Prev = block->*Prev;
    } else {
      last = block->*Prev;
    }
  }
};

}  // namespace vxm
