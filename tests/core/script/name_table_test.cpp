/*
 * Tests the table that gives each script text a single string object, and the runtime's interning
 * calls built on it. One group fills private tables and drives growth, sweeping and rebuilding by
 * hand; the other interns through the test runtime and ends with a real collection. An insertion
 * takes two steps, FindSlot and then Insert with the slot it returned. Growth and rebuilding
 * happen inside FindSlot, so a slot must not be kept across another FindSlot call. Strings that
 * must survive are held in a collector root or pinned.
 */
#include <cmath>
#include <set>
#include <string>

#include "core/script/name_table.h"
#include "platform/system/thread_stack.h"
#include "core/script/script_string.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class NameTableTest : public ScriptTest {
 protected:
  // A fresh table holding n names "n0".."n{n-1}"; the strings are pinned.
  ScriptString* AddText(NameTable& table, const std::string& text) {
    std::u16string units(text.begin(), text.end());
    ScriptString* s = ScriptString::Make(gc(), reinterpret_cast<const uint16_t*>(units.c_str()),
                                         static_cast<uint32_t>(units.size()), false);
    // Stored in the root before the table is touched, so the string is reachable from here on. A
    // test may add at most 1024 names, the size of kept_; the largest here adds 819.
    kept_[keptCount_++] = s;
    const uint16_t* u = s->Chars();
    table.Insert(s, table.FindSlot(u, NameTable::Hash(u), false));
    return s;
  }
  void SetUp() override {
    ScriptTest::SetUp();
    // Registers the whole array once, including the null entries that AddText fills later. The
    // base SetUp has to run first because it provides the collector.
    keptRoot_ = new GcRoot(gc(), kept_, sizeof(kept_));
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the root goes before the base fixture takes down what it is
    // registered with.
    delete keptRoot_;
    ScriptTest::TearDown();
  }
  ScriptString* kept_[1024] = {};  // a collector root: these strings stay alive
  int keptCount_ = 0;
  GcRoot* keptRoot_ = nullptr;
};

TEST_F(NameTableTest, HashShiftsAndFoldsTheTopBits) {
  const uint16_t empty[] = {0};
  EXPECT_EQ(NameTable::Hash(empty), 0u);
  const uint16_t ab[] = {'a', 'b', 0};
  // Each step shifts by four bits and mixes in the next unit: 0x610 ^ 0x62 = 0x672.
  EXPECT_EQ(NameTable::Hash(ab), (0x61u << 4) ^ 0x62u);
  // A set top bit is folded back in arithmetically.
  const uint16_t eight[] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0};
  uint32_t h = 0;
  // After five units h is 0xF0F00F0F, so the sixth step is the first to fold anything back. The
  // signed shift by 28 then gives 0xFFFFFFFF, where an unsigned one would give 0xF; the casts are
  // therefore part of the expected result.
  for (int i = 0; i < 8; ++i) h = (h << 4) ^ static_cast<uint32_t>(static_cast<int32_t>(h) >> 28) ^ 0xFFFFu;
  EXPECT_EQ(NameTable::Hash(eight), h);
}

TEST_F(NameTableTest, SameTextGivesSameNameAndCaseVariantsShareTheTwin) {
  ScriptValue a = Name("Name");
  EXPECT_EQ(a.word, Name("Name").word);
  ScriptValue b = Name("name");
  EXPECT_NE(a.word, b.word);
  // The twin is the lower-case form of a name, itself interned, and a lower-case name is its own
  // twin. Names that differ only in ASCII case can thus be matched by comparing twin pointers.
  EXPECT_EQ(a.String()->twin(), b.String());
  EXPECT_EQ(b.String()->twin(), b.String());
  EXPECT_EQ(Name("NAME").String()->twin(), b.String());
}

TEST_F(NameTableTest, NonAsciiTwinIsInternedLowerCase) {
  ScriptValue upper = Pin(rt().InternNarrow("\xC3\x89t\xC3\xA9", 8));  // "Été"
  ScriptString* twin = upper.String()->twin();
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(Units(ScriptValue::Name(twin)), u"\u00E9t\u00E9");
  EXPECT_EQ(twin->twin(), twin);
}

TEST_F(NameTableTest, InterningByVersion) {
  rt().setCurrentVersion(5);
  ScriptValue v5 = Pin(rt().InternNarrow("abc", 5));
  // One byte 0xE9 at version 5, against the two-byte UTF-8 form at version 6. Pure ASCII gives one
  // name in both versions, while the accented texts give two, and the version 5 one is marked as
  // code page text.
  ScriptValue accent5 = Pin(rt().InternNarrow("caf\xE9", 5));
  rt().setCurrentVersion(6);
  ScriptValue v6 = Pin(rt().InternNarrow("abc", 6));
  ScriptValue accent6 = Pin(rt().InternNarrow("caf\xC3\xA9", 6));
  EXPECT_EQ(v5.word, v6.word);
  EXPECT_NE(accent5.word, accent6.word);
  EXPECT_TRUE(accent5.String()->codePage());
  EXPECT_FALSE(accent6.String()->codePage());
  rt().setCurrentVersion(8);
}

TEST_F(NameTableTest, NumericNamesCarryTheirIntegerValue) {
  // Leading blanks and zeros are accepted, a trailing blank is not, and 2147483648 wraps to
  // INT32_MIN. Different names can therefore carry the same integer: "007" and " 7" both give 7.
  struct Case {
    const char* text;
    bool hasInt;
    int32_t value;
  } cases[] = {{"12", true, 12},     {"-3", true, -3},          {" 7", true, 7},
               {"007", true, 7},     {"2147483648", true, INT32_MIN},
               {"1.5", false, 0},    {"12a", false, 0},         {"7 ", false, 0}};
  for (const Case& c : cases) {
    ScriptString* s = Name(c.text).String();
    EXPECT_EQ(s->hasIntValue(), c.hasInt) << c.text;
    if (c.hasInt) {
      EXPECT_EQ(s->intValue(), c.value) << c.text;
    }
  }
  EXPECT_FALSE(rt().emptyName().String()->hasIntValue());
}

TEST_F(NameTableTest, GrowsAtEightyPercentCountingTombstones) {
  NameTable table;
  ASSERT_TRUE(table.Init());
  for (int i = 0; i < 818; ++i) AddText(table, "n" + std::to_string(i));
  EXPECT_EQ(table.count(), 818u);
  const uint16_t probe[] = {'q', 0};
  // Looking up a text that is not there is enough to run the load check. Adding n818 below still
  // finds 818 names and leaves the capacity alone; the next probe sees 819 and doubles it.
  table.FindSlot(probe, NameTable::Hash(probe), false);
  EXPECT_EQ(table.capacity(), 1024u);  // (818 + 1) x 5 = 4095 <= 4096
  AddText(table, "n818");
  EXPECT_EQ(table.count(), 819u);
  table.FindSlot(probe, NameTable::Hash(probe), false);
  EXPECT_EQ(table.capacity(), 2048u);  // (819 + 1) x 5 = 4100 > 4096
  // Growth moves entries to new slots, so each name is looked up again and has to lead to the same
  // string object.
  for (int i = 0; i < 819; ++i) {
    std::string text = "n" + std::to_string(i);
    std::u16string u(text.begin(), text.end());
    auto* units = reinterpret_cast<const uint16_t*>(u.c_str());
    uint32_t slot = table.FindSlot(units, NameTable::Hash(units), false);
    ASSERT_EQ(table.StringAt(slot), kept_[i]) << text;
  }
}

TEST_F(NameTableTest, RebuildOnlyClearsTombstonesWhenHalfEmpty) {
  NameTable table;
  ASSERT_TRUE(table.Init());
  for (int i = 0; i < 819; ++i) AddText(table, "t" + std::to_string(i));
  ASSERT_EQ(table.capacity(), 1024u);
  // 419 names die: 400 live names and 419 tombstones fill 80 % of the slots.
  std::set<const ScriptString*> live(kept_, kept_ + 400);
  // The callback returns true for a string to keep. It captures nothing, so the set reaches it
  // through the context pointer.
  table.SweepUnless(
      [](const void* context, const ScriptString* s) {
        return static_cast<const std::set<const ScriptString*>*>(context)->count(s) != 0;
      },
      &live);
  EXPECT_EQ(table.count(), 400u);
  EXPECT_EQ(table.tombstones(), 419u);
  const uint16_t probe[] = {'q', 0};
  // Live names and tombstones together make 819, so this lookup trips the load check. The new size
  // follows from the live names alone, which is why the capacity stays and just the tombstones go.
  table.FindSlot(probe, NameTable::Hash(probe), false);
  EXPECT_EQ(table.capacity(), 1024u);  // 400 x 2 is not above 1024
  EXPECT_EQ(table.tombstones(), 0u);
  EXPECT_EQ(table.count(), 400u);
  for (int i = 0; i < 400; ++i) {
    const uint16_t* u = kept_[i]->Chars();
    ASSERT_EQ(table.StringAt(table.FindSlot(u, NameTable::Hash(u), false)), kept_[i]);
  }
}

TEST_F(NameTableTest, RememberedSlotSurvivesASweepBeforeInsert) {
  NameTable table;
  ASSERT_TRUE(table.Init());
  for (int i = 0; i < 300; ++i) AddText(table, "s" + std::to_string(i));
  const uint16_t text[] = {'n', 'e', 'w', 0};
  // The slot is remembered across the sweep below. That works because a sweep turns dead entries
  // into tombstones without moving the others, and no FindSlot comes between here and Insert.
  uint32_t slot = table.FindSlot(text, NameTable::Hash(text), false);
  ASSERT_EQ(table.StringAt(slot), nullptr);
  // The allocation of the new string runs a collection: half the names die.
  std::set<const ScriptString*> live(kept_, kept_ + 150);
  table.SweepUnless(
      [](const void* context, const ScriptString* s) {
        return static_cast<const std::set<const ScriptString*>*>(context)->count(s) != 0;
      },
      &live);
  ScriptString* fresh = ScriptString::Make(gc(), text, 3, false);
  table.Insert(fresh, slot);
  EXPECT_EQ(table.StringAt(table.FindSlot(text, NameTable::Hash(text), false)), fresh);
  EXPECT_EQ(table.count(), 151u);
  // All 150 tombstones remain, so the new name went into the free slot and not over a dead entry.
  // The lookup above did not clear them either: (151 + 150 + 1) x 5 = 1510 is well under 4096.
  EXPECT_EQ(table.tombstones(), 150u);
  for (int i = 0; i < 150; ++i) {
    const uint16_t* u = kept_[i]->Chars();
    EXPECT_EQ(table.StringAt(table.FindSlot(u, NameTable::Hash(u), false)), kept_[i]);
  }
}

TEST_F(NameTableTest, SweptNameIsReinternedAsANewString) {
  ScriptString* first = rt().InternNarrow("Gone123", 8).String();
  ScriptString* firstTwin = first->twin();
  // A sweep in which only this name and its twin died.
  struct Dead {
    const ScriptString* a;
    const ScriptString* b;
  } dead{first, firstTwin};
  rt().names().SweepUnless(
      [](const void* context, const ScriptString* s) {
        auto* d = static_cast<const Dead*>(context);
        return s != d->a && s != d->b;
      },
      &dead);
  ScriptValue again = Name("Gone123");
  // The swept string must not come back, nor its old twin: both are made anew and linked to each
  // other.
  EXPECT_NE(again.String(), first);
  ASSERT_NE(again.String()->twin(), nullptr);
  EXPECT_NE(again.String()->twin(), firstTwin);
  EXPECT_EQ(Units(ScriptValue::Name(again.String()->twin())), u"gone123");
  ScriptValue number = Name("42");
  rt().names().SweepUnless(
      [](const void* context, const ScriptString* s) { return s != context; }, number.String());
  ScriptValue number2 = Name("42");
  EXPECT_NE(number2.String(), number.String());
  // The integer belongs to the string object, so the replacement has to receive it again.
  EXPECT_TRUE(number2.String()->hasIntValue());
  EXPECT_EQ(number2.String()->intValue(), 42);
}

TEST_F(NameTableTest, IndexNamesAreCachedAndTheCacheGrowsByAQuarter) {
  EXPECT_EQ(rt().indexCacheSize(), 100u);
  ScriptValue n99 = Pin(rt().InternIndex(99));
  EXPECT_EQ(n99.word, rt().InternIndex(99).word);
  EXPECT_EQ(rt().indexCacheSize(), 100u);
  Pin(rt().InternIndex(120));
  // 100 plus a quarter is 125, which has room for index 120.
  EXPECT_EQ(rt().indexCacheSize(), 125u);
  ScriptValue n200 = Pin(rt().InternIndex(200));
  // A quarter more would give 156, still too small for 200, so the cache keeps its size and the
  // name is made without it.
  EXPECT_EQ(rt().indexCacheSize(), 125u);
  EXPECT_EQ(Units(n200), u"200");
  EXPECT_EQ(Units(Pin(rt().InternIndex(-5))), u"-5");
  EXPECT_EQ(n200.word, Name("200").word);
}

TEST_F(NameTableTest, IndexNamesAreTheNamesOfTheirText) {
  // Within and past the cache, negative, at the ends of the range; the index
  // interned first, then its text, and the other way round.
  const int32_t kIndices[] = {0, 7, 10, 99, 100, 4096, 99999, 123456, 1000000, INT32_MAX, -1, -90, INT32_MIN};
  for (int version : {5, 8}) {
    rt().setCurrentVersion(version);
    for (int32_t n : kIndices) {
      SCOPED_TRACE(testing::Message() << n << ", version " << version);
      std::string text = std::to_string(n);
      ScriptValue byIndex = Pin(rt().InternIndex(n));
      ASSERT_TRUE(byIndex.IsName());
      EXPECT_EQ(byIndex.word, Name(text.c_str()).word);
      EXPECT_EQ(Units(byIndex), std::u16string(text.begin(), text.end()));
      EXPECT_TRUE(byIndex.String()->hasIntValue());
      EXPECT_EQ(byIndex.String()->intValue(), n);
      // Digits and the minus sign have no case, so such a name needs no second string.
      EXPECT_EQ(byIndex.String()->twin(), byIndex.String());
    }
    // Adding the version makes the two passes use different numbers, for example 8 and then 11, so
    // the second pass does not meet texts interned by the first.
    for (int32_t n : {3 + version, 201 + version, 77777 + version, 555555 + version, -7 - version}) {
      SCOPED_TRACE(testing::Message() << n << ", version " << version << ", text first");
      ScriptValue byText = Name(std::to_string(n).c_str());
      EXPECT_EQ(rt().InternIndex(n).word, byText.word);
    }
  }
}

TEST_F(NameTableTest, NumbersInternByTheirText) {
  rt().setTargetVersion(6);
  EXPECT_EQ(Units(Pin(rt().InternNumber(std::nan("")))), u"NaN");
  rt().setTargetVersion(8);
  EXPECT_EQ(Units(Pin(rt().InternNumber(std::nan("")))), u"NaN");
  rt().setTargetVersion(7);
  // Of the versions tried, 7 is the one where NaN becomes "0"; 6 and 8 both spell it out.
  EXPECT_EQ(Units(Pin(rt().InternNumber(std::nan("")))), u"0");
  rt().setTargetVersion(8);
  EXPECT_EQ(Units(Pin(rt().InternNumber(1.5))), u"1.5");
  EXPECT_EQ(rt().InternNumber(3.0).word, Name("3").word);
}

TEST_F(NameTableTest, LongNarrowTextTakesTheHeapPathToTheSameName) {
  std::string longText(300, 'k');
  ScriptValue viaHeap = Pin(rt().InternNarrow(longText.c_str(), 6));
  std::u16string units(300, u'k');
  // The same 300 units interned as wide text serve as the reference; equal words show that the
  // narrow route neither cut nor changed them.
  ScriptValue viaWide = Pin(rt().InternWide(reinterpret_cast<const uint16_t*>(units.c_str())));
  EXPECT_EQ(viaHeap.word, viaWide.word);
  EXPECT_EQ(viaHeap.String()->length(), 300u);
  EXPECT_EQ(rt().InternNarrow("", 6).word, rt().emptyName().word);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// Interns a text whose string nothing keeps; returns nothing that points at it.
__attribute__((noinline)) void InternAndForget(TestRuntime& rt, const char* text) {
  rt.InternNarrow(text, 8);
}

__attribute__((noinline)) void ScrubDeadStack() {
  // Starts 64 KiB below the current stack pointer, in the area finished calls have used, so that
  // pointers left there cannot keep a string alive.
  ZeroDeadStack(CurrentStackPointer() - 64 * 1024);
}

bool TableHolds(TestRuntime& rt, const std::u16string& text) {
  auto* units = reinterpret_cast<const uint16_t*>(text.c_str());
  // FindSlot may rebuild a heavily loaded table, so this question is not a pure read and could
  // clear tombstones.
  return rt.names().StringAt(rt.names().FindSlot(units, NameTable::Hash(units), false)) != nullptr;
}

using NameSweepTest = ScriptTest;

TEST_F(NameSweepTest, CollectionDropsUnreferencedNamesAndTheyComeBackFresh) {
  gc()->SetStress(GcStressMode{});
  ScriptValue kept = Name("KeptName");
  InternAndForget(rt(), "Lost4711");
  Pin(rt().InternIndex(7));
  InternAndForget(rt(), "55");
  rt().InternIndex(55);  // cached, but only weakly
  // Without this check the later absence would prove nothing, as the name might never have been in
  // the table.
  ASSERT_TRUE(TableHolds(rt(), u"Lost4711"));
  uint32_t before = rt().names().count();
  // Has to come after the last interning call and right before the collection, since later calls
  // could leave fresh pointers on the stack.
  ScrubDeadStack();
  gc()->Collect();
  EXPECT_FALSE(TableHolds(rt(), u"Lost4711"));
  // A name and its twin share their fate: lost4711 goes with Lost4711, while keptname stays
  // because KeptName does.
  EXPECT_FALSE(TableHolds(rt(), u"lost4711"));
  EXPECT_FALSE(TableHolds(rt(), u"55"));
  EXPECT_TRUE(TableHolds(rt(), u"KeptName"));
  EXPECT_TRUE(TableHolds(rt(), u"keptname"));
  EXPECT_TRUE(TableHolds(rt(), u"7"));
  EXPECT_LT(rt().names().count(), before);
  EXPECT_GT(rt().names().tombstones(), 0u);
  ScriptValue again = Name("Lost4711");
  ASSERT_NE(again.String()->twin(), nullptr);
  EXPECT_EQ(Units(ScriptValue::Name(again.String()->twin())), u"lost4711");
  // The index cache held 55 only weakly, so it must have let go of the dead string; the new one
  // carries its integer again.
  ScriptValue index = Pin(rt().InternIndex(55));
  EXPECT_TRUE(index.String()->hasIntValue());
  EXPECT_EQ(index.String()->intValue(), 55);
  EXPECT_EQ(kept.word, Name("KeptName").word);
}

}  // namespace
}  // namespace vxm::test
