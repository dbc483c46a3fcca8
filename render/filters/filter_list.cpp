/*
 * Keeps filters in a doubly linked list threaded through their own next and prev fields, and owns
 * the nodes. Append takes a filter over, Clear deletes them, Assign clears and then appends
 * clones, and Equals walks two lists in step, so order matters. BitmapFilter's allocation
 * operators and the probe behind Outset are here too.
 */
#include "render/filters/filter_list.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

// Being noexcept, it makes a new expression yield null without running the constructor when
// MemAlloc gives null; the null tests in the Clone methods depend on that.
void* BitmapFilter::operator new(size_t size) noexcept { return MemAlloc(size); }
void BitmapFilter::operator delete(void* pointer) { MemFree(pointer); }

const char* FilterClassName(int32_t type) {
  static const char* const kNames[kFilterTypeCount] = {
      "vexil.filters.DropShadowFilter",   "vexil.filters.BlurFilter",
      "vexil.filters.GlowFilter",         "vexil.filters.BevelFilter",
      "vexil.filters.GradientGlowFilter", "vexil.filters.ConvolutionFilter",
      "vexil.filters.ColorMatrixFilter",  "vexil.filters.GradientBevelFilter",
      "vexil.filters.DisplacementMapFilter",
  };
  return type >= 0 && type < kFilterTypeCount ? kNames[type] : "";
}

void FilterList::Clear() {
  BitmapFilter* f = head;
  while (f != nullptr) {
    // Read before the delete, which frees the node holding the link.
    BitmapFilter* following = f->next;
    delete f;
    f = following;
  }
  head = tail = nullptr;
  count = 0;
}

void FilterList::Append(BitmapFilter* filter) {
  if (filter == nullptr) return;
  filter->next = nullptr;
  filter->prev = tail;
  if (tail == nullptr) {
    head = filter;
  } else {
    tail->next = filter;
  }
  tail = filter;
  ++count;
}

FilterList& FilterList::Assign(const FilterList& other) {
  // Without this test Clear would destroy the very filters about to be cloned.
  if (&other == this) return *this;
  Clear();
  for (const BitmapFilter* f = other.head; f != nullptr; f = f->next) Append(f->Clone());
  return *this;
}

bool FilterList::Equals(const FilterList& other) const {
  if (&other == this) return true;
  if (count != other.count) return false;
  const BitmapFilter* a = head;
  const BitmapFilter* b = other.head;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->GetType() != b->GetType() || !a->Equals(*b)) return false;
  }
  return a == nullptr && b == nullptr;
}

}  // namespace vxm

namespace vxm {

SPoint BitmapFilter::Outset(const double scale[2]) const {
  const SRect unitRect = {0, 100, 0, 100};
  SRect out;
  // Probes with a 100 x 100 rectangle at the origin: a result starting at xmin -7 means 7 pixels
  // of growth to the left.
  GetFilterRect(&unitRect, &unitRect, &out, 1, scale);
  if (out.IsEmpty()) return {0, 0};
  return {out.xmin < 0 ? -out.xmin : 0, out.ymin < 0 ? -out.ymin : 0};
}

}  // namespace vxm
