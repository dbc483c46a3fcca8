/*
 * Checks that the elements of a script array and its length stay in step: writing an element can
 * raise the length, and writing the length removes elements. The same operations on plain objects
 * show which upkeep is reserved for arrays. Further tests cover shifting, extreme and sparse
 * lengths under a time limit, and watchers on the length that change the array while it is being
 * resized.
 */
#include <chrono>

#include "core/script/accessors.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class ArrayTest : public ScriptTest {
 protected:
  ScriptObject* ArrayOf(std::initializer_list<const char*> items) {
    ScriptObject* a = NewArray();
    for (const char* item : items) a->AppendElement(rt(), Str(item), 0);
    return a;
  }
  // Elements 0..length-1 as text: strings by content, absent as '-', others '?'.
  std::string Elements(ScriptObject* a) {
    // An element that exists but holds undefined prints as 'u', which keeps it apart from a hole.
    // A length of zero or less gives an empty text.
    std::string out;
    for (int32_t i = 0; i < a->GetLength(rt()); ++i) {
      PropEntry* e = a->FindSlotForVersion(rt(), rt().InternIndex(i));
      if (!out.empty()) out += ',';
      if (e == nullptr) {
        out += '-';
      } else if (e->value.IsUndefined()) {
        out += 'u';
      } else if (e->value.IsStringOrName()) {
        char* t = e->value.GetUtf8Copy(rt());
        out += t;
        // The text copy belongs to the caller and has to be released here.
        MemFree(t);
      } else {
        out += '?';
      }
    }
    return out;
  }
  void SetVersion(int v) {
    rt().setCurrentVersion(v);
    rt().setTargetVersion(v);
  }
};

TEST_F(ArrayTest, ElementWritesKeepLengthUpToDate) {
  ScriptObject* a = ArrayOf({"a", "b", "c"});
  EXPECT_EQ(a->GetLength(rt()), 3);
  // Index 10 makes the length 10 + 1 = 11, although indexes 3 to 9 have no entries; the later
  // write to index 4 lies below that and must not lower it.
  Put(a, "10", Int(1));
  EXPECT_EQ(a->GetLength(rt()), 11);
  Put(a, "4", Int(1));
  EXPECT_EQ(a->GetLength(rt()), 11);
  PropEntry* length = a->FindSlotForVersion(rt(), rt().lengthName());
  EXPECT_TRUE(length->HasDontDelete());
  EXPECT_TRUE(length->HasAttr(kAttrDontEnum));
}

TEST_F(ArrayTest, LeadingDigitsCountBelowVersion7Only) {
  SetVersion(6);
  ScriptObject* a = ArrayOf({"a", "b", "c"});
  // Below version 7 the leading 5 counts as index 5, so the length becomes 6; from version 7 the
  // same name is an ordinary member.
  Put(a, "5x", Int(1));
  EXPECT_EQ(a->GetLength(rt()), 6);
  SetVersion(7);
  ScriptObject* b = ArrayOf({"a", "b", "c"});
  Put(b, "5x", Int(1));
  EXPECT_EQ(b->GetLength(rt()), 3);
}

TEST_F(ArrayTest, TheLargestIndexClampsTheLength) {
  ScriptObject* a = NewArray();
  Put(a, "2147483647", Int(1));
  // Index plus one would be 2147483648, which doesn't fit a signed 32-bit integer, so the length
  // stops at the index itself.
  EXPECT_EQ(a->GetLength(rt()), INT32_MAX);
  EXPECT_TRUE(a->FindSlotForVersion(rt(), rt().lengthName())->value.IsDouble());
}

TEST_F(ArrayTest, WritingLengthTruncates) {
  ScriptObject* a = NewArray();
  for (int i = 0; i < 11; ++i) a->AppendElement(rt(), Int(i), 0);
  Put(a, "length", Int(2));
  EXPECT_EQ(a->GetLength(rt()), 2);
  EXPECT_FALSE(Has(a, "2"));
  EXPECT_FALSE(Has(a, "10"));
  EXPECT_TRUE(Has(a, "1"));
  // A negative length is stored as given, and all elements go, since none has an index below it.
  a->SetLength(rt(), -1, false);
  EXPECT_EQ(a->GetLength(rt()), -1);
  EXPECT_FALSE(Has(a, "0"));
  // Names also lists the length, even though it is marked as not enumerable.
  EXPECT_EQ(Names(a), "length");
}

TEST_F(ArrayTest, LengthOfAPlainObjectDeletesNothing) {
  ScriptObject* o = NewObject();
  Put(o, "0", Int(1));
  Put(o, "length", Int(5));
  EXPECT_EQ(o->GetLength(rt()), 5);  // no upkeep for plain objects
  // A plain object's length is just a number: lowering it to 0 leaves element 0 in place.
  o->SetLength(rt(), 0, false);
  EXPECT_EQ(o->GetLength(rt()), 0);
  EXPECT_TRUE(Has(o, "0"));
}

TEST_F(ArrayTest, HugeLengthsNeitherAllocateNorLoop) {
  ScriptObject* a = ArrayOf({"a", "b"});
  Put(a, "99999999", Str("far"));
  auto start = std::chrono::steady_clock::now();
  Put(a, "length", Num(1e8));
  EXPECT_EQ(a->GetLength(rt()), 100000000);
  // The length falls from 100000000 to 1 while three elements exist. Visiting each index in
  // between would take about a hundred million steps, which the time limit at the end is there to
  // catch.
  Put(a, "length", Int(1));
  EXPECT_EQ(a->GetLength(rt()), 1);
  EXPECT_FALSE(Has(a, "99999999"));
  EXPECT_FALSE(Has(a, "1"));
  EXPECT_TRUE(Has(a, "0"));
  a->SetLength(rt(), INT32_MAX, false);
  // The distance between these two lengths doesn't fit a signed 32-bit integer, so the removal
  // can't rely on subtracting them in that type.
  a->SetLength(rt(), INT32_MIN, false);
  EXPECT_EQ(a->GetLength(rt()), INT32_MIN);
  EXPECT_FALSE(Has(a, "0"));
  EXPECT_LT(a->count(), 16u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ArrayTest, AppendAndPopOnPlainObjects) {
  ScriptObject* o = NewObject();
  // With no length property the append starts at index 0 and creates the length as 1.
  o->AppendElement(rt(), Int(7), 0);
  EXPECT_TRUE(Has(o, "0"));
  EXPECT_EQ(o->GetLength(rt()), 1);
  Put(o, "length", Int(2));
  // The append goes to the index named by the length, here 2, whether or not the elements before
  // it exist.
  o->AppendElement(rt(), Int(8), 0);
  EXPECT_EQ(Get(o, "2").word, Int(8).word);
  EXPECT_EQ(o->GetLength(rt()), 3);

  ScriptObject* p = NewObject();
  Put(p, "1", Str("last"));
  Put(p, "length", Int(2));
  ScriptValue out = ScriptValue::Undefined();
  EXPECT_TRUE(p->PopElement(rt(), &out));
  EXPECT_EQ(Units(out), u"last");
  EXPECT_FALSE(Has(p, "1"));
  EXPECT_EQ(p->GetLength(rt()), 2);  // plain objects keep their length
  // Without a length there is nothing to pop, and the call reports that by returning false.
  EXPECT_FALSE(NewObject()->PopElement(rt(), &out));

  ScriptObject* a = ArrayOf({"x", "y"});
  EXPECT_TRUE(a->PopElement(rt(), &out));
  EXPECT_EQ(Units(out), u"y");
  EXPECT_EQ(a->GetLength(rt()), 1);
}

TEST_F(ArrayTest, GetElementLeavesTheOutValueAloneOutOfRange) {
  ScriptObject* a = ArrayOf({"a", "b", "c", "d", "e"});
  ScriptValue out = Int(42);
  EXPECT_FALSE(a->GetElement(rt(), 5, &out));
  EXPECT_FALSE(a->GetElement(rt(), -1, &out));
  EXPECT_EQ(out.word, Int(42).word);
  EXPECT_TRUE(a->GetElement(rt(), 4, &out));
  EXPECT_EQ(Units(out), u"e");
}

TEST_F(ArrayTest, ShiftingElements) {
  ScriptObject* a = ArrayOf({"a", "b"});
  // The two new places at the front are real entries holding undefined, not holes.
  a->ShiftElements(rt(), 2);
  EXPECT_EQ(a->GetLength(rt()), 4);
  EXPECT_EQ(Elements(a), "u,u,a,b");
  a->ShiftElements(rt(), -1);
  EXPECT_EQ(a->GetLength(rt()), 3);
  EXPECT_EQ(Elements(a), "u,a,b");
  // Shifting down by more than the three elements present empties the array; the length stops at 0
  // instead of becoming -2.
  a->ShiftElements(rt(), -5);
  EXPECT_EQ(a->GetLength(rt()), 0);
}

TEST_F(ArrayTest, ShiftingAnIndexedArrayKeepsElementOrder) {
  ScriptObject* a = NewArray();
  for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) a->AppendElement(rt(), Str(s), 0);
  // Makes sure the shifts below really run on an object with a name index, which has to follow the
  // elements to their new names.
  ASSERT_NE(a->index(), nullptr);
  a->ShiftElements(rt(), -1);
  EXPECT_EQ(Elements(a), "b,c,d,e,f,g,h,i,j");
  a->ShiftElements(rt(), 1);
  EXPECT_EQ(Elements(a), "u,b,c,d,e,f,g,h,i,j");
}

TEST_F(ArrayTest, ShiftingASparseHugeArrayMovesOnlyExistingElements) {
  ScriptObject* a = ArrayOf({"a", "b"});
  Put(a, "50000000", Str("z"));
  auto start = std::chrono::steady_clock::now();
  // The length goes from 50000001 to 50000000: "a" drops out, "b" moves from 1 to 0 and "z" from
  // 50000000 to 49999999, and the names they left must be gone.
  a->ShiftElements(rt(), -1);
  EXPECT_EQ(a->GetLength(rt()), 50000000);
  EXPECT_EQ(Units(Get(a, "0")), u"b");
  EXPECT_EQ(Units(Get(a, "49999999")), u"z");
  EXPECT_FALSE(Has(a, "1"));
  EXPECT_FALSE(Has(a, "50000000"));
  a->ShiftElements(rt(), 1);
  EXPECT_EQ(Units(Get(a, "1")), u"b");
  EXPECT_EQ(Units(Get(a, "50000000")), u"z");
  EXPECT_TRUE(Get(a, "0").IsUndefined());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ArrayTest, SetElementByIndexReplacesAndMoveCopies) {
  ScriptObject* a = ArrayOf({"a", "b", "c"});
  a->SetElementByIndex(rt(), 1, Str("B"));
  EXPECT_EQ(Elements(a), "a,B,c");
  // The source element stays, so "a" is now at both ends and the old "c" is overwritten.
  a->MoveElement(rt(), 0, 2);
  EXPECT_EQ(Elements(a), "a,B,a");
}

TEST_F(ArrayTest, LengthWatcherHearsTheNewLength) {
  ScriptObject* a = ArrayOf({"a", "b", "c"});
  int32_t heard = 0;
  ScriptObject* watcher = Function([&heard](TestRuntime&, ScriptObject*, const ScriptValue* args, int) {
    heard = args[2].IntValue();
    return ScriptValue::InlineInt(99);  // the result is not used
  });
  ASSERT_TRUE(a->Watch(rt(), rt().lengthName(), ObjValue(watcher), ScriptValue::Undefined(), false));
  a->SetLength(rt(), 1, false);
  EXPECT_EQ(heard, 1);
  // The length is the requested 1, not the 99 that the watcher returned.
  EXPECT_EQ(a->GetLength(rt()), 1);
}

TEST_F(ArrayTest, ALengthWatcherThatMovesTheEntriesStillSeesTheLengthStored) {
  // The watcher adds enough members to move the entries to a larger block;
  // the length goes into the length's entry wherever it now lies.
  for (int32_t to : {8, 1}) {
    SCOPED_TRACE(to);
    ScriptObject* a = ArrayOf({"a", "b", "c"});
    ScriptObject* watcher = Function([a, this](TestRuntime&, ScriptObject*, const ScriptValue* args, int) {
      // These names don't start with a digit, so they add entries without touching the length.
      for (int i = 0; i < 40; ++i) Put(a, ("m" + std::to_string(i)).c_str(), Int(i));
      return args[2];
    });
    ASSERT_TRUE(a->Watch(rt(), rt().lengthName(), ObjValue(watcher), ScriptValue::Undefined(), false));
    a->SetLength(rt(), to, false);
    EXPECT_EQ(a->GetLength(rt()), to);
    // Growing the length creates no elements, so indexes 3 to 7 show as holes.
    EXPECT_EQ(Elements(a), to == 8 ? "a,b,c,-,-,-,-,-" : "a");
    // Appending depends on the stored length, so it shows that the new value is also the one later
    // operations use.
    a->AppendElement(rt(), Str("z"), 0);
    EXPECT_EQ(a->GetLength(rt()), to + 1);
  }
}

}  // namespace
}  // namespace vxm::test
