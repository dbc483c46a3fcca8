/*
 * Sorts an array by ordering a list of indices over a snapshot of its elements, then writes the
 * elements back or returns the indices. Sort drives the run: it takes the snapshot, tries the
 * shortcut for distinct primitives, falls back to the quicksort, and then applies the descending,
 * unique and index options. Comparisons go through Compare, which picks the compare function, the
 * fields or the plain options. Compare functions run as script on the interpreter's stack, so the
 * snapshot stays rooted and counted throughout, and a set abortFlag ends the comparing.
 */
#include "builtins/language/array_sorter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/script/conversions.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/global_object.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/value_stack.h"
#include "player/player.h"

namespace vxm {
namespace {

// Sign of a unit-by-unit comparison; a missing text counts as empty.
double CompareTexts(Player& player, ScriptValue a, ScriptValue b, bool caseInsensitive) {
  ScriptString* sa = ValueToScriptString(player, a);
  ScriptString* sb = ValueToScriptString(player, b);
  if (caseInsensitive) {
    if (sa != nullptr) sa = sa->ToUpper(player.collector());
    if (sb != nullptr) sb = sb->ToUpper(player.collector());
  }
  // Done after the folding, so that a null from either the conversion or ToUpper ends up as the
  // empty string.
  if (sa == nullptr) sa = player.emptyString();
  if (sb == nullptr) sb = player.emptyString();
  return ScriptString::Compare(sa, sb);
}

// Keeps the element values reachable and counted while compare functions run.
class PinnedValues {
 public:
  PinnedValues(GarbageCollector* gc, int32_t n)
      : values_(static_cast<ScriptValue*>(MemAlloc(sizeof(ScriptValue) * size_t(n)))), n_(n) {
    if (values_ == nullptr) return;
    // The slots get a value before the root is registered, so that the collector does not scan
    // uninitialized memory.
    for (int32_t i = 0; i < n; ++i) values_[i].SetUndefined();
    root_ = new GcRoot(gc, values_, sizeof(ScriptValue) * size_t(n));
  }
  ~PinnedValues() {
    if (values_ == nullptr) return;
    // The root must be gone before the values are released and the buffer is freed.
    delete root_;
    for (int32_t i = 0; i < n_; ++i) values_[i].ReleaseRef();
    MemFree(values_);
  }
  PinnedValues(const PinnedValues&) = delete;
  PinnedValues& operator=(const PinnedValues&) = delete;

  bool ok() const { return values_ != nullptr; }
  // Takes a count on v but releases nothing, so each index is to be set once, over the undefined
  // put there by the constructor.
  void Set(int32_t i, ScriptValue v) {
    v.AddRef();
    values_[i] = v;
  }
  const ScriptValue* data() const { return values_; }

 private:
  ScriptValue* values_;
  int32_t n_;
  GcRoot* root_ = nullptr;
};

}  // namespace

// The descending bit is split off into descending_, so comparisons with options_ run in ascending
// order and Sort does the reversing. Bits within the fields are kept as given.
ArraySorter::ArraySorter(Player& player, ScriptObject* compare, int32_t options, bool sortOn,
                         std::vector<SortField> fields)
    : player_(player),
      compare_(compare),
      options_(options & ~kSortDescending),
      descending_((options & kSortDescending) != 0),
      sortOn_(sortOn),
      fields_(std::move(fields)) {}

double ArraySorter::CompareByOptions(ScriptValue a, ScriptValue b, int32_t options) {
  a = a.LookThrough();
  b = b.LookThrough();
  double r;
  // Numbers compare as numbers only if both sides are numbers; a mixed pair is compared as text.
  // Without NUMERIC, 10 comes before 9, because "1" is less than "9". A NaN is neither greater nor
  // less and so ties with every number.
  if ((options & kSortNumeric) != 0 && a.IsNumber() && b.IsNumber()) {
    double x = a.NumberValue(), y = b.NumberValue();
    r = x > y ? 1 : x < y ? -1 : 0;
  } else {
    r = CompareTexts(player_, a, b, (options & kSortCaseInsensitive) != 0);
  }
  return (options & kSortDescending) != 0 ? -r : r;
}

// The first field that differs decides. A field found on neither object is skipped; one found on a
// single object is compared with undefined on the other side.
double ArraySorter::CompareFields(ScriptValue a, ScriptValue b) {
  a = a.LookThrough();
  b = b.LookThrough();
  // Pairs that include a primitive have no members to compare, so the values themselves are
  // compared under the first field's options.
  if (!a.IsObject() || !b.IsObject()) {
    return CompareByOptions(a, b, fields_.empty() ? options_ : fields_[0].options);
  }
  for (const SortField& field : fields_) {
    ScriptValue va = ScriptValue::Undefined(), vb = ScriptValue::Undefined();
    bool hasA = GetMember(player_, a.Object(), field.name, &va, 0, nullptr) == 1;
    bool hasB = GetMember(player_, b.Object(), field.name, &vb, 0, nullptr) == 1;
    if (!hasA && !hasB) continue;
    double r = CompareByOptions(hasA ? va : ScriptValue::Undefined(), hasB ? vb : ScriptValue::Undefined(),
                                field.options);
    if (r != 0) return r;
  }
  return 0;
}

// Returns NaN when the call cannot be made or leaves no value. NaN is neither above 0 nor equal to
// 0, so callers treat the pair as not greater and not as duplicates.
double ArraySorter::CallCompareFunction(ScriptValue a, ScriptValue b) {
  InterpreterState* state = GetInterpreterState(player_);
  if (state == nullptr) return NAN;
  ValueStack* stack = state->stack();
  uint32_t depth = stack->count();
  // The first argument goes on top.
  if (!stack->Push(b) || !stack->Push(a)) {
    stack->Truncate(depth);
    return NAN;
  }
  double r = NAN;
  if (CallFunctionAndRun(player_, array_, nullptr, ScriptValue::Undefined(), 2, compare_) &&
      stack->count() > depth) {
    ScriptValue result = stack->Pop();
    r = ValueToNumber(player_, result);
    result.ReleaseRef();
  }
  // Brings the stack back to its starting depth whatever the call left behind.
  stack->Truncate(depth);
  return r;
}

double ArraySorter::Compare(ScriptValue a, ScriptValue b) {
  // Answers without running script or converting values, so a sort under way winds down.
  if (player_.abortFlag) return 0;
  if (compare_ != nullptr) return CallCompareFunction(a, b);
  if (sortOn_) return CompareFields(a, b);
  return CompareByOptions(a, b, options_);
}

// The quicksort of the index array. Left parts are finished before right
// parts, as a recursive sort would, but the pending right parts wait on a
// heap stack so that no input can exhaust the machine stack.
void ArraySorter::QuickSort(const ScriptValue* values, int32_t* order, int32_t n) {
  std::vector<std::pair<int32_t, int32_t>> pending;
  pending.emplace_back(0, n - 1);
  // Ties and NaN count as not greater, so they cause no swap of a two-element part.
  auto greater = [&](int32_t x, int32_t y) { return Compare(values[x], values[y]) > 0; };
  while (!pending.empty()) {
    auto [low, high] = pending.back();
    pending.pop_back();
    while (low < high && !player_.abortFlag) {
      if (low + 1 == high) {
        if (greater(order[low], order[high])) std::swap(order[low], order[high]);
        break;
      }
      // Partitions around the first element. For values 3, 1, 2 the scan from the left passes 1
      // and meets j at 2; swapping the pivot there gives 2, 1, 3, and the remaining pair is then
      // swapped to 1, 2, 3. Both scans are bounded by i, j and low, so even a contradictory
      // compare function cannot push an index out of the part.
      int32_t pivot = order[low];
      int32_t i = low + 1, j = high;
      for (;;) {
        while (i < j && greater(pivot, order[i])) ++i;
        while (j > low && !greater(pivot, order[j])) --j;
        if (i >= j) break;
        std::swap(order[i], order[j]);
      }
      if (low != j) std::swap(order[low], order[j]);
      if (j + 1 < high) pending.emplace_back(j + 1, high);
      // The pivot at j has its final place, so neither part includes it.
      high = j - 1;
    }
  }
}

// Without a compare function and with primitive elements whose keys all
// differ, every correct sort gives the order the quicksort gives, so the
// keys are computed once and sorted in n log n. False (order untouched)
// when the keys tie, mix numbers with texts under NUMERIC, hold a NaN, or
// an element is an object (its text form would call its toString).
bool ArraySorter::SortDistinctPrimitives(const ScriptValue* values, int32_t* order, int32_t n) {
  bool numeric = (options_ & kSortNumeric) != 0;
  int32_t numbers = 0;
  for (int32_t i = 0; i < n; ++i) {
    ScriptValue v = values[i].LookThrough();
    if (v.IsObject() || v.IsClipRef()) return false;
    if (v.IsNumber()) ++numbers;
  }
  // With numbers and texts mixed, some pairs would compare by value and others by text, which need
  // not form one consistent order as std::sort requires.
  if (numeric && numbers != 0 && numbers != n) return false;
  // Works on a copy, so that a later return of false leaves order as it was.
  std::vector<int32_t> sorted(order, order + n);
  if (numeric && numbers == n) {
    std::vector<double> keys(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      keys[i] = values[i].LookThrough().NumberValue();
      // A NaN key would break the strict ordering that std::sort relies on.
      if (keys[i] != keys[i]) return false;
    }
    std::sort(sorted.begin(), sorted.end(), [&](int32_t x, int32_t y) { return keys[x] < keys[y]; });
    // Equal keys are neighbours once sorted, so comparing adjacent pairs finds any tie. Tied
    // elements are left to the quicksort, whose swaps determine their order.
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (keys[sorted[i]] == keys[sorted[i + 1]]) return false;
    }
  } else {
    // The key texts may be new strings that nothing else holds, so they are pinned while further
    // conversions allocate.
    PinnedValues keys(player_.collector(), n);
    if (!keys.ok()) return false;
    bool folded = (options_ & kSortCaseInsensitive) != 0;
    for (int32_t i = 0; i < n; ++i) {
      ScriptString* text = ValueToScriptString(player_, values[i]);
      if (text != nullptr && folded) text = text->ToUpper(player_.collector());
      if (text == nullptr) return false;
      ScriptValue key;
      key.SetString(text);
      keys.Set(i, key);
    }
    auto text = [&](int32_t i) { return keys.data()[i].String(); };
    std::sort(sorted.begin(), sorted.end(),
              [&](int32_t x, int32_t y) { return ScriptString::Compare(text(x), text(y)) < 0; });
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (ScriptString::Compare(text(sorted[i]), text(sorted[i + 1])) == 0) return false;
    }
  }
  std::copy(sorted.begin(), sorted.end(), order);
  return true;
}

void ArraySorter::Sort(ScriptObject* array, ScriptValue* result) {
  array_ = array;
  int32_t n = array->GetLength(player_);
  // Such arrays are returned unsorted as the result, before memory for n elements is asked for.
  if (n <= 0 || n >= kMaxSortedElements) {
    result->SetObject(player_, array);
    return;
  }
  PinnedValues values(player_.collector(), n);
  int32_t* order = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * size_t(n)));
  if (!values.ok() || order == nullptr) {
    MemFree(order);
    result->SetObject(player_, array);
    return;
  }
  // The sort works on these copies, so a compare function that changes the array does not alter
  // what is being sorted. Holes are read as undefined.
  for (int32_t i = 0; i < n; ++i) {
    ScriptValue v = ScriptValue::Undefined();
    array->GetElement(player_, i, &v);
    values.Set(i, v);
    order[i] = i;
  }
  bool plain = compare_ == nullptr && !sortOn_;
  if (!plain || !SortDistinctPrimitives(values.data(), order, n)) QuickSort(values.data(), order, n);
  // Reverses the finished order, so tied elements change places as well, unlike with a negated
  // comparison.
  if (descending_) {
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(order[i], order[j]);
  }
  const ScriptValue* v = values.data();
  // Neighbours in sorted order are enough to find duplicates. This comes before the write-back, so
  // the array is unchanged when the result is 0. A compare function is called again here for the
  // adjacent pairs.
  if ((options_ & kSortUnique) != 0) {
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (Compare(v[order[i]], v[order[i + 1]]) == 0) {
        result->SetInt(player_, 0);
        MemFree(order);
        return;
      }
    }
  }
  // Returns the order itself and leaves the array alone: 30, 10, 20 with options 24 gives the
  // indices 1, 2, 0.
  if ((options_ & kSortReturnIndexedArray) != 0) {
    ScriptObject* indices = NewArrayObject(player_, static_cast<uint32_t>(n));
    if (indices != nullptr) {
      for (int32_t i = 0; i < n; ++i) {
        ScriptValue index;
        index.SetInt(player_, order[i]);
        indices->AppendElement(player_, index, 0);
      }
    }
    result->SetObject(player_, indices != nullptr ? indices : array);
    MemFree(order);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Reads from the snapshot, so elements already overwritten in the array are not lost.
    // Positions that did not move are not written, which keeps an unmoved hole a hole.
    if (order[i] != i) array->SetElementByIndex(player_, i, v[order[i]]);
  }
  MemFree(order);
  result->SetObject(player_, array);
}

}  // namespace vxm
