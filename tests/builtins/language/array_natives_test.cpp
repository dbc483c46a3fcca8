/*
 * Calls the array natives directly, without running a script: a test builds arrays and objects as
 * ScriptValues, hands them to CallNative with a method index, and compares the outcome as a short
 * text such as "3:1|2|3". Sorting gets the closest look: by options, by fields and by a compare
 * function, with the exact calls that function receives, and on large or already ordered input. An
 * array value refers to its object, so a test can check both what a call returns and what it did
 * to the array. Compare functions are native callbacks set as the dispatcher of a plain object,
 * and one of them records its calls through a global pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builtins/language/array_sorter.h"
#include "builtins/language/native_dispatchers.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/global_object.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "native_call_helper.h"
#include "natives_fixture.h"

namespace vxm::test {
namespace {

// These numbers select the method within ArrayNatives and must agree with the dispatcher;
// renumbering one here would call a different method.
enum : int32_t {
  kConstructor = 0, kPush = 1, kPop = 2, kConcat = 3, kShift = 4, kUnshift = 5, kSlice = 6, kJoin = 7,
  kSplice = 8, kToString = 9, kSort = 10, kReverse = 11, kSortOn = 12,
};

class ArrayNativesTest : public NativesTest {
 protected:
  // Elements are appended to an array of length 0, so the length follows from the items. An empty
  // list gives an empty array, which the larger tests fill themselves.
  ScriptValue Array(std::initializer_list<ScriptValue> items) {
    ScriptObject* a = NewArrayObject(p(), 0);
    EXPECT_NE(a, nullptr);
    for (ScriptValue v : items) a->AppendElement(p(), v, 0);
    ScriptValue v;
    v.SetObject(p(), a);
    return Keep(v);
  }
  // With a null field name the object stays empty and the value is ignored, which is how the
  // sortOn test gets an object without x.
  ScriptValue Object(const char* field, ScriptValue value) {
    ScriptValue o;
    EXPECT_TRUE(o.SetNewObject(p()));
    if (field != nullptr) o.Object()->PutProperty(p(), p().InternNarrow(field, 8), value, 0);
    return Keep(o);
  }
  // Gives back only the result of the call. The constructor tests use CallNative directly, because
  // they pass true as its last argument and this helper doesn't.
  ScriptValue Call(ScriptValue self, int32_t index, std::initializer_list<ScriptValue> args) {
    return Keep(CallNative(p(), &ArrayNatives, index, args, self).result);
  }
  // Elements joined by '|' after the length: "3:a|b|c".
  std::string Pieces(ScriptValue array) {
    if (!array.IsObject()) return "<" + Text(array) + ">";
    ScriptObject* a = array.Object();
    int32_t n = a->GetLength(p());
    std::string out = std::to_string(n) + ":";
    for (int32_t i = 0; i < n; ++i) {
      ScriptValue e = ScriptValue::Undefined();
      // An index without an element prints as "_", so a hole can be told from a stored undefined.
      // Objects print their field x in braces: {x: 3} becomes "{3}".
      bool has = a->GetElement(p(), i, &e);
      std::string piece = !has ? "_" : e.IsObject() ? "{" + Text(Field(e, "x")) + "}" : Text(e);
      out += (i ? "|" : "") + piece;
    }
    return out;
  }
  ScriptValue Field(ScriptValue object, const char* name) {
    PropEntry* e = Own(object.Object(), name);
    return e != nullptr ? e->value : ScriptValue::Undefined();
  }
};

TEST_F(ArrayNativesTest, ConstructorForms) {
  ScriptValue self;
  ASSERT_TRUE(self.SetNewObject(p()));
  Keep(self);
  // A single number is taken as the length, leaving three holes. The text "3" further down is an
  // ordinary element instead, so that array has length 1.
  CallNative(p(), &ArrayNatives, kConstructor, {Num(3)}, self, true);
  EXPECT_EQ(Pieces(self), "3:_|_|_");
  ScriptValue text;
  ASSERT_TRUE(text.SetNewObject(p()));
  Keep(text);
  CallNative(p(), &ArrayNatives, kConstructor, {Str("3")}, text, true);
  EXPECT_EQ(Pieces(text), "1:3");
}

TEST_F(ArrayNativesTest, SortByOptions) {
  // Without options numbers compare as text, which puts "10" before "9". The options are bits and
  // may be combined.
  struct Case { int32_t options; const char* sorted; } cases[] = {
      {0, "3:1|10|9"}, {kSortNumeric, "3:1|9|10"}, {kSortNumeric | kSortDescending, "3:10|9|1"},
      {kSortDescending, "3:9|10|1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ScriptValue a = Array({Num(10), Num(9), Num(1)});
    // The sort works in place and returns the sorted array, so the result and the original must
    // both show the new order.
    EXPECT_EQ(Pieces(Call(a, kSort, {Num(c.options)})), c.sorted);
    EXPECT_EQ(Pieces(a), c.sorted);
  }
  // 2 and 10 are both numbers and compare as such, 2 first. The text "9" compares as text with
  // either of them and comes after both.
  ScriptValue mixed = Array({Num(10), Str("9"), Num(2)});
  EXPECT_EQ(Pieces(Call(mixed, kSort, {Num(kSortNumeric)})), "3:2|10|9");  // mixed pairs compare as text
  // Without case folding, capitals come before small letters: B precedes a.
  ScriptValue words = Array({Str("b"), Str("B"), Str("a")});
  EXPECT_EQ(Pieces(Call(words, kSort, {})), "3:B|a|b");
  ScriptValue folded = Array({Str("b"), Str("C"), Str("a")});
  EXPECT_EQ(Pieces(Call(folded, kSort, {Num(kSortCaseInsensitive)})), "3:a|b|C");
}

TEST_F(ArrayNativesTest, UniqueAndIndexedSortsLeaveTheArray) {
  ScriptValue twins = Array({Str("b"), Str("a"), Str("b")});
  // Two equal elements make a unique sort fail: it returns 0 and leaves the order alone.
  ScriptValue r = Call(twins, kSort, {Num(kSortUnique)});
  EXPECT_EQ(Text(r), "0");
  EXPECT_EQ(Pieces(twins), "3:b|a|b");
  ScriptValue pair = Array({Str("b"), Str("a")});
  // The result lists the old positions in sorted order: "a" was at index 1 and "b" at 0, hence
  // 1|0.
  EXPECT_EQ(Pieces(Call(pair, kSort, {Num(kSortReturnIndexedArray)})), "2:1|0");
  EXPECT_EQ(Pieces(pair), "2:b|a");
  EXPECT_TRUE(Call(pair, kSort, {Str("x")}).IsUndefined());  // a text argument does nothing
}

TEST_F(ArrayNativesTest, SortOnFieldsAndMissingFields) {
  ScriptValue a = Array({Object("x", Num(3)), Object(nullptr, Num(0)), Object("x", Num(1))});
  // An object without the field counts as greater than all others: last when ascending, first when
  // descending.
  EXPECT_EQ(Pieces(Call(a, kSortOn, {Str("x"), Num(kSortNumeric)})), "3:{1}|{3}|{<undefined>}");
  EXPECT_EQ(Pieces(Call(a, kSortOn, {Str("x"), Num(kSortNumeric | kSortDescending)})), "3:{<undefined>}|{3}|{1}");
  // Options may also be given as an array parallel to the field names, one entry for each.
  ScriptValue fields = Array({Str("x")});
  ScriptValue perField = Array({Num(kSortNumeric | kSortDescending)});
  EXPECT_EQ(Pieces(Call(a, kSortOn, {fields, perField})), "3:{<undefined>}|{3}|{1}");
}

// The comparator calls of a sort are observable: record them through a
// native compare function and check the partition order of the quicksort.
std::vector<std::pair<int, int>>* g_calls = nullptr;
// A dispatcher is a plain function without state of its own, so the calls are recorded through
// g_calls. The difference a - b is negative when a belongs first.
void RecordingCompare(NativeCall* call) {
  double a = call->argv[0].NumberValue(), b = call->argv[1].NumberValue();
  if (g_calls) g_calls->emplace_back(static_cast<int>(a), static_cast<int>(b));
  call->result.SetNumber(*call->player, a - b);
}

TEST_F(ArrayNativesTest, CompareFunctionIsCalledInQuicksortOrder) {
  ScriptValue compare;
  ScriptObject* f = nullptr;
  ASSERT_TRUE(compare.SetNewObject(p()));
  Keep(compare);
  f = compare.Object();
  f->SetNativeDispatcher(&RecordingCompare);
  // Each pair holds the first and second argument of one call. The pivot 2 is the first argument
  // throughout, so swapping the arguments would fail the test even if the array still came out
  // sorted.
  std::vector<std::pair<int, int>> calls;
  g_calls = &calls;
  ScriptValue a = Array({Num(2), Num(3), Num(1)});
  EXPECT_EQ(Pieces(Call(a, kSort, {compare})), "3:1|2|3");
  // The pointer refers to a local vector and must be cleared before that goes away.
  g_calls = nullptr;
  // Pivot 2: i stops at 3, j at 1, they swap; i moves past 1, j back past 3
  // to 1; the pivot goes to j and both parts have one element.
  std::vector<std::pair<int, int>> expected = {{2, 3}, {2, 1}, {2, 1}, {2, 3}, {2, 1}};
  EXPECT_EQ(calls, expected);
}

TEST_F(ArrayNativesTest, DeepSortsStayOffTheMachineStack) {
  // Sorted input makes every partition one-sided: ascending leaves the
  // right part, descending the left part of each pivot. Pairs of equal
  // elements keep the sort on the quicksort (distinct keys take a shortcut).
  for (bool ascending : {true, false}) {
    ScriptObject* big = NewArrayObject(p(), 0);
    ScriptValue v;
    v.SetObject(p(), big);
    Keep(v);
    // i / 2 yields 0, 0, 1, 1 up to 1499, 1499, and the other form yields the same values from
    // 1499 down to 0. Both are sorted descending, so either way 1499 ends up first and 0 last.
    for (int i = 0; i < 3000; ++i) big->AppendElement(p(), Num(ascending ? i / 2 : 1499 - i / 2), 0);
    Call(v, kSort, {Num(kSortNumeric | kSortDescending)});
    ScriptValue first, last;
    ASSERT_TRUE(big->GetElement(p(), 0, &first));
    ASSERT_TRUE(big->GetElement(p(), 2999, &last));
    EXPECT_EQ(first.NumberValue(), 1499);
    EXPECT_EQ(last.NumberValue(), 0);
  }
}

void NumericCompare(NativeCall* call) {
  call->result.SetNumber(*call->player, call->argv[0].NumberValue() - call->argv[1].NumberValue());
}

TEST_F(ArrayNativesTest, OptionSortsMatchTheQuicksortOfACompareFunction) {
  ScriptValue compare;
  ASSERT_TRUE(compare.SetNewObject(p()));
  Keep(compare);
  compare.Object()->SetNativeDispatcher(&NumericCompare);
  uint32_t seed = 12345;
  ScriptValue byOptions = Array({}), byFunction = Array({});
  std::vector<double> sorted;
  for (int i = 0; i < 2000; ++i) {
    // Unsigned arithmetic wraps, and the seed is fixed, so each run gets the same numbers. The
    // largest possible key is 1048575 * 2000 + 1999 = 2097151999, which a double holds exactly.
    seed = seed * 1103515245u + 12345u;
    // Random order; the index in the low digits keeps the keys distinct.
    const double n = static_cast<double>(seed >> 8 & 0xFFFFF) * 2000 + i;
    byOptions.Object()->AppendElement(p(), Num(n), 0);
    byFunction.Object()->AppendElement(p(), Num(n), 0);
    sorted.push_back(n);
  }
  std::sort(sorted.begin(), sorted.end());
  std::string expected = "2000:";
  for (size_t i = 0; i < sorted.size(); ++i) expected += (i ? "|" : "") + Text(Num(sorted[i]));
  ASSERT_NE(Pieces(byFunction), expected) << "the input starts unsorted";
  // Distinct keys let the option sort take its shortcut, while the compare function goes through
  // the quicksort. Both are held against std::sort.
  Call(byOptions, kSort, {Num(kSortNumeric)});
  Call(byFunction, kSort, {compare});
  EXPECT_EQ(Pieces(byOptions), expected);
  EXPECT_EQ(Pieces(byFunction), expected);
}

// Every order of a few elements, sorted by a compare function and, with
// ties, by the options: each partition size the quicksort can leave,
// two-element ones on either side of the pivot included.
TEST_F(ArrayNativesTest, EveryOrderOfAFewElementsSorts) {
  ScriptValue compare;
  ASSERT_TRUE(compare.SetNewObject(p()));
  Keep(compare);
  compare.Object()->SetNativeDispatcher(&NumericCompare);
  const struct {
    std::vector<int> values;  // ascending
    bool byFunction;
  } cases[] = {
      {{1, 2, 3}, true}, {{1, 2, 3, 4}, true}, {{1, 2, 3, 4, 5, 6}, true},
      {{1, 2, 2, 3}, false}, {{1, 1, 2, 3, 3}, false}, {{1, 2, 2, 3, 4, 4}, true},
  };
  // The values must be listed ascending: next_permutation starts from that order and stops after
  // the last one, so another start would skip some. The expected text is also built from it before
  // the loop reorders it. Equal values give fewer orders: {1, 2, 2, 3} has 12 instead of 24.
  for (const auto& c : cases) {
    std::vector<int> order = c.values;
    std::string expected = std::to_string(order.size()) + ":";
    for (size_t i = 0; i < order.size(); ++i) expected += (i ? "|" : "") + std::to_string(order[i]);
    do {
      ScriptValue a = Array({});
      std::string input;
      for (int v : order) {
        a.Object()->AppendElement(p(), Num(v), 0);
        input += std::to_string(v) + " ";
      }
      if (c.byFunction) {
        Call(a, kSort, {compare});
      } else {
        Call(a, kSort, {Num(kSortNumeric)});
      }
      ASSERT_EQ(Pieces(a), expected) << input << (c.byFunction ? "by function" : "by options");
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(ArrayNativesTest, ALargeReverseSortedArraySortsInBoundedTime) {
  for (int32_t options : {0, static_cast<int32_t>(kSortNumeric)}) {
    SCOPED_TRACE(options);
    ScriptObject* big = NewArrayObject(p(), 0);
    ScriptValue v;
    v.SetObject(p(), big);
    Keep(v);
    // Counts down from 100000 to 1. A sort that split off one element per pass would need about
    // five billion comparisons here.
    for (int i = 100000; i > 0; --i) big->AppendElement(p(), Num(i), 0);
    Call(v, kSort, {Num(options)});
    ScriptValue first, last;
    ASSERT_TRUE(big->GetElement(p(), 0, &first));
    ASSERT_TRUE(big->GetElement(p(), 99999, &last));
    EXPECT_EQ(first.NumberValue(), 1);
    EXPECT_EQ(last.NumberValue(), options == 0 ? 99999 : 100000);  // text order puts 100000 after 1
  }
}

TEST_F(ArrayNativesTest, EditingMethods) {
  ScriptValue a = Array({Num(1), Num(2), Num(3), Num(4)});
  // A negative count returns undefined and changes nothing. The checks below build on each other,
  // each starting from the array the previous one left.
  EXPECT_TRUE(Call(a, kSplice, {Num(1), Num(-1)}).IsUndefined());
  EXPECT_EQ(Pieces(a), "4:1|2|3|4");
  EXPECT_EQ(Pieces(Call(a, kSplice, {Num(1), Num(2), Str("x"), Str("y"), Str("z")})), "2:2|3");
  EXPECT_EQ(Pieces(a), "5:1|x|y|z|4");
  // Without a count, splice removes everything from the start index on.
  EXPECT_EQ(Pieces(Call(a, kSplice, {Num(1)})), "4:x|y|z|4");
  EXPECT_EQ(Pieces(a), "1:1");
  EXPECT_EQ(Text(Call(a, kPush, {Num(5), Num(6)})), "3");
  EXPECT_EQ(Text(Call(a, kUnshift, {Num(0)})), "4");
  EXPECT_EQ(Pieces(a), "4:0|1|5|6");
  EXPECT_EQ(Text(Call(a, kShift, {})), "0");
  EXPECT_EQ(Text(Call(a, kPop, {})), "6");
  EXPECT_EQ(Pieces(Call(a, kReverse, {})), "2:5|1");
  // A negative start counts from the end, so -1 takes the last element of 5|1.
  EXPECT_EQ(Pieces(Call(a, kSlice, {Num(-1)})), "1:1");
  EXPECT_TRUE(Call(Array({}), kPop, {}).IsUndefined());
}

TEST_F(ArrayNativesTest, JoinConcatAndToString) {
  ScriptValue a = Array({Num(1), Str("b")});
  EXPECT_EQ(Text(Call(a, kJoin, {Str("-")})), "1-b");
  // An undefined separator that is passed explicitly is used as the text "undefined"; only a call
  // without arguments falls back to the comma. toString ignores its argument.
  EXPECT_EQ(Text(Call(a, kJoin, {ScriptValue::Undefined()})), "1undefinedb");
  EXPECT_EQ(Text(Call(a, kJoin, {})), "1,b");
  EXPECT_EQ(Text(Call(a, kToString, {Str("-")})), "1,b");
  ScriptValue plain = Object("x", Num(7));
  // concat takes arrays apart but adds a plain object as one element: 2 + 2 + 1 + 1 = 6.
  EXPECT_EQ(Pieces(Call(a, kConcat, {Array({Num(2), Num(3)}), plain, Num(4)})), "6:1|b|2|3|{7}|4");
}

}  // namespace
}  // namespace vxm::test
