// ArraySorter: one run of Array.sort or sortOn — the comparison by options,
// fields or a compare function, the quicksort over an index array, and what
// the options make of the result.
#pragma once

#include <cstdint>
#include <vector>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class ScriptObject;

enum ArraySortOption : int32_t {
  kSortCaseInsensitive = 1,
  kSortDescending = 2,
  kSortUnique = 4,
  kSortReturnIndexedArray = 8,
  kSortNumeric = 16,
};

struct SortField {
  ScriptValue name;  // interned
  int32_t options = 0;
};

class ArraySorter {
 public:
  // compare: the compare function, or null. The descending bit of options is
  // applied by reversing the sorted order.
  ArraySorter(Player& player, ScriptObject* compare, int32_t options, bool sortOn,
              std::vector<SortField> fields);

  // Sorts the elements of array; result receives the array, a new array of
  // indices, or 0 (unique sort with equal elements). Empty and overlong
  // arrays are left as they are.
  void Sort(ScriptObject* array, ScriptValue* result);

  // The comparison of two values under these option bits (NaN possible with
  // a compare function). Public for the sorter's tests.
  double Compare(ScriptValue a, ScriptValue b);

 private:
  double CompareByOptions(ScriptValue a, ScriptValue b, int32_t options);
  double CompareFields(ScriptValue a, ScriptValue b);
  double CallCompareFunction(ScriptValue a, ScriptValue b);
  void QuickSort(const ScriptValue* values, int32_t* order, int32_t n);
  bool SortDistinctPrimitives(const ScriptValue* values, int32_t* order, int32_t n);

  Player& player_;
  ScriptObject* compare_;
  ScriptObject* array_ = nullptr;
  int32_t options_;
  bool descending_;
  bool sortOn_;
  std::vector<SortField> fields_;
};

// Arrays of this many elements or more are never sorted.
constexpr int32_t kMaxSortedElements = 1073725440;

}  // namespace vxm
