// FilterList: the ordered filters of a display object, a bitmap cache or a
// placement; the list owns them.
#pragma once

#include <cstdint>

#include "render/filters/bitmap_filter.h"

namespace vxm {

class MovieReader;

struct FilterList {
  BitmapFilter* head = nullptr;
  BitmapFilter* tail = nullptr;
  int32_t count = 0;

  FilterList() = default;
  ~FilterList() { Clear(); }
  FilterList(const FilterList&) = delete;
  FilterList& operator=(const FilterList&) = delete;

  void Clear();
  // Links a filter after the last one (the list takes it over).
  void Append(BitmapFilter* filter);
  // Clones of another list's filters replace this list's (a filter that
  // cannot be cloned is left out).
  FilterList& Assign(const FilterList& other);
  bool Equals(const FilterList& other) const;
  // Reads a placement tag's filter-list record at the reader's position
  // (appending); returns the position after it. Defined with the movie reader.
  int32_t ReadFromTag(MovieReader& reader);
};

}  // namespace vxm
