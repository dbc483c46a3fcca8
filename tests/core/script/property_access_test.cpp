/*
 * Exercises named properties on script objects from creation to deletion, with the runtime's
 * version numbers as the main variable. Tests write entries with attributes or request flags, then
 * check the returned entry, the object's cached prototype, handler mask and flags, and what
 * lookups find. The version set when a call runs decides case matching and visibility, so changing
 * it midway shows one object as movies of different versions see it. The last test also goes
 * through the index and the lookup cache.
 */
#include "core/script/accessors.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class PropertyTest : public ScriptTest {
 protected:
  void SetVersion(int v) {
    rt().setCurrentVersion(v);
    rt().setTargetVersion(v);
  }
};

// In version 6 "A" lands on the entry made for "a", which keeps its first spelling and takes the
// value 2. In version 7 the two are separate entries, so "a" still reads 1.
TEST_F(PropertyTest, CaseRuleByVersion) {
  SetVersion(6);
  ScriptObject* o = NewObject();
  Put(o, "a", Int(1));
  Put(o, "A", Int(2));
  EXPECT_EQ(Names(o), "a");
  EXPECT_EQ(Get(o, "a").word, Int(2).word);
  SetVersion(7);
  ScriptObject* p = NewObject();
  Put(p, "a", Int(1));
  Put(p, "A", Int(2));
  EXPECT_EQ(Names(p), "a,A");
  EXPECT_EQ(Get(p, "a").word, Int(1).word);
}

TEST_F(PropertyTest, NamesMustBeNonEmptyInternedNames) {
  ScriptObject* o = NewObject();
  // Each refusal returns null and must come before an entry is appended, which is why the count is
  // still 0 at the end.
  EXPECT_EQ(o->PutProperty(rt(), Str("s"), Int(1), 0), nullptr);
  EXPECT_EQ(o->PutProperty(rt(), rt().emptyName(), Int(1), 0), nullptr);
  EXPECT_EQ(o->PutProperty(rt(), Int(3), Int(1), 0), nullptr);
  EXPECT_EQ(o->count(), 0u);
}

TEST_F(PropertyTest, ReadOnlyNeedsTheForceFlagAndStaysReadOnly) {
  ScriptObject* o = NewObject();
  ASSERT_NE(Put(o, "k", Int(1), kAttrReadOnly), nullptr);
  EXPECT_EQ(Put(o, "k", Int(2)), nullptr);
  EXPECT_EQ(Get(o, "k").word, Int(1).word);
  PropEntry* e = Put(o, "k", Int(3), kPutForceWrite);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Get(o, "k").word, Int(3).word);
  EXPECT_TRUE(e->HasAttr(kAttrReadOnly));
  // Force-write travels in the same argument as the attributes but is a request for this one put,
  // so it must not be stored on the entry.
  EXPECT_FALSE(e->HasAttr(kPutForceWrite));
}

// A write clears a hidden-below bit when the current version is under that bit's limit: 6 clears
// below-7, 7 clears below-8 and 5 clears below-6. A write at the limit itself leaves the bit
// alone.
TEST_F(PropertyTest, WritingAHiddenPropertyFromAnOlderMovieUnhidesIt) {
  SetVersion(7);
  ScriptObject* o = NewObject();
  PropEntry* e = Put(o, "h7", Int(1), kAttrHiddenBelow7);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsHiddenBelow7());
  e = Put(o, "h7", Int(2));
  EXPECT_TRUE(e->IsHiddenBelow7());  // a version 7 write keeps it
  SetVersion(6);
  e = Put(o, "h7", Int(3));
  EXPECT_FALSE(e->IsHiddenBelow7());
  SetVersion(7);
  e = Put(o, "h8", Int(1), kAttrHiddenBelow8);
  EXPECT_TRUE(e->IsHiddenBelow8());
  e = Put(o, "h8", Int(2));
  EXPECT_FALSE(e->IsHiddenBelow8());
  SetVersion(5);
  e = Put(o, "h6", Int(1), kAttrHiddenBelow6);
  EXPECT_TRUE(e->HasAttr(kAttrHiddenBelow6));  // the creating flags keep it
  e = Put(o, "h6", Int(2));
  EXPECT_FALSE(e->HasAttr(kAttrHiddenBelow6));
}

TEST_F(PropertyTest, StoringClearsHiddenUntilStored) {
  ScriptObject* o = NewObject();
  PropEntry* e = Put(o, "later", Int(1), kAttrHiddenUntilStored);
  EXPECT_FALSE(e->HasAttr(kAttrHiddenUntilStored));  // the put stores at once
  // The bit has to be set directly on the entry, because a put clears it even when passed it as a
  // flag.
  ASSERT_TRUE(e->SetAttributes(gc(), o->entries(), kAttrHiddenUntilStored));
  e = Put(o, "later", Int(2));
  EXPECT_FALSE(e->HasAttr(kAttrHiddenUntilStored));
}

TEST_F(PropertyTest, PrototypeVisibilityByAttributeAndVersion) {
  ScriptObject* o = NewObject();
  ScriptObject* proto = NewObject();
  ASSERT_TRUE(o->SetProto(rt(), ObjValue(proto), kAttrHiddenBelow8));
  struct Case {
    int version;
    bool visible;
  } cases[] = {{5, false}, {6, false}, {7, false}, {8, true}};
  for (const Case& c : cases) {
    rt().setCurrentVersion(c.version);
    EXPECT_EQ(o->GetPrototype(rt()) == proto, c.visible) << c.version;
  }
  rt().setCurrentVersion(8);
  PropEntry* e = o->FindSlotForVersion(rt(), rt().protoName());
  // SetProto was given only the hidden-below-8 attribute, so it adds these two itself.
  EXPECT_TRUE(e->HasDontDelete());
  EXPECT_TRUE(e->HasAttr(kAttrDontEnum));
  EXPECT_EQ(o->prototypeCache(), proto);
  EXPECT_EQ(proto->refCount(), 2u);  // the entry and the prototype cache
  // A value that is not an object empties the prototype cache too. The entry and the cache each
  // give up their count, taking proto from 2 to 0.
  Put(o, "__proto__", Int(1), kPutForceWrite);
  EXPECT_EQ(o->prototypeCache(), nullptr);
  EXPECT_EQ(proto->refCount(), 0u);
}

TEST_F(PropertyTest, HandlerMaskFollowsHandlerNames) {
  ScriptObject* o = NewObject();
  EXPECT_FALSE(rt().handlerInheritance);
  Put(o, "onEnterFrame", Int(1));
  EXPECT_EQ(o->handlerMask(), 1u << 1);
  EXPECT_TRUE(rt().handlerInheritance);
  // Starts with "on" but is no handler name, so it must add no bit; the mask gains only bit 5,
  // from onMouseUp.
  Put(o, "onion", Int(1));
  Put(o, "onMouseUp", Int(1));
  EXPECT_EQ(o->handlerMask(), (1u << 1) | (1u << 5));
  EXPECT_TRUE(o->DeleteProperty(rt(), Name("onEnterFrame")));
  EXPECT_EQ(o->handlerMask(), 1u << 5);

  ScriptObject* child = NewObject();
  child->SetProto(rt(), ObjValue(o), 0);
  Put(child, "onLoad", Int(1));
  // The child's own onLoad gives bit 0 and the prototype's onMouseUp gives bit 5. GetHandlerMask
  // combines them, and UpdateHandlerMask then stores the combined mask on the child.
  EXPECT_EQ(child->GetHandlerMask(rt()), (1u << 0) | (1u << 5));
  child->UpdateHandlerMask(rt());
  EXPECT_EQ(child->handlerMask(), (1u << 0) | (1u << 5));
}

TEST_F(PropertyTest, ResolveFlagFollowsAnObjectValue) {
  ScriptObject* o = NewObject();
  Put(o, "__resolve", ObjValue(NewObject()));
  EXPECT_TRUE(o->flags() & kObjectResolveIsObject);
  EXPECT_NE(o->FindResolveSlot(rt()), nullptr);
  EXPECT_TRUE(o->DeleteProperty(rt(), Name("__resolve")));
  EXPECT_FALSE(o->flags() & kObjectResolveIsObject);
}

// A second write of an existing plain entry still keeps the books of the
// names that carry meaning.
TEST_F(PropertyTest, RewritingPrototypeAndResolveUpdatesTheirRecords) {
  ScriptObject* o = NewObject();
  // An integer creates the entry with the flag off, so the next put takes the path for an existing
  // entry and must still turn the flag on.
  Put(o, "__resolve", Int(1));
  EXPECT_FALSE(o->flags() & kObjectResolveIsObject);
  Put(o, "__resolve", ObjValue(NewObject()));
  EXPECT_TRUE(o->flags() & kObjectResolveIsObject);
  ScriptObject* first = NewObject();
  ScriptObject* second = NewObject();
  Put(o, "__proto__", ObjValue(first));
  EXPECT_EQ(o->prototypeCache(), first);
  Put(o, "__proto__", ObjValue(second));
  EXPECT_EQ(o->prototypeCache(), second);
  EXPECT_EQ(o->GetPrototype(rt()), second);
}

TEST_F(PropertyTest, DeleteRespectsDontDelete) {
  ScriptObject* o = NewObject();
  Put(o, "fixed", Int(1), kAttrDontDelete);
  // False covers both a protected entry and a missing name; only a lookup tells the two apart.
  EXPECT_FALSE(o->DeleteProperty(rt(), Name("fixed")));
  EXPECT_FALSE(o->DeleteProperty(rt(), Name("absent")));
  EXPECT_TRUE(Has(o, "fixed"));
}

TEST_F(PropertyTest, RefusedAccessFailsLookupsAndPuts) {
  ScriptObject* o = NewObject();
  Put(o, "x", Int(1));
  // The two ints serve only as distinct addresses to compare as contexts.
  static int contextA;
  static int contextB;
  o->SetSecurityContext(reinterpret_cast<SecurityContext*>(&contextA));
  rt().running = reinterpret_cast<SecurityContext*>(&contextB);
  rt().allowOthers = false;
  EXPECT_EQ(o->FindSlot(rt(), Name("x"), true), nullptr);
  EXPECT_EQ(Put(o, "y", Int(2)), nullptr);
  // Access from the object's own context succeeds although allowOthers is still false.
  rt().running = reinterpret_cast<SecurityContext*>(&contextA);
  EXPECT_NE(o->FindSlot(rt(), Name("x"), true), nullptr);
  rt().running = nullptr;
}

TEST_F(PropertyTest, ConvenienceWritersInternAndConvert) {
  ScriptObject* o = NewObject();
  EXPECT_TRUE(o->PutNumberByName(rt(), "n", 2.5));
  EXPECT_TRUE(o->PutBoolByName(rt(), "b", true));
  EXPECT_TRUE(o->PutStringByName(rt(), "s", "text"));
  EXPECT_EQ(Get(o, "n").NumberValue(), 2.5);
  EXPECT_EQ(Get(o, "b").word, kTrueWord);
  EXPECT_EQ(Units(Get(o, "s")), u"text");
  EXPECT_NE(o->GetPropertyByNameNoCase(rt(), "S"), nullptr);
}

TEST_F(PropertyTest, NamedCellsOfTextVariablesSurviveStores) {
  ScriptObject* o = NewObject();
  PropEntry* e = Put(o, "v", Int(1));
  // Turns the entry's value into a cell that carries a name. A later put must write into that
  // cell: replacing it would store "new" but lose the name.
  e->value.StoreNamed(rt(), o->entries(), Name("_level0.v"));
  ASSERT_TRUE(e->value.IsCell());
  e = Put(o, "v", Str("new"));
  ASSERT_TRUE(e->value.IsCell());
  EXPECT_EQ(e->value.GetCellName().word, Name("_level0.v").word);
  EXPECT_EQ(Units(e->value), u"new");
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

using PropertyIndexTest = ScriptTest;

TEST_F(PropertyIndexTest, DeletingOneCaseKeepsTheOtherIndexed) {
  rt().setCurrentVersion(7);
  rt().setTargetVersion(7);
  ScriptObject* o = NewObject(16);
  ASSERT_NE(o->index(), nullptr);
  Put(o, "b", Int(1));
  Put(o, "B", Int(2));
  ASSERT_NE(o->FindSlotCached(Name("B")), nullptr);  // the cache now holds "B"
  rt().setCurrentVersion(6);
  rt().setTargetVersion(6);
  // Version 6 ignores case, so both entries match "B". The entry erased and the entry taken out of
  // the index must be the same one; otherwise "b" would stay in the array but no longer be found
  // through the index.
  ASSERT_TRUE(o->DeleteProperty(rt(), Name("B")));
  rt().setCurrentVersion(7);
  rt().setTargetVersion(7);
  PropEntry* left = o->FindSlot(rt(), Name("b"), true);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->value.word, Int(1).word);
  EXPECT_EQ(o->FindSlot(rt(), Name("B"), true), nullptr);
}

}  // namespace
}  // namespace vxm::test
