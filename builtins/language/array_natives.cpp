// Table 252 (Array): the constructor and the prototype methods; sort and
// sortOn go through ArraySorter.
#include <string>
#include <vector>

#include "builtins/language/array_sorter.h"
#include "builtins/language/call_version.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/string_ranges.h"
#include "core/script/conversions.h"
#include "core/base/float_to_int.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/player.h"

namespace vxm {
namespace {

// The values are compared with call->methodIndex, from kConstructor at 0 to kSortOn at 12, so
// inserting or moving a name shifts the numbers of those behind it.
enum ArrayMethod {
  kConstructor, kPush, kPop, kConcat, kShift, kUnshift, kSlice, kJoin, kSplice, kToString, kSort,
  kReverse, kSortOn,
};

// An argument passed as undefined counts as left out, so slice(undefined, 2) starts at 0.
bool Given(const NativeCall* call, int i) { return i < call->argc && !call->argv[i].IsUndefined(); }

bool IsArray(ScriptValue v) {
  v = v.LookThrough();
  return v.IsObject() && v.Object()->classCode() == kClassArray;
}

// A hole reads as undefined here; callers that must tell the two apart, as Reverse does, use the
// result of GetElement instead.
ScriptValue ElementOrUndefined(Player& player, ScriptObject* array, int32_t i) {
  ScriptValue v = ScriptValue::Undefined();
  array->GetElement(player, i, &v);
  return v;
}

// Element values copied out while the array is rebuilt, reachable for the
// collector and counted.
class HeldValues {
 public:
  // Reserve must come before the first Add and cover all of them. The root is tied to the vector's
  // buffer, and growth beyond the capacity would move the values away from what the collector
  // scans.
  explicit HeldValues(Player& player) : player_(player) {}
  ~HeldValues() {
    // The root goes first, so the collector no longer looks at the buffer while the counts are
    // given back.
    delete root_;
    for (ScriptValue v : values_) v.ReleaseRef();
  }
  HeldValues(const HeldValues&) = delete;
  HeldValues& operator=(const HeldValues&) = delete;

  void Reserve(size_t n) {
    values_.reserve(n);
    root_ = new GcRoot(player_.collector(), values_.data(), sizeof(ScriptValue) * values_.capacity());
  }
  void Add(ScriptValue v) {
    v.AddRef();
    values_.push_back(v);
  }
  const std::vector<ScriptValue>& values() const { return values_; }

 private:
  Player& player_;
  std::vector<ScriptValue> values_;
  GcRoot* root_ = nullptr;
};

// A plain call makes a new array from its arguments, so Array(5) holds one element 5. With new,
// the object already made is turned into an array, and a single number sets its length instead:
// new Array(5) has length 5.
void Construct(NativeCall* call) {
  Player& player = *call->player;
  if (!call->isConstruct) {
    ScriptObject* array = NewArrayObject(player, static_cast<uint32_t>(call->argc));
    if (array == nullptr) return;
    for (int32_t i = 0; i < call->argc; ++i) array->AppendElement(player, call->argv[i], 0);
    call->result.SetObject(player, array);
    return;
  }
  if (!call->thisValue.IsObject()) return;
  ScriptObject* object = call->thisValue.Object();
  object->setClassCode(kClassArray);
  if (call->argc == 1 && call->argv[0].IsNumber()) {
    double d = call->argv[0].NumberValue();
    // NaN fails the comparison with itself and gives length 0; a fraction is cut off, so 3.7 gives
    // 3.
    object->SetLength(player, d != d ? 0 : TruncateInt32(d), true);
    return;
  }
  if (call->argc == 0) {
    object->SetLength(player, 0, true);
    return;
  }
  for (int32_t i = 0; i < call->argc; ++i) object->AppendElement(player, call->argv[i], 0);
}

// The length is read once up front, and holes in from arrive in to as undefined elements.
void AppendAll(Player& player, ScriptObject* to, ScriptObject* from) {
  int32_t n = from->GetLength(player);
  for (int32_t i = 0; i < n; ++i) to->AppendElement(player, ElementOrUndefined(player, from, i), 0);
}

// Array arguments are spread one level deep and other values are appended whole: [1].concat([2,
// [3]], 4) gives 1, 2, [3], 4. The new array is put into call->result before it is filled.
void Concat(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  ScriptObject* result = NewArrayObject(player, 0);
  if (result == nullptr) return;
  call->result.SetObject(player, result);
  AppendAll(player, result, self);
  for (int i = 0; i < call->argc; ++i) {
    if (IsArray(call->argv[i])) AppendAll(player, result, call->argv[i].LookThrough().Object());
    else result->AppendElement(player, call->argv[i], 0);
  }
}

void Slice(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  int64_t n = self->GetLength(player);
  int64_t start = Given(call, 0) ? ValueToInt32(player, call->argv[0]) : 0;
  int64_t end = Given(call, 1) ? ValueToInt32(player, call->argv[1]) : n;
  // The difference of the two bounds becomes an unsigned size below, so this relies on a range
  // whose end is not before its start.
  StringRange range = ClampSliceRange(start, end, n);
  ScriptObject* result = NewArrayObject(player, static_cast<uint32_t>(range.end - range.start));
  if (result == nullptr) return;
  call->result.SetObject(player, result);
  for (int64_t i = range.start; i < range.end; ++i) {
    result->AppendElement(player, ElementOrUndefined(player, self, static_cast<int32_t>(i)), 0);
  }
}

// join passes withArgument as true, toString as false so that its arguments are ignored. An
// explicitly passed undefined is still converted and used as separator, because argc is tested
// rather than Given. If a conversion fails, the result stays unset.
void Join(NativeCall* call, ScriptObject* self, bool withArgument) {
  Player& player = *call->player;
  std::string separator = ",";
  if (withArgument && call->argc >= 1) {
    char* text = ValueToCString(player, call->argv[0]);
    if (text == nullptr) return;
    separator = text;
    MemFree(text);
  }
  std::string joined;
  int32_t n = self->GetLength(player);
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) joined += separator;
    char* text = ValueToCString(player, ElementOrUndefined(player, self, i));
    if (text == nullptr) return;
    // The text is copied into joined, so the converted buffer can be freed in the same round.
    joined += text;
    MemFree(text);
  }
  call->result.SetStringForVersion(player, joined.c_str(), CallMovieVersion(call));
}

// Rebuilds the array from start on. For elements 0 to 4, splice(1, 2, x) returns elements 1 and 2,
// holds 3 and 4 in tail, cuts the array to length 1 and appends x, 3, 4. Without a usable first
// argument nothing changes.
void Splice(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  if (!Given(call, 0)) return;
  int64_t length = self->GetLength(player);
  // Only the start of the clamped range is used, so the 0 given as its end has no effect on the
  // splice.
  int64_t start = ClampSliceRange(ValueToInt32(player, call->argv[0]), 0, length).start;
  int64_t count = length - start;
  if (call->argc >= 2) {
    // An undefined or negative count leaves the array alone and the result unset, while a missing
    // count removes everything from start on.
    if (call->argv[1].IsUndefined()) return;
    int64_t asked = ValueToInt32(player, call->argv[1]);
    if (asked < 0) return;
    // With length 5, start 3 and 10 asked for, count becomes 2. The sum is taken in 64 bits, so a
    // huge count cannot overflow it.
    count = start + asked > length ? length - start : asked;
  }
  ScriptObject* removed = NewArrayObject(player, static_cast<uint32_t>(count));
  if (removed == nullptr) return;
  call->result.SetObject(player, removed);
  // The elements behind the removed ones are counted here before their slots are deleted;
  // otherwise the deletion could drop the last reference to them.
  HeldValues tail(player);
  tail.Reserve(static_cast<size_t>(length - start - count));
  for (int64_t i = start; i < start + count; ++i) {
    removed->AppendElement(player, ElementOrUndefined(player, self, static_cast<int32_t>(i)), 0);
  }
  for (int64_t i = start + count; i < length; ++i) tail.Add(ElementOrUndefined(player, self, static_cast<int32_t>(i)));
  for (int64_t i = start; i < length; ++i) self->DeleteProperty(player, player.InternIndex(static_cast<int32_t>(i)));
  self->SetLength(player, static_cast<int32_t>(start), true);
  for (int i = 2; i < call->argc; ++i) self->AppendElement(player, call->argv[i], 0);
  for (ScriptValue v : tail.values()) self->AppendElement(player, v, 0);
}

void Reverse(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  int32_t n = self->GetLength(player);
  // Stops before the middle element of an odd length: for n = 5 the pairs are 0 and 4, then 1 and
  // 3.
  for (int32_t i = 0; i < n - 1 - i; ++i) {
    int32_t j = n - 1 - i;
    ScriptValue a = ScriptValue::Undefined(), b = ScriptValue::Undefined();
    bool hasA = self->GetElement(player, i, &a);
    bool hasB = self->GetElement(player, j, &b);
    // Writing b to slot i drops that slot's hold on a, so a needs its own count until it is stored
    // at j.
    a.AddRef();
    // A hole is moved as a hole: the slot opposite it is deleted rather than set to undefined.
    if (hasB) self->SetElementByIndex(player, i, b);
    else self->DeleteProperty(player, player.InternIndex(i));
    if (hasA) self->SetElementByIndex(player, j, a);
    else self->DeleteProperty(player, player.InternIndex(j));
    a.ReleaseRef();
  }
  call->result.SetObject(player, self);
}

// Unlike ValueToInt32 this converts nothing: the text "16" gives 0, not 16.
int32_t NumberOption(ScriptValue v) {
  v = v.LookThrough();
  return v.IsNumber() ? ToInt32(v.NumberValue()) : 0;
}

// The first argument is either the compare function, where any object is accepted, or a number of
// options. Another kind of value, undefined included, returns without sorting and without a
// result.
void Sort(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  ScriptObject* compare = nullptr;
  int32_t options = 0;
  if (call->argc >= 1) {
    ScriptValue first = call->argv[0].LookThrough();
    if (first.IsObject()) compare = first.Object();
    else if (first.IsNumber()) options = ToInt32(first.NumberValue());
    else return;
  }
  // A number in second place replaces options taken from the first argument; with sort(f, 8) the
  // function compares and 8 asks for the indices.
  if (call->argc >= 2 && call->argv[1].LookThrough().IsNumber()) options = NumberOption(call->argv[1]);
  ArraySorter sorter(player, compare, options, false, {});
  sorter.Sort(self, &call->result);
}

void SortOn(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  if (call->argc == 0) return;
  ScriptValue names = call->argv[0].LookThrough();
  ScriptValue second = call->argc >= 2 ? call->argv[1].LookThrough() : ScriptValue::Undefined();
  std::vector<SortField> fields;
  int32_t options = 0;
  // Each listed name becomes a sort field in list order. An options array counts only when it is
  // as long as the list of names; one of another length leaves the options at 0.
  if (IsArray(names)) {
    ScriptObject* list = names.Object();
    int32_t n = list->GetLength(player);
    for (int32_t i = 0; i < n; ++i) fields.push_back({ValueToName(player, ElementOrUndefined(player, list, i)), 0});
    if (IsArray(second) && second.Object()->GetLength(player) == n) {
      for (int32_t i = 0; i < n; ++i) {
        fields[i].options = ValueToInt32(player, ElementOrUndefined(player, second.Object(), i));
      }
      // The sort as a whole takes the options of the first field, without the descending bit,
      // which that field already applies in its own comparisons. Options [18, 16] give fields with
      // 18 and 16 and a sort with 16.
      options = n > 0 ? fields[0].options & ~kSortDescending : 0;
    } else if (!second.IsObject()) {
      // One option value for the sort and every field; its descending bit
      // reverses the sorted order once.
      options = ValueToInt32(player, second);
      for (SortField& field : fields) field.options = options & ~kSortDescending;
    }
  } else if (names.IsObject()) {
    // An object that is no array adds no field, so two object elements compare as equal and the
    // options decide between the other pairs.
    options = NumberOption(second);
  } else {
    options = NumberOption(second);
    fields.push_back({ValueToName(player, names), options & ~kSortDescending});
  }
  ArraySorter sorter(player, nullptr, options, true, std::move(fields));
  sorter.Sort(self, &call->result);
}

}  // namespace

// The constructor is handled before the test of thisValue because a plain call builds its own
// array and needs no object. The other methods do nothing without one.
void ArrayNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex == kConstructor) return Construct(call);
  if (!call->thisValue.IsObject()) return;
  ScriptObject* self = call->thisValue.Object();
  switch (call->methodIndex) {
    case kPush:
      for (int i = 0; i < call->argc; ++i) self->AppendElement(player, call->argv[i], 0);
      call->result.SetInt(player, self->GetLength(player));
      return;
    case kPop: {
      ScriptValue last = ScriptValue::Undefined();
      if (self->PopElement(player, &last)) call->result = last.LookThrough();
      return;
    }
    case kConcat:
      return Concat(call, self);
    case kShift: {
      ScriptValue first = ElementOrUndefined(player, self, 0);
      // The element is taken before the shift moves the others down over index 0.
      call->result = first.LookThrough();
      self->ShiftElements(player, -1);
      return;
    }
    case kUnshift:
      if (call->argc > 0) {
        // Makes room first, then fills it: [3].unshift(1, 2) moves 3 to index 2, writes 1 and 2
        // below it and returns 3, the new length.
        self->ShiftElements(player, call->argc);
        for (int i = 0; i < call->argc; ++i) self->SetElementByIndex(player, i, call->argv[i]);
      }
      call->result.SetInt(player, self->GetLength(player));
      return;
    case kSlice:
      return Slice(call, self);
    case kJoin:
      return Join(call, self, true);
    case kToString:
      return Join(call, self, false);
    case kSplice:
      return Splice(call, self);
    case kSort:
      return Sort(call, self);
    case kReverse:
      return Reverse(call, self);
    case kSortOn:
      return SortOn(call, self);
    default:
      return;
  }
}

}  // namespace vxm
