/*
 * Checks the storage beneath script objects: the entry array, its index, the separate name map,
 * iteration, and the release of held values. Puts fill the array in order and deletions leave
 * holes; a put into a full array compacts it, then either reuses or doubles it. Larger arrays also
 * get an index, which has to stay in step with entries as they move. The closing test follows
 * reference counts through to finalizers.
 */
#include "core/script/name_map.h"
#include "core/script/prop_index.h"
#include "platform/system/thread_stack.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

using ObjectTest = ScriptTest;

TEST_F(ObjectTest, EntriesDoubleAndTheIndexArrivesWithTheNinthProperty) {
  ScriptObject* o = NewObject();
  EXPECT_EQ(o->capacity(), 4u);
  EXPECT_EQ(o->index(), nullptr);
  const char* names[] = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"};
  for (int i = 0; i < 4; ++i) ASSERT_NE(Put(o, names[i], Int(i)), nullptr);
  EXPECT_EQ(o->capacity(), 4u);
  ASSERT_NE(Put(o, names[4], Int(4)), nullptr);
  EXPECT_EQ(o->capacity(), 8u);
  for (int i = 5; i < 8; ++i) ASSERT_NE(Put(o, names[i], Int(i)), nullptr);
  EXPECT_EQ(o->index(), nullptr);
  ASSERT_NE(Put(o, names[8], Int(8)), nullptr);
  EXPECT_EQ(o->capacity(), 16u);
  ASSERT_NE(o->index(), nullptr);
  EXPECT_EQ(o->index()->capacity(), 16u);
  // Nine, not one: building the index also takes in the eight entries stored before it existed.
  EXPECT_EQ(o->index()->used(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Get(o, names[i]).word, Int(i).word) << names[i];
}

TEST_F(ObjectTest, CompactionKeepsOrderAfterDeletions) {
  ScriptObject* o = NewObject();
  for (const char* n : {"a1", "a2", "a3", "a4"}) Put(o, n, Int(1));
  ASSERT_TRUE(o->DeleteProperty(rt(), Name("a2")));
  EXPECT_EQ(o->count(), 4u);  // the hole stays until the next compaction
  Put(o, "a5", Int(5));
  EXPECT_EQ(o->capacity(), 8u);  // 3 live x 4 >= 4 x 3: doubles
  // Four again, but now the three survivors plus a5, with no hole left.
  EXPECT_EQ(o->count(), 4u);
  Put(o, "a6", Int(6));
  EXPECT_EQ(Names(o), "a1,a3,a4,a5,a6");
}

TEST_F(ObjectTest, CompactionReusesTheArrayWhenManyAreHoles) {
  ScriptObject* o = NewObject(16);
  ASSERT_NE(o->index(), nullptr);
  const char* names[] = {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7",
                         "b8", "b9", "b10", "b11", "b12", "b13", "b14", "b15"};
  for (const char* n : names) Put(o, n, Str(n));
  for (int i = 0; i < 16; i += 2) ASSERT_TRUE(o->DeleteProperty(rt(), Name(names[i])));
  PropEntry* before = o->entries();
  Put(o, "c", Int(1));
  // Eight live entries of 16 give 8 x 4 = 32, below 16 x 3 = 48, so the holes are squeezed out in
  // place and the array is not doubled.
  EXPECT_EQ(o->entries(), before);
  EXPECT_EQ(o->capacity(), 16u);
  EXPECT_EQ(Names(o), "b1,b3,b5,b7,b9,b11,b13,b15,c");
  // Compaction moves entries, b1 from slot 1 to slot 0 for instance, so these lookups fail if the
  // index keeps the old positions.
  for (int i = 1; i < 16; i += 2) EXPECT_EQ(Units(Get(o, names[i])), std::u16string(names[i], names[i] + std::char_traits<char>::length(names[i])));
  EXPECT_FALSE(Has(o, "b0"));
}

TEST_F(ObjectTest, AttributeRecordsAreMadeOnlyForHighBits) {
  ScriptObject* o = NewObject();
  PropEntry* e = Put(o, "x", Int(1), kAttrDontEnum);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->HasRecord());
  EXPECT_EQ(e->GetAttributes(), uint32_t{kAttrDontEnum});
  // Adds to the attributes already there: don't-enum is still set after the high bit is cleared
  // below.
  ASSERT_TRUE(e->SetAttributes(gc(), o->entries(), kAttrHiddenBelow7));
  EXPECT_TRUE(e->HasRecord());
  EXPECT_TRUE(e->IsHiddenBelow7());
  EXPECT_EQ(e->GetName().word, Name("x").word);
  e->ClearAttributes(kAttrHiddenBelow7);
  // Clearing the last high bit empties the record but does not detach it.
  EXPECT_TRUE(e->HasRecord());
  EXPECT_EQ(e->Record()->flags, 0u);
  EXPECT_EQ(e->GetAttributes(), uint32_t{kAttrDontEnum});
  ASSERT_TRUE(e->SetSyncBit0(gc(), o->entries()));
  EXPECT_TRUE(e->HasSyncBit0());
  EXPECT_FALSE(e->HasSyncBit1());
}

TEST_F(ObjectTest, NameMapRehashesAtEightyPercent) {
  NameMap* map = NameMap::Make(gc(), 16);
  Pin(ScriptValue::Tagged(map, kTagObject));  // keeps the map alive (never counted)
  ASSERT_NE(map, nullptr);
  char text[8];
  for (int i = 0; i < 12; ++i) {
    snprintf(text, sizeof(text), "m%d", i);
    ASSERT_TRUE(map->Insert(Name(text).String(), Int(i), true));
  }
  // The twelfth insert gave (11 + 1) x 5 = 60, still under 16 x 4 = 64, so the map has not grown
  // yet.
  EXPECT_EQ(map->capacity(), 16u);
  ASSERT_TRUE(map->Insert(Name("m12").String(), Int(12), true));
  EXPECT_EQ(map->capacity(), 32u);  // (12 + 1) x 5 >= 64
  for (int i = 0; i < 13; ++i) {
    snprintf(text, sizeof(text), "m%d", i);
    ScriptValue v;
    ASSERT_TRUE(map->Find(Name(text).String(), &v, true));
    EXPECT_EQ(v.word, Int(i).word);
  }
  EXPECT_TRUE(map->Remove(Name("m3").String(), true));
  EXPECT_FALSE(map->Find(Name("m3").String(), nullptr, true));
  // A removed name leaves a slot that is counted as deleted.
  EXPECT_EQ(map->deleted(), 1u);
}

TEST_F(ObjectTest, CaseInsensitiveProbesFindOtherCasesInBothStructures) {
  NameMap* map = NameMap::Make(gc(), 4);
  Pin(ScriptValue::Tagged(map, kTagObject));
  ASSERT_TRUE(map->Insert(Name("Color").String(), Int(1), true));
  EXPECT_TRUE(map->Find(Name("COLOR").String(), nullptr, false));
  EXPECT_FALSE(map->Find(Name("COLOR").String(), nullptr, true));

  ScriptObject* o = NewObject(16);
  ASSERT_NE(o->index(), nullptr);
  // Version 7 names are case-sensitive, yet FindSlot goes by its own last argument: false matches
  // "COLOR" to "Color" and true does not.
  rt().setTargetVersion(7);
  Put(o, "Color", Int(2));
  EXPECT_NE(o->FindSlot(rt(), Name("COLOR"), false), nullptr);
  EXPECT_EQ(o->FindSlot(rt(), Name("COLOR"), true), nullptr);
  // With four slots there is no index, so the same rule is checked on the path that works without
  // one.
  ScriptObject* small = NewObject();
  Put(small, "Color", Int(2));
  EXPECT_NE(small->FindSlot(rt(), Name("cOLOR"), false), nullptr);
  EXPECT_EQ(small->FindSlot(rt(), Name("cOLOR"), true), nullptr);
}

TEST_F(ObjectTest, IterationRunsForwardOrBackwardOverNamedEntries) {
  ScriptObject* o = NewObject();
  for (const char* n : {"x", "y", "z"}) Put(o, n, Int(0));
  o->DeleteProperty(rt(), Name("y"));
  EXPECT_EQ(Names(o), "x,z");
  PropIterator it;
  // True asks for backward order. The hole left by "y" is skipped, and null marks the end.
  it.Init(o, true);
  EXPECT_EQ(it.Next()->GetName().word, Name("z").word);
  EXPECT_EQ(it.Next()->GetName().word, Name("x").word);
  EXPECT_EQ(it.Next(), nullptr);
}

TEST_F(ObjectTest, ClearPropertiesReleasesValuesAndKeepsCapacity) {
  ScriptObject* o = NewObject();
  ScriptObject* child = NewObject();
  Put(o, "child", ObjValue(child));
  Put(o, "n", Int(1));
  EXPECT_EQ(child->refCount(), 1u);
  // The super link holds a count of its own beside the property's. ClearProperties must release
  // both, or the child would not get from 2 to 0.
  o->SetSuperLink(ObjValue(child));
  EXPECT_EQ(child->refCount(), 2u);
  o->ClearProperties();
  EXPECT_EQ(child->refCount(), 0u);
  EXPECT_EQ(Names(o), "");
  EXPECT_EQ(o->capacity(), 4u);
  EXPECT_TRUE(o->superLink().IsUndefined());
  EXPECT_FALSE(Has(o, "n"));
}

int gFinalized = 0;

// A holder in slot, holding a child with a finalizer; no pointer stays on the stack.
__attribute__((noinline)) void MakeHolder(TestRuntime& rt, ScriptValue* slot) {
  ScriptObject* holder = NewScriptObject(rt, 4);
  ScriptObject* child = NewScriptObject(rt, 4);
  child->SetFinalizer([](ScriptObject*, uintptr_t data) { gFinalized += static_cast<int>(data); });
  // The finalizer receives this number and adds it to gFinalized, so a total of 1 means exactly
  // one run; a second run would give 2.
  child->SetNativeData(1);
  slot->AssignObject(rt, holder);
  holder->PutProperty(rt, rt.InternNarrow("child", 8), ScriptValue::Tagged(child, kTagObject), 0);
}

// Reading the count in a separate frame keeps the holder's pointer out of the test's own frame.
__attribute__((noinline)) uint32_t CountOf(const ScriptValue* slot) { return slot->Object()->refCount(); }
__attribute__((noinline)) void ClearSlot(ScriptValue* slot) { slot->Clear(); }
__attribute__((noinline)) void ScrubAndReap(GarbageCollector* gc) {
  // Wipes 64 KB of dead stack below the current frame, since an old pointer left there could make
  // the holder look still in use.
  ZeroDeadStack(CurrentStackPointer() - 64 * 1024);
  gc->ReapZeroCountTable();
}

TEST_F(ObjectTest, ReapedObjectReleasesWhatItHeldAndRunsFinalizers) {
  gc()->SetStress(GcStressMode{});
  gFinalized = 0;
  MakeHolder(rt(), &pins_[200]);
  EXPECT_EQ(CountOf(&pins_[200]), 1u);
  // Takes the holder from 1 to 0 without freeing it yet. The reap then frees it, which releases
  // the child's only count, so a single reap must finalize the child too.
  ClearSlot(&pins_[200]);
  ScrubAndReap(gc());  // the holder goes, and with it the child
  EXPECT_EQ(gFinalized, 1);
}

}  // namespace
}  // namespace vxm::test
