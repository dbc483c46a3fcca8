/*
 * Checks what looking up a name on a clip's script object yields: special underscore names, clip
 * properties, child clips, own properties and prototypes. The fixture runs the same nested movie
 * at levels 0 and 1, so that b sits in a, and a in level 0. Most tests ask through Get(), which
 * reduces a lookup to a found flag and an object. Versions, modes and the running security context
 * are state of the shared player, so a test that changes them affects its own later lookups.
 */
#include <string>

#include "clip_fixture.h"
#include "player/script_clips/clip_object.h"
#include "core/script/member_lookup.h"

namespace vxm::test {
namespace {

class ClipMemberTest : public ClipTest {
 protected:
  static std::string Narrow(ScriptValue v) {
    // ToNarrowCopy hands over a buffer that must be freed once copied. Values that are not strings
    // become "(none)", so they fail a comparison with a message that can be read.
    char* text = v.IsStringOrName() ? v.String()->ToNarrowCopy() : nullptr;
    std::string s = text != nullptr ? text : "(none)";
    MemFree(text);
    return s;
  }
  void SetUp() override {
    // The base makes the collector and player that Start() needs. The clips a and b can be found
    // only after Start() has shown frame 0, which places them.
    ClipTest::SetUp();
    level0_ = Start(NestedClipsMovie(8), 0);
    level1_ = Start(NestedClipsMovie(8), 1);
    a_ = ChildClip(level0_, "a");
    b_ = ChildClip(a_, "b");
  }
  // 1/0 and the clip object of the answer (null for non-clips).
  std::pair<int, ScriptObject*> Get(TimelineThread* clip, const char* name, bool exact = false) {
    ScriptValue out = ScriptValue::Undefined();
    ScriptValue n = p().InternNarrow(name, p().targetVersion());
    int found = exact ? GetMemberCaseSensitive(p(), clip->scriptObject, n, &out, 0, nullptr)
                      : GetMember(p(), clip->scriptObject, n, &out, 0, nullptr);
    // A plain object is returned as it is and a clip reference is resolved through the player.
    // Anything else gives null, so a found flag of 1 with null means a member that is not an
    // object.
    if (found == 1 && out.IsObject()) return {found, out.Object()};
    return {found, found == 1 && out.IsClipRef() ? p().ClipRefObject(out) : nullptr};
  }

  Sprite* level0_ = nullptr;
  Sprite* level1_ = nullptr;
  TimelineThread* a_ = nullptr;
  TimelineThread* b_ = nullptr;
};

TEST_F(ClipMemberTest, SpecialNamesAndChildrenOfClips) {
  struct Case {
    const char* name;
    int found;
    int answer;  // 0 none, 1 level 0, 2 level 1, 3 a, 4 b
  };
  // All are asked of b: _parent is a, _root is level 0, and _level1 crosses to the other level.
  // _level5 names a level with no movie and _levelx has no number, so neither is found, while
  // _vexil1 answers just as _level1 does.
  const Case cases[] = {
      {"_parent", 1, 3}, {"_root", 1, 1},  {"_level0", 1, 1}, {"_level1", 1, 2},
      {"_level5", 0, 0}, {"_vexil1", 1, 2}, {"_levelx", 0, 0}, {"nothing", 0, 0},
  };
  ScriptObject* answers[] = {nullptr, level0_->scriptObject, level1_->scriptObject, a_->scriptObject,
                             b_->scriptObject};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [found, object] = Get(b_, c.name);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(object, answers[c.answer]);
  }
  EXPECT_EQ(Get(a_, "b"), std::make_pair(1, b_->scriptObject));
  EXPECT_EQ(Get(level0_, "a"), std::make_pair(1, a_->scriptObject));
  // On a root movie the name is found, yet the answer is no clip.
  EXPECT_EQ(Get(level0_, "_parent"), std::make_pair(1, static_cast<ScriptObject*>(nullptr)));
  // Answers are clip references.
  ScriptValue out = ScriptValue::Undefined();
  // Read without Get(), which accepts a plain object as well and would hide the difference.
  ASSERT_EQ(GetMemberByCName(p(), b_->scriptObject, "_parent", &out, 0, nullptr), 1);
  EXPECT_TRUE(out.IsClipRef());
}

TEST_F(ClipMemberTest, ClipPropertiesByUnderscoreName) {
  ScriptValue out = ScriptValue::Undefined();
  ASSERT_EQ(GetMemberByCName(p(), b_->scriptObject, "_name", &out, 0, nullptr), 1);
  EXPECT_EQ(Narrow(out), "b");
  ASSERT_EQ(GetMemberByCName(p(), a_->scriptObject, "_target", &out, 0, nullptr), 1);
  EXPECT_EQ(Narrow(out), "/a");
  // The capitals do not matter here; 100 is the percentage of an unscaled clip.
  ASSERT_EQ(GetMemberByCName(p(), a_->scriptObject, "_XSCALE", &out, 0, nullptr), 1);
  EXPECT_EQ(out.NumberValue(), 100);
  // An own property of that name comes first.
  b_->scriptObject->PutProperty(p(), p().InternNarrow("_name", 8), ScriptValue::InlineInt(4), 0);
  ASSERT_EQ(GetMemberByCName(p(), b_->scriptObject, "_name", &out, 0, nullptr), 1);
  EXPECT_EQ(out.IntValue(), 4);
}

TEST_F(ClipMemberTest, AMissingLevelEndsTheLookupBeforeThePrototypes) {
  // The prototype holds both names. Finding "other" proves that the lookup does reach it, so the
  // miss on _level5 comes from the level rule and not from a broken chain.
  ScriptObject* prototype = NewScriptObject(p(), 4);
  prototype->PutProperty(p(), p().InternNarrow("_level5", 8), ScriptValue::InlineInt(1), 0);
  prototype->PutProperty(p(), p().InternNarrow("other", 8), ScriptValue::InlineInt(2), 0);
  ASSERT_TRUE(b_->scriptObject->SetProto(p(), ScriptValue::Tagged(prototype, kTagObject), 0));
  EXPECT_EQ(Get(b_, "_level5").first, 0);
  EXPECT_EQ(Get(b_, "other").first, 1);
}

TEST_F(ClipMemberTest, ChildNamesFollowTheTargetClipsCaseRule) {
  // The movies were built as version 8; the target version set here decides. At 6 "B" finds b, at
  // 7 it no longer does.
  p().setTargetVersion(6);
  EXPECT_EQ(Get(a_, "B"), std::make_pair(1, b_->scriptObject));
  EXPECT_EQ(Get(b_, "_PARENT"), std::make_pair(1, a_->scriptObject));
  p().setTargetVersion(7);
  EXPECT_EQ(Get(a_, "B").first, 0);
  EXPECT_EQ(Get(a_, "b", true), std::make_pair(1, b_->scriptObject));
  EXPECT_EQ(Get(b_, "_LEVEL0", true).first, 0);
}

TEST_F(ClipMemberTest, GlobalFromVersion6OrInTheExactTwin) {
  int key = 0;
  SecurityContext context{1, &key, 8, false};
  // The context is a local while the player lives until TearDown, so the pointer is cleared before
  // the test ends.
  p().currentContext = &context;
  ScriptObject* global = p().GetGlobalObject(true);
  ASSERT_NE(global, nullptr);
  struct Case {
    int running;
    bool exact;
    int found;
  };
  // The ordinary lookup finds the name at version 6 but not at 5; the exact one finds it even at
  // 5.
  for (const Case& c : {Case{6, false, 1}, Case{5, false, 0}, Case{5, true, 1}, Case{8, true, 1}}) {
    SCOPED_TRACE(c.running);
    p().runningVersion = c.running;
    auto [found, object] = Get(b_, "_global", c.exact);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(object, c.found ? global : nullptr);
  }
  p().runningVersion = 0;
  p().currentContext = nullptr;
  EXPECT_EQ(Get(b_, "_global").first, 0);  // no running context, no global object
}

TEST_F(ClipMemberTest, OldMovieModeAndRefusedAccess) {
  p().oldMovieMode = true;
  EXPECT_EQ(Get(b_, "_parent").first, 0);
  EXPECT_EQ(Get(b_, "_parent", true).first, 1);  // the exact twin ignores the mode
  p().oldMovieMode = false;

  // Two separate variables give the two contexts different key addresses, alongside their
  // different first numbers.
  int keyA = 0;
  int keyB = 0;
  SecurityContext own{1, &keyA, 8, false};
  SecurityContext other{2, &keyB, 8, false};
  b_->scriptObject->SetSecurityContext(&own);
  p().allowOthers = false;
  p().currentContext = &other;
  // Starts as 9, so an undefined value afterwards proves that the refused lookup wrote the result
  // and did not just leave it alone.
  ScriptValue out = ScriptValue::InlineInt(9);
  EXPECT_EQ(GetMemberByCName(p(), b_->scriptObject, "_parent", &out, 0, nullptr), 0);
  EXPECT_TRUE(out.IsUndefined());
  a_->scriptObject->SetSecurityContext(&other);
  EXPECT_EQ(Get(a_, "b").first, 1);  // the running domain's own clip shows its children
  // The running context is still the other one, so a now belongs to a foreign domain and its child
  // is no longer found.
  a_->scriptObject->SetSecurityContext(&own);
  EXPECT_EQ(Get(a_, "b").first, 0);
  p().currentContext = nullptr;
}

TEST_F(ClipMemberTest, RootStopsAtALockedRootOfANewerMovie) {
  a_->displayObject->flags |= kObjLockRoot;
  // The climb from b stops at a instead of going on to level 0; asked of a itself, the lock counts
  // as well.
  EXPECT_EQ(Get(b_, "_root"), std::make_pair(1, a_->scriptObject));
  EXPECT_EQ(Get(a_, "_root"), std::make_pair(1, a_->scriptObject));
  // The override makes the lookup pass the lock although the flag is still set.
  p().lockRootOverride = true;
  EXPECT_EQ(Get(b_, "_root"), std::make_pair(1, level0_->scriptObject));
  p().lockRootOverride = false;
  a_->displayObject->flags &= ~kObjLockRoot;
  EXPECT_EQ(Get(b_, "_root"), std::make_pair(1, level0_->scriptObject));
}

TEST_F(ClipMemberTest, LockedRootsOfOlderMoviesAreIgnored) {
  // Built as version 6, unlike the fixture's movies, and put at a free level; the same flag on its
  // a does not stop the climb.
  Sprite* old = Start(NestedClipsMovie(6), 2);
  TimelineThread* a = ChildClip(old, "a");
  a->displayObject->flags |= kObjLockRoot;
  EXPECT_EQ(Get(ChildClip(a, "b"), "_root"), std::make_pair(1, old->scriptObject));
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(ClipMemberTest, ASuperObjectInFrontOfAClipStepsPastTheClipsPrototype) {
  // The chain is a, then near with m = 1, then far with m = 2. Asked of a itself, m would be 1;
  // through the super object it is 2, because near is skipped.
  ScriptObject* near = NewScriptObject(p(), 4);
  ScriptObject* far = NewScriptObject(p(), 4);
  ScriptValue m = p().InternNarrow("m", 8);
  near->PutProperty(p(), m, ScriptValue::InlineInt(1), 0);
  far->PutProperty(p(), m, ScriptValue::InlineInt(2), 0);
  ASSERT_TRUE(near->SetProto(p(), ScriptValue::Tagged(far, kTagObject), 0));
  ASSERT_TRUE(a_->scriptObject->SetProto(p(), ScriptValue::Tagged(near, kTagObject), 0));
  ScriptObject* super = NewScriptObject(p(), 4);
  // Only a local points to the super object, which the collector does not see, so it is pinned.
  Pin(ScriptValue::Tagged(super, kTagObject));
  ScriptValue toClip = ScriptValue::Undefined();
  toClip.SetObject(p(), a_->scriptObject);
  ASSERT_TRUE(toClip.IsClipRef());
  super->SetSuperLink(toClip);
  EXPECT_EQ(super->GetSuperLinkObject(), a_->scriptObject);
  ScriptValue out = ScriptValue::Undefined();
  ASSERT_EQ(GetMember(p(), super, m, &out, 0, nullptr), 1);
  EXPECT_EQ(out.IntValue(), 2);
  // Once the clip went, the super object stands for nothing.
  ASSERT_EQ(level0_->GotoFrame(1, false), 0);
  // Frame 1 removes a. The link was stored as a clip reference, so it now resolves to null and not
  // to the old object.
  EXPECT_EQ(super->GetSuperLinkObject(), nullptr);
}

}  // namespace
}  // namespace vxm::test
