/*
 * Keeps records in a singly linked list threaded through each record's own next_ field, so adding
 * one allocates nothing and a record can be in one list at a time. Records are matched to script
 * objects by pointer identity. The list owns what it holds: removing a record also deletes it.
 */
#include "core/script/shared_object_records.h"

#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

// Because this is noexcept, a null from MemAlloc makes the new expression yield null without
// running the constructor, and Add ignores that null.
void* SharedObjectRecord::operator new(size_t size) noexcept { return MemAlloc(size); }
void SharedObjectRecord::operator delete(void* pointer) { MemFree(pointer); }

void SharedObjectRecordList::Add(SharedObjectRecord* record) {
  if (record == nullptr) return;
  record->next_ = head_;
  head_ = record;
}

SharedObjectRecord* SharedObjectRecordList::Find(const void* object) const {
  for (SharedObjectRecord* r = head_; r != nullptr; r = r->next_)
    if (r->object_ == object) return r;
  return nullptr;
}

int SharedObjectRecordList::DropRecordsOf(const void* object) {
  int dropped = 0;
  // link addresses whichever pointer leads to the current record, head_ or a predecessor's next_,
  // so unlinking the first one needs no special case.
  SharedObjectRecord** link = &head_;
  while (*link != nullptr) {
    SharedObjectRecord* r = *link;
    if (r->object_ != object) {
      link = &r->next_;
      continue;
    }
    *link = r->next_;
    delete r;
    ++dropped;
  }
  return dropped;
}

void SharedObjectRecordList::DropUnmarked(const GarbageCollector* gc) {
  SharedObjectRecord** link = &head_;
  while (*link != nullptr) {
    SharedObjectRecord* r = *link;
    if (r->object_ == nullptr || gc->IsMarked(r->object_)) {
      link = &r->next_;
      continue;
    }
    *link = r->next_;
    delete r;
  }
}

void SharedObjectRecordList::DestroyAll() {
  while (head_ != nullptr) {
    SharedObjectRecord* r = head_;
    // next_ must be read before the delete that destroys it.
    head_ = r->next_;
    delete r;
  }
}

int SharedObjectRecordList::count() const {
  int n = 0;
  for (SharedObjectRecord* r = head_; r != nullptr; r = r->next_) ++n;
  return n;
}

}  // namespace vxm
