/*
 * Checks ScriptValue, a single tagged word that holds small integers and specials directly and
 * refers to collector memory for doubles, strings, names, objects and named cells. The tests go
 * from what fits in the word, through cells and name identity, to the reference counts that the
 * Assign functions keep on objects. Counts and collection work together: an object whose count
 * falls to zero is put on the collector's list, and one whose count has stuck is left off it. The
 * last test checks the same counting for a plain object pointer held in collector memory.
 */
#include <cmath>
#include <limits>

#include "core/script/script_value.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

using ValueTest = ScriptTest;

// Three bits of the word are the tag, which leaves 29 for a signed integer: -268435456 to
// 268435455. Each limit is tested together with its neighbour outside, which has to be boxed as a
// double, as do fractions, infinities and NaN.
TEST_F(ValueTest, NumbersStayUnboxedExactlyInThe29BitRange) {
  struct Case {
    double d;
    bool inlineInt;
  } cases[] = {
      {268435455.0, true},  {268435456.0, false},  {-268435456.0, true},
      {-268435457.0, false}, {0.0, true},          {2.5, false},
      {-7.0, true},         {1e300, false},
      {std::numeric_limits<double>::infinity(), false},
      {-std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    ScriptValue v;
    v.SetNumber(rt(), c.d);
    EXPECT_EQ(v.Tag() == kTagInt, c.inlineInt) << c.d;
    EXPECT_EQ(v.TypeCode(), c.inlineInt ? kTypeInt : kTypeDouble) << c.d;
    // NaN is not equal to itself, so it needs a check of its own.
    if (std::isnan(c.d)) {
      EXPECT_TRUE(std::isnan(v.NumberValue()));
    } else {
      EXPECT_EQ(v.NumberValue(), c.d);
    }
  }
}

TEST_F(ValueTest, NegativeZeroIsStoredAsIntegerZero) {
  ScriptValue v;
  // -0.0 compares equal to 0, so it takes the integer path, and an integer has no way to keep the
  // sign.
  v.SetNumber(rt(), -0.0);
  EXPECT_EQ(v.word, 0u);
  EXPECT_FALSE(std::signbit(v.NumberValue()));
}

TEST_F(ValueTest, SetIntBoxesOutsideThe29BitRange) {
  struct Case {
    int32_t n;
    bool inlineInt;
  } cases[] = {{0x0FFFFFFF, true}, {0x10000000, false}, {-0x10000000, true},
               {-0x10000001, false}, {INT32_MIN, false}, {INT32_MAX, false}};
  // These are the same limits as for doubles, in hex: 0x0FFFFFFF is 268435455. A boxed integer
  // must still read back exactly, which a double can do for any int32_t.
  for (const Case& c : cases) {
    ScriptValue v;
    v.SetInt(rt(), c.n);
    EXPECT_EQ(v.Tag() == kTagInt, c.inlineInt) << c.n;
    EXPECT_EQ(v.NumberValue(), static_cast<double>(c.n)) << c.n;
  }
}

TEST_F(ValueTest, SpecialsAndTheirTypeCodes) {
  EXPECT_EQ(ScriptValue::Undefined().TypeCode(), kTypeUndefined);
  EXPECT_EQ(ScriptValue::Null().TypeCode(), kTypeNull);
  EXPECT_EQ(ScriptValue::Bool(false).TypeCode(), kTypeBool);
  EXPECT_EQ(ScriptValue::Bool(true).TypeCode(), kTypeBool);
  EXPECT_EQ(ScriptValue::Bool(true).word, 50u);
  EXPECT_TRUE(ScriptValue::Bool(true).BoolValue());
  EXPECT_FALSE(ScriptValue::Bool(false).BoolValue());
  EXPECT_EQ(ScriptValue::FromWord(0).TypeCode(), kTypeInt);  // a zeroed word is 0
  EXPECT_EQ(Str("x").TypeCode(), kTypeString);
  EXPECT_EQ(Name("x").TypeCode(), kTypeName);
  EXPECT_EQ(ObjValue(NewObject()).TypeCode(), kTypeObject);
}

TEST_F(ValueTest, NamedCellIsLookedThroughByEveryReader) {
  ScriptValue name = Name("_level0.v");
  ScriptValue slot = Int(7);
  // The slot now refers to a cell that holds both the name and the 7. Readers go through the cell,
  // so the slot still looks like an integer to them.
  slot.AttachName(rt(), name);
  Pin(slot);
  ASSERT_TRUE(slot.IsCell());
  EXPECT_EQ(slot.TypeCode(), kTypeInt);
  EXPECT_EQ(slot.IntValue(), 7);
  EXPECT_EQ(slot.GetCellName().word, name.word);
  // A value without a cell has no name to give, and answers undefined.
  EXPECT_EQ(Int(7).GetCellName().word, ScriptValue::Undefined().word);

  ScriptValue copy;
  copy.InitCopy(slot);
  EXPECT_EQ(copy.word, Int(7).word);  // copies take the value, not the cell

  // The write goes into the cell, so the slot sees the new string although its own word has not
  // changed.
  ScriptValue::SetCellValue(gc(), slot.Cell(), Str("text"));
  EXPECT_EQ(slot.TypeCode(), kTypeString);

  slot.AttachName(rt(), Int(3));  // a non-name unwraps the cell
  EXPECT_FALSE(slot.IsCell());
  EXPECT_EQ(slot.TypeCode(), kTypeString);
}

TEST_F(ValueTest, NonStrictIdentityComparesNamesByTwin) {
  ScriptValue a = Name("Width");
  ScriptValue b = Name("WIDTH");
  // The two spellings are separate names with separate words. Only the non-strict comparison,
  // which goes by their twins, treats them as the same.
  EXPECT_NE(a.word, b.word);
  EXPECT_TRUE(ScriptValue::IsSameObject(a, b, false));
  EXPECT_FALSE(ScriptValue::IsSameObject(a, b, true));
  EXPECT_FALSE(ScriptValue::IsSameObject(a, Name("height"), false));
  EXPECT_TRUE(ScriptValue::IsSameObject(Int(4), Int(4), true));
}

TEST_F(ValueTest, CountedReferencesStickAt65535) {
  ScriptObject* o = NewObject();
  ScriptValue slots[2];
  // This brings the count to its maximum without passing it. The next reference, made by
  // AssignObject, cannot be counted, so the object turns sticky.
  for (int i = 0; i < 65535; ++i) o->AddRef();
  EXPECT_EQ(o->refCount(), 65535u);
  EXPECT_FALSE(o->sticky());
  // Assigning gives up whatever the slot held before, so the slot needs a valid value first.
  slots[0].SetUndefined();
  slots[0].AssignObject(rt(), o);
  EXPECT_TRUE(o->sticky());
  EXPECT_EQ(o->refCount(), 65535u);
  // More releases than the count could hold: a sticky count no longer moves, so the object does
  // not reach zero and is not listed.
  for (int i = 0; i < 70000; ++i) o->Release();
  EXPECT_EQ(o->refCount(), 65535u);
  EXPECT_FALSE(o->listed());
}

TEST_F(ValueTest, ReleaseToZeroListsAnObjectOnce) {
  ScriptObject* o = NewObject();
  size_t before = gc()->ZeroCountEntries();
  ScriptValue slot = ScriptValue::Undefined();
  slot.AssignObject(rt(), o);
  EXPECT_EQ(o->refCount(), 1u);
  slot.Clear();
  EXPECT_TRUE(o->listed());
  EXPECT_EQ(gc()->ZeroCountEntries(), before + 1);
  // The object is in use again with a count of 1 but keeps its place on the list, so the second
  // drop to zero must not add another entry.
  slot.AssignObject(rt(), o);
  slot.Clear();
  EXPECT_EQ(gc()->ZeroCountEntries(), before + 1);  // still listed: not listed again
}

TEST_F(ValueTest, AssignCountsAndSelfAssignmentDoesNothing) {
  ScriptObject* o = NewObject();
  ScriptValue a = ScriptValue::Undefined();
  ScriptValue b = ScriptValue::Undefined();
  a.AssignObject(rt(), o);
  b.Assign(a);
  EXPECT_EQ(o->refCount(), 2u);
  // If self-assignment released the old value first, the count could touch zero while the value is
  // still in use.
  b.Assign(b);
  EXPECT_EQ(o->refCount(), 2u);
  b.AssignInt(rt(), 5);
  EXPECT_EQ(o->refCount(), 1u);
  // The count went 1, 2, 2, 1 up to here. Setting null gives up the last reference as AssignInt
  // gave up the other.
  a.SetNull();
  EXPECT_EQ(o->refCount(), 0u);
}

TEST_F(ValueTest, ObjectsOutOfReachOfTheRunningContextStoreUndefined) {
  ScriptObject* o = NewObject();
  // A made-up address that serves only as a non-null running context; it must not be dereferenced.
  SecurityContext* other = reinterpret_cast<SecurityContext*>(uintptr_t{0x1000});
  rt().running = other;
  rt().allowOthers = false;
  ScriptValue v;
  v.SetObject(rt(), o);
  EXPECT_TRUE(v.IsUndefined());
  rt().allowOthers = true;
  v.SetObject(rt(), o);
  EXPECT_TRUE(v.IsObject());
  // Cleared so that teardown does not run with the made-up context in place.
  rt().running = nullptr;
}

TEST_F(ValueTest, StringCopiesByForm) {
  // The copies belong to the caller, who frees them with MemFree. A value that is no string and an
  // empty string give different results, so callers must be ready for null.
  char* text = Str("abc").GetStringCopy(rt());
  EXPECT_STREQ(text, "abc");
  MemFree(text);
  char* empty = Int(3).GetStringCopy(rt());  // no string: a new empty text
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  MemFree(empty);
  EXPECT_EQ(Str("").GetStringCopy(rt()), nullptr);  // an empty string: null
  ScriptValue kept = Int(1);
  kept.SetStringForVersion(rt(), nullptr, 5);
  EXPECT_EQ(kept.word, Int(1).word);  // null text below version 6 leaves it alone
  kept.SetStringForVersion(rt(), nullptr, 6);
  EXPECT_EQ(kept.TypeCode(), kTypeString);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

using CountedSlotTest = ScriptTest;

TEST_F(CountedSlotTest, ReleaseRefSlotMovesTheCount) {
  ScriptObject* holder = NewObject();
  ScriptObject* a = NewObject();
  ScriptObject* b = NewObject();
  // Zeroed memory means the slot starts as null, so the first call has no old object to release.
  auto* slot = static_cast<ScriptObject**>(gc()->Alloc(sizeof(ScriptObject*), kGcZero | kGcTraced));
  Pin(ScriptValue::Tagged(slot, kTagInt));
  ScriptObject::ReleaseRefSlot(slot, slot, a);
  EXPECT_EQ(a->refCount(), 1u);
  // Putting b in the slot takes a from 1 to 0 and b from 0 to 1; storing null afterwards only
  // releases b.
  ScriptObject::ReleaseRefSlot(slot, slot, b);
  EXPECT_EQ(a->refCount(), 0u);
  EXPECT_EQ(b->refCount(), 1u);
  EXPECT_EQ(*slot, b);
  ScriptObject::ReleaseRefSlot(slot, slot, nullptr);
  EXPECT_EQ(b->refCount(), 0u);
  EXPECT_EQ(ObjValue(holder).GetDisplayObject(), nullptr);
  EXPECT_EQ(Int(3).GetDisplayObject(), nullptr);
}

}  // namespace
}  // namespace vxm::test
