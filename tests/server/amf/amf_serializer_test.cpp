/*
 * Sends whole script values through AmfSerializer, compares the bytes with literals and reads them
 * back. Many tests use the fixture's Write and Read, which handle one value at a time; those that
 * need state to last across values drive a serializer directly. That state is the reference table:
 * objects and arrays are numbered from 0 as they first appear, and a later appearance is written
 * as 07 with that number. Passing true as the last argument of TransferValue clears the table
 * after the value, and ClearReferences does so on request.
 */
#include "server/amf/amf_serializer.h"

#include <cstring>

#include "core/script/date_object.h"
#include "platform/system/thread_stack.h"
#include "tests/server/amf_serializer_fixture.h"

namespace vxm {
namespace {

TEST_F(AmfSerializerTest, GoldenBytesOfPlainValues) {
  ScriptObject* empty = NewObject();
  ScriptObject* withA = NewObject();
  Put(withA, "a", Num(1));
  // A built-in class with no AMF0 form of its own; it is written as the unsupported marker with no
  // payload.
  ScriptObject* connection = NewObject(kClassNetConnection);
  struct Case {
    const char* what;
    ScriptValue value;
    Bytes bytes;
  } cases[] = {
      {"integer 5", Num(5), {0x00, 0x40, 0x14, 0, 0, 0, 0, 0, 0}},
      {"double -0.5", Num(-0.5), {0x00, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0}},
      {"true", ScriptValue::Bool(true), {0x01, 0x01}},
      {"false", ScriptValue::Bool(false), {0x01, 0x00}},
      {"abc", Str("abc"), {0x02, 0x00, 0x03, 'a', 'b', 'c'}},
      {"empty string", Str(""), {0x02, 0x00, 0x00}},
      {"null", ScriptValue::Null(), {0x05}},
      {"undefined", ScriptValue::Undefined(), {0x06}},
      {"empty object", Obj(empty), {0x03, 0x00, 0x00, 0x09}},
      {"a = 1", Obj(withA), {0x03, 0x00, 0x01, 'a', 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09}},
      {"other built-in", Obj(connection), {0x0D}},
  };
  for (const Case& c : cases) EXPECT_EQ(Write(c.value), c.bytes) << c.what;
}

// The header is the long-string marker and the length 70000 as 00 01 11 70. A text of 65535
// characters is the longest that still fits the two-byte length of a plain string.
TEST_F(AmfSerializerTest, LongTextGoesAsLongString) {
  std::string text(70000, 'x');
  Bytes bytes = Write(Str(text));
  ASSERT_EQ(bytes.size(), 5u + 70000u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x0C, 0x00, 0x01, 0x11, 0x70}));
  int marker = 0;
  ScriptValue back = Read(bytes, &marker);
  EXPECT_EQ(marker, kAmfLongString);
  EXPECT_EQ(Text(back), text);
  std::string edge(65535, 'y');
  EXPECT_EQ(Write(Str(edge))[0], kAmfString);
}

// A strict array has no names, just a count and that many values in order. It is used when the
// caller asks for it and the array has nothing but indexed elements; otherwise the ECMA form with
// named pairs is written.
TEST_F(AmfSerializerTest, ArraysStrictOnlyWhenAskedAndDense) {
  // Element 1 is left out on purpose. The gap does not stop the strict form; it is filled with an
  // undefined, so later elements keep their positions.
  ScriptObject* a = NewObject(kClassArray);
  Put(a, "0", Num(1));
  Put(a, "2", Num(3));
  a->SetLength(rt(), 3, true);
  Bytes one = {0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  Bytes three = {0x00, 0x40, 0x08, 0, 0, 0, 0, 0, 0};
  Bytes strict = {0x0A, 0, 0, 0, 3};
  strict.insert(strict.end(), one.begin(), one.end());
  strict.push_back(0x06);
  strict.insert(strict.end(), three.begin(), three.end());
  EXPECT_EQ(Write(Obj(a), true), strict);

  // The four bytes after the marker hold the array's length, 3, and the pairs close with the same
  // end bytes as an object.
  Bytes ecma = Write(Obj(a), false);
  EXPECT_EQ(Bytes(ecma.begin(), ecma.begin() + 5), (Bytes{0x08, 0, 0, 0, 3}));
  EXPECT_EQ(Bytes(ecma.end() - 3, ecma.end()), (Bytes{0, 0, 9}));

  // A single named property is enough to rule out the strict form, which would have nowhere to put
  // the name.
  Put(a, "x", Num(1));
  EXPECT_EQ(Write(Obj(a), true)[0], kAmfEcmaArray);

  // Read back: a strict array and an ECMA array both become arrays with their length.
  for (const Bytes& bytes : {strict, ecma}) {
    ScriptValue back = Read(bytes);
    ASSERT_TRUE(back.IsObject());
    ScriptObject* b = back.Object();
    EXPECT_EQ(b->classCode(), kClassArray);
    EXPECT_EQ(b->GetLength(rt()), 3);
    EXPECT_EQ(Get(b, "0").NumberValue(), 1);
    EXPECT_EQ(Get(b, "2").NumberValue(), 3);
  }
}

TEST_F(AmfSerializerTest, FunctionsAndHiddenPropertiesStayOut) {
  ScriptObject* o = NewObject();
  ScriptObject* f = NewObject();
  // A native dispatcher is what makes this object a function for the writer.
  f->SetNativeDispatcher([](NativeCall*) {});
  Put(o, "f", Obj(f));
  Put(o, "hidden", Num(2), kAttrDontEnum);
  EXPECT_EQ(Write(Obj(o)), (Bytes{0x03, 0x00, 0x00, 0x09}));
}

// Inherited properties are flattened into the object. The own a = 1 hides the prototype's a = 9,
// and a is not written a second time, so the object read back holds two properties of its own.
TEST_F(AmfSerializerTest, InheritedPropertiesWrittenOnceOwnFirst) {
  ScriptObject* proto = NewObject();
  Put(proto, "a", Num(9));
  Put(proto, "b", Num(2));
  ScriptObject* o = NewObject();
  Put(o, "a", Num(1));
  o->SetProto(rt(), Obj(proto), kAttrDontEnum);
  ScriptValue back = Read(Write(Obj(o)));
  ASSERT_TRUE(back.IsObject());
  EXPECT_EQ(Get(back.Object(), "a").NumberValue(), 1);
  EXPECT_EQ(Get(back.Object(), "b").NumberValue(), 2);
  EXPECT_EQ(back.Object()->count(), 2u);
}

// The object is given index 0 before its properties are written. Without that order the property
// me would find no entry and the writer would descend into the same object again.
TEST_F(AmfSerializerTest, CyclicObjectWritesAReferenceToItself) {
  ScriptObject* o = NewObject();
  Put(o, "me", Obj(o));
  Bytes bytes = Write(Obj(o));
  EXPECT_EQ(bytes, (Bytes{0x03, 0x00, 0x02, 'm', 'e', 0x07, 0x00, 0x00, 0x00, 0x00, 0x09}));
  EXPECT_EQ(o->rare().serial, -1);  // cleared by the reset
  ScriptValue back = Read(bytes);
  ASSERT_TRUE(back.IsObject());
  ScriptValue inner = Get(back.Object(), "me");
  ASSERT_TRUE(inner.IsObject());
  EXPECT_EQ(inner.Object(), back.Object());
  back.Object()->ClearProperties();  // break the counted cycle
}

// The shared object appears three times, twice as a property and once inside an array. The checks
// compare object identity and not just content, so a copy made on reading would fail them.
TEST_F(AmfSerializerTest, SharedObjectsRoundTripAsOne) {
  ScriptObject* shared = NewObject();
  Put(shared, "n", Str("inner"));
  ScriptObject* list = NewObject(kClassArray);
  Put(list, "0", Obj(shared));
  list->SetLength(rt(), 1, true);
  ScriptObject* top = NewObject();
  Put(top, "first", Obj(shared));
  Put(top, "second", Obj(shared));
  Put(top, "list", Obj(list));
  Put(top, "flag", ScriptValue::Bool(true));
  Put(top, "nothing", ScriptValue::Null());
  Put(top, "big", Num(1e300));
  Bytes bytes = Write(Obj(top));
  ScriptValue back = Read(bytes);
  ASSERT_TRUE(back.IsObject());
  ScriptObject* b = back.Object();
  ScriptValue first = Get(b, "first");
  ScriptValue second = Get(b, "second");
  ASSERT_TRUE(first.IsObject() && second.IsObject());
  EXPECT_EQ(first.Object(), second.Object());
  EXPECT_EQ(Text(Get(first.Object(), "n")), "inner");
  ScriptValue l = Get(b, "list");
  ASSERT_TRUE(l.IsObject());
  EXPECT_EQ(l.Object()->classCode(), kClassArray);
  EXPECT_EQ(Get(l.Object(), "0").Object(), first.Object());
  EXPECT_TRUE(Get(b, "flag").BoolValue());
  EXPECT_TRUE(Get(b, "nothing").IsNull());
  EXPECT_EQ(Get(b, "big").NumberValue(), 1e300);
  // Written again from what was read: the same bytes.
  EXPECT_EQ(Write(back), bytes);
}

TEST_F(AmfSerializerTest, ReferencesCarryOverUntilReset) {
  ScriptObject* o = NewObject();
  AmfSerializer w(rt(), false);
  ScriptValue v = Obj(o);
  // With false the table stays as it is after the value. The first call writes the object in full
  // as number 0, and the second writes 07 00 00.
  w.TransferValue(&v, false);
  w.TransferValue(&v, false);
  EXPECT_EQ(o->rare().serial, 0);
  w.ClearReferences();
  EXPECT_EQ(o->rare().serial, -1);
  // The table was emptied just before, so the same object goes out in full once more: 4 + 3 + 4
  // bytes in total.
  w.TransferValue(&v, true);
  Bytes bytes(w.stream().buffer, w.stream().buffer + w.stream().cursor);
  EXPECT_EQ(bytes, (Bytes{0x03, 0, 0, 9, 0x07, 0, 0, 0x03, 0, 0, 9}));

  AmfSerializer r(bytes.data(), static_cast<uint32_t>(bytes.size()), rt(), false);
  ScriptValue* a = Slot();
  ScriptValue* b = Slot();
  // Both reads use one reader without a reset in between; the second value is a reference that can
  // only be resolved through what the first one recorded.
  r.TransferValue(a, false);
  r.TransferValue(b, false);
  ASSERT_TRUE(a->IsObject() && b->IsObject());
  EXPECT_EQ(a->Object(), b->Object());
}

// Objects that only the reference table holds survive a collection, read
// or written: the table is a root of its own. The objects are made and read
// in frames of their own, so that no stack word keeps them.
__attribute__((noinline)) void ForgetTheStack() { ZeroDeadStack(CurrentStackPointer() - 64 * 1024); }

// Splits the work into helpers that are not inlined, so their local pointers lie in stack space
// that is dead once they return. A leftover pointer there could keep an object alive and the test
// would no longer prove anything about the table.
class AmfReferenceRootTest : public AmfSerializerTest {
 protected:
  // One object read into r's table and one written into w's, each watched.
  __attribute__((noinline)) void RecordOnlyInTheTables(AmfSerializer& r, AmfSerializer& w) {
    ScriptValue* first = Slot();
    r.TransferValue(first, false);
    ASSERT_TRUE(first->IsObject());
    // A weak reference watches the object without keeping it alive; its target becomes null if the
    // object is collected.
    readWatch = new GcWeakRef(gc_, first->Object());
    // Emptying the slot leaves the reader's table as the one holder of the object. The written
    // object below is treated the same way.
    first->Clear();
    ScriptValue* written = Slot();
    ASSERT_TRUE(written->AssignNewObject(rt()));
    w.TransferValue(written, false);
    writeWatch = new GcWeakRef(gc_, written->Object());
    written->Clear();
  }
  // The property "a" of the object that the next value (a reference) names.
  __attribute__((noinline)) std::string ReadReferenceText(AmfSerializer& r) {
    ScriptValue* again = Slot();
    r.TransferValue(again, false);
    std::string text = again->IsObject() ? Text(Get(again->Object(), "a")) : "<none>";
    again->Clear();
    return text;
  }
  GcWeakRef* readWatch = nullptr;
  GcWeakRef* writeWatch = nullptr;
};

TEST_F(AmfReferenceRootTest, RecordedObjectsSurviveACollection) {
  // An object with a = "kept", followed by a reference to index 0. The first value is read before
  // the collection and the second after it.
  const Bytes bytes = {0x03, 0, 1, 'a', 0x02, 0, 4, 'k', 'e', 'p', 't', 0, 0, 9, 0x07, 0, 0};
  AmfSerializer r(bytes.data(), static_cast<uint32_t>(bytes.size()), rt(), false);
  AmfSerializer w(rt(), false);
  RecordOnlyInTheTables(r, w);
  // Has to come after the helper has returned and before Collect, because it wipes the stack area
  // that the helper's frame used.
  ForgetTheStack();
  gc_->Collect();
  EXPECT_NE(readWatch->target(), nullptr);
  EXPECT_NE(writeWatch->target(), nullptr);
  // A surviving target is not the whole proof: the table entry must also still lead to the object
  // with its property intact.
  EXPECT_EQ(ReadReferenceText(r), "kept");
  delete readWatch;
  delete writeWatch;
}

// The name goes first as a two-byte length and its characters, with no marker, and an ordinary
// marked value follows. When reading, the result is the marker of the value.
TEST_F(AmfSerializerTest, NamedValueCarriesItsName) {
  AmfSerializer w(rt(), false);
  ScriptValue name = rt().InternNarrow("key", 8);
  ScriptValue value = Num(2);
  w.TransferNamedValue(&name, &value, true);
  Bytes bytes(w.stream().buffer, w.stream().buffer + w.stream().cursor);
  EXPECT_EQ(bytes, (Bytes{0, 3, 'k', 'e', 'y', 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}));
  AmfSerializer r(bytes.data(), static_cast<uint32_t>(bytes.size()), rt(), false);
  ScriptValue* readName = Slot();
  ScriptValue* readValue = Slot();
  EXPECT_EQ(r.TransferNamedValue(readName, readValue, true), kAmfNumber);
  EXPECT_EQ(Text(*readName), "key");
  EXPECT_EQ(readValue->NumberValue(), 2);
}

TEST_F(AmfSerializerTest, ReadingMarkersThatCarryNoValue) {
  ScriptValue* slot = Slot();
  // A known value in the slot shows whether a read touches it; 7 must still be there after each of
  // the three markers.
  slot->AssignNumber(rt(), 7);
  for (uint8_t marker : {uint8_t{0x0E}, uint8_t{0x11}, uint8_t{0xFF}}) {
    Bytes bytes = {marker, 0x41, 0x42};
    AmfSerializer r(bytes.data(), 3, rt(), false);
    EXPECT_EQ(r.TransferValue(slot, true), marker);
    // Just the marker is consumed. The two bytes behind it stay unread, since the reader takes no
    // payload for these markers.
    EXPECT_EQ(r.stream().cursor, 1u) << int(marker);
    EXPECT_EQ(slot->NumberValue(), 7);
  }
  int marker = 0;
  // These markers, in contrast, do store something: unsupported and undefined both leave undefined
  // in the slot, and a movie clip is read as text.
  EXPECT_TRUE(Read({0x0D}, &marker).IsUndefined());
  EXPECT_TRUE(Read({0x06}).IsUndefined());
  EXPECT_EQ(Text(Read({0x04, 0, 2, 'm', 'c'})), "mc");
}

// The outer object is index 0 and the inner one index 1, so 5 names nothing. The property becomes
// undefined and reading continues, which lets both objects reach their end bytes. With an empty
// table even index 0 is out of range.
TEST_F(AmfSerializerTest, BadReferenceGivesUndefined) {
  // Two objects recorded, then index 5.
  Bytes bytes = {0x03, 0, 1, 'a', 0x03, 0, 1, 'b', 0x07, 0x00, 0x05, 0, 0, 9, 0, 0, 9};
  ScriptValue back = Read(bytes);
  ASSERT_TRUE(back.IsObject());
  ScriptValue a = Get(back.Object(), "a");
  ASSERT_TRUE(a.IsObject());
  EXPECT_TRUE(Get(a.Object(), "b").IsUndefined());
  EXPECT_TRUE(Read({0x07, 0x00, 0x00}).IsUndefined());
}

TEST_F(AmfSerializerTest, DatePayloadIsConsumedWhateverTheZone) {
  for (Bytes zone : {Bytes{0xFF, 0xC4}, Bytes{0x00, 0x00}}) {
    Bytes bytes = {0x0B, 0x42, 0x70, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), zone.begin(), zone.end());
    // A boolean placed behind the date shows that the next value starts at the right byte.
    bytes.insert(bytes.end(), {0x01, 0x01});
    AmfSerializer r(bytes.data(), static_cast<uint32_t>(bytes.size()), rt(), false);
    ScriptValue* slot = Slot();
    EXPECT_EQ(r.TransferValue(slot, false), kAmfDate);
    // One marker byte, eight bytes of time and two of zone.
    EXPECT_EQ(r.stream().cursor, 11u);
    EXPECT_EQ(r.TransferValue(slot, false), kAmfBoolean);
    EXPECT_TRUE(slot->BoolValue());
  }
  ScriptObject* date = NewObject(kClassDate);
  Bytes written = Write(Obj(date));
  ASSERT_EQ(written.size(), 11u);
  EXPECT_EQ(written[0], kAmfDate);
  // The time value goes out as a big-endian double.
  SetDateObjectTime(date, 86400000.0);
  Bytes timed = Write(Obj(date));
  ASSERT_EQ(timed.size(), 11u);
  uint64_t bits = 0;
  // Puts the eight bytes after the marker together with the highest first: each step moves the
  // earlier bytes up by eight bits and adds the next one at the bottom.
  for (int i = 1; i <= 8; ++i) bits = bits << 8 | timed[i];
  double time;
  // Copies the bit pattern. An ordinary conversion would turn the integer's value into a double
  // instead.
  std::memcpy(&time, &bits, sizeof time);
  EXPECT_EQ(time, 86400000.0);
  // Dates are never recorded: a second appearance is written in full.
  ScriptObject* o = NewObject();
  Put(o, "d1", Obj(date));
  Put(o, "d2", Obj(date));
  Bytes twice = Write(Obj(o));
  // One marker, two pairs of 2 length bytes, 2 name characters and an 11-byte date, then 3 end
  // bytes: 34. A reference in place of the second date would make it shorter.
  EXPECT_EQ(twice.size(), 1u + 2 * (2 + 2 + 11) + 3);
}

// With no class services the class name is read and dropped, and the properties land in an
// ordinary object.
TEST_F(AmfSerializerTest, TypedObjectWithoutPlayerClassesReadsAsBareObject) {
  Bytes bytes = {0x10, 0, 3, 'P', 'n', 't', 0, 1, 'x', 0x01, 0x01, 0, 0, 9};
  ScriptValue back = Read(bytes);
  ASSERT_TRUE(back.IsObject());
  EXPECT_EQ(back.Object()->classCode(), kClassObject);
  EXPECT_TRUE(Get(back.Object(), "x").BoolValue());
}

TEST_F(AmfSerializerTest, DeepNestingIsBoundedReadingAndWriting) {
  Bytes bytes;
  // Each round opens an object whose property a holds the next one. A reader that recursed without
  // a limit would need 100000 levels of stack.
  for (int i = 0; i < 100000; ++i) bytes.insert(bytes.end(), {0x03, 0, 1, 'a'});
  bool failed = false;
  ScriptValue back = Read(bytes, nullptr, nullptr, &failed);
  EXPECT_TRUE(failed);
  // Failure does not throw away what was read: the outermost object is still delivered.
  ASSERT_TRUE(back.IsObject());

  ScriptObject* top = NewObject();
  ScriptObject* cur = top;
  // Ten levels more than the limit allows. Each child is stored in its parent before the local
  // value goes out of scope, so the chain reachable from top keeps it alive.
  for (int i = 0; i < AmfNesting::kMaxDepth + 10; ++i) {
    ScriptValue child;
    child.SetNewObject(rt());
    Put(cur, "c", child);
    cur = child.Object();
  }
  AmfSerializer w(rt(), false);
  ScriptValue v = Obj(top);
  w.TransferValue(&v, true);
  EXPECT_TRUE(w.limitHit());
  // The reset at the end takes place even when the limit stopped the writing; otherwise the object
  // would carry an outdated serial into the next use.
  EXPECT_EQ(top->rare().serial, -1);

  // The same nesting with strict arrays of one element each, which are read by count and not by
  // name.
  Bytes arrays;
  for (int i = 0; i < 100000; ++i) arrays.insert(arrays.end(), {0x0A, 0, 0, 0, 1});
  EXPECT_FALSE(Read(arrays, nullptr, nullptr, &failed).IsUndefined());
  EXPECT_TRUE(failed);
}

// An object is complete only with its last end byte, so each shorter piece, the empty one
// included, must report failure. The full bytes are read at the end to show that the cuts were the
// cause.
TEST_F(AmfSerializerTest, EveryTruncationFailsCleanly) {
  ScriptObject* shared = NewObject();
  Put(shared, "s", Str("text"));
  ScriptObject* arr = NewObject(kClassArray);
  Put(arr, "0", Obj(shared));
  arr->SetLength(rt(), 1, true);
  ScriptObject* top = NewObject();
  Put(top, "a", Obj(arr));
  Put(top, "b", Obj(shared));
  Put(top, "n", Num(3.25));
  Bytes full = Write(Obj(top));
  for (size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + n);
    bool failed = false;
    Read(cut, nullptr, nullptr, &failed);
    EXPECT_TRUE(failed) << n;
  }
  bool failed = true;
  Read(full, nullptr, nullptr, &failed);
  EXPECT_FALSE(failed);
}

// The count claims over four billion elements and the input holds one. Reading has to stop when
// the bytes run out and not when the count is reached; the one element present is kept as null at
// index 0.
TEST_F(AmfSerializerTest, HugeCountsDoNotRunAway) {
  bool failed = false;
  uint32_t consumed = 0;
  ScriptValue back = Read({0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x05}, nullptr, &consumed, &failed);
  EXPECT_TRUE(failed);
  ASSERT_TRUE(back.IsObject());
  EXPECT_TRUE(Get(back.Object(), "0").IsNull());
  Read({0x08, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr, nullptr, &failed);
  EXPECT_TRUE(failed);
}

TEST_F(AmfSerializerTest, ObjectsPastTheSixteenBitIndexAreWrittenInFullAgain) {
  // A reference stores its index in 16 bits, so 65535 is the highest it can name. The array takes
  // index 0 and made[i] takes i + 1, which puts the last object at 65537, out of reach.
  constexpr int kObjects = 65537;  // indices 1 .. 65537 (the array itself is 0)
  // Under the collector's stress mode (a marking step at every allocation)
  // the objects are made and read back without it, which would take many
  // minutes; the writer's reference table of all of them lives under it.
  const GcStressMode stress = GcStressSettings();
  gc_->SetStress(GcStressMode{});
  ScriptObject* list = NewObject(kClassArray);
  std::vector<ScriptObject*> made;
  for (int i = 0; i < kObjects; ++i) {
    ScriptValue o;
    o.SetNewObject(rt());
    list->PutProperty(rt(), rt().InternIndex(i), o, 0);
    // The bare pointer is good for as long as list holds the object, which was stored there just
    // before.
    made.push_back(o.Object());
  }
  // Two repeats at the end of the array: the first object, whose index 1 fits a reference, and the
  // last one, whose index 65537 does not.
  list->PutProperty(rt(), rt().InternIndex(kObjects), Obj(made[0]), 0);
  list->PutProperty(rt(), rt().InternIndex(kObjects + 1), Obj(made[kObjects - 1]), 0);
  list->SetLength(rt(), kObjects + 2, true);
  gc_->SetStress(stress);
  // The strict form has no names between the elements, so the final seven bytes are exactly the
  // last two elements.
  Bytes bytes = Write(Obj(list), true);
  gc_->SetStress(GcStressMode{});
  // The last two elements: a reference to index 1, then the object at 65537 in full.
  EXPECT_EQ(Bytes(bytes.end() - 7, bytes.end()), (Bytes{0x07, 0x00, 0x01, 0x03, 0x00, 0x00, 0x09}));
  ScriptValue back = Read(bytes);
  ASSERT_TRUE(back.IsObject());
  ScriptObject* b = back.Object();
  ScriptValue first = Get(b, "0");
  ScriptValue again = Get(b, std::to_string(kObjects).c_str());
  EXPECT_EQ(first.Object(), again.Object());
  ScriptValue last = Get(b, std::to_string(kObjects - 1).c_str());
  ScriptValue lastAgain = Get(b, std::to_string(kObjects + 1).c_str());
  ASSERT_TRUE(last.IsObject() && lastAgain.IsObject());
  // The object beyond the index range was written twice in full, so reading gives two separate
  // objects where there used to be one.
  EXPECT_NE(last.Object(), lastAgain.Object());
}

TEST_F(AmfSerializerTest, XmlObjectsGoAsTheirTextAndAreNeverRecorded) {
  ScriptObject* xml = NewObject(kClassXmlNode);
  // The expected text comes from the runtime's own conversion, so the test checks the framing and
  // not a particular spelling of an empty node. The string belongs to the caller and is freed
  // after copying.
  char* text = ValueToCString(rt(), Obj(xml));
  ASSERT_NE(text, nullptr);
  std::string expected = text;
  MemFree(text);
  // The length has four bytes; just the lowest is filled from the size, which holds for a text
  // shorter than 256 bytes.
  Bytes one = {0x0F, 0, 0, 0, static_cast<uint8_t>(expected.size())};
  one.insert(one.end(), expected.begin(), expected.end());
  EXPECT_EQ(Write(Obj(xml)), one);
  ScriptObject* o = NewObject();
  Put(o, "x", Obj(xml));
  Put(o, "y", Obj(xml));
  Bytes twice = Write(Obj(o));
  // The object marker, two pairs of a 3-byte name and the full XML value, and 3 end bytes. A
  // reference for the second appearance would give a smaller size.
  EXPECT_EQ(twice.size(), 1u + 2 * (3 + one.size()) + 3);
  // Read back: the text is consumed; without the XML class the slot is undefined.
  uint32_t consumed = 0;
  EXPECT_TRUE(Read(one, nullptr, &consumed).IsUndefined());
  EXPECT_EQ(consumed, one.size());
}

}  // namespace
}  // namespace vxm
