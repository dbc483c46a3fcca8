// The clip a called function runs on, found from its captured scope chain
// twice with a change in between: the second answer must be the full walk's
// although the first one may have been kept.
#include <functional>
#include <string>
#include <vector>

#include "tests/player/script_clips/clip_fixture.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/scope_lookup_cache.h"
#include "core/script/scope_link.h"
#include "core/script/script_string.h"

namespace vxm::test {
namespace {

constexpr int32_t kLibraryHolderDepth = 15999;

// Level 0 shows "a" (frame 0; frame 1 removes it, frame 2 places a new one).
// The chain: a plain object, a's object, level 0's object; all of level 0's
// context, which runs.
class ChainClipCacheTest : public ClipTest {
 public:  // the cases' changes reach into the fixture
  void SetUp() override {
    ClipTest::SetUp();
    root_ = Start(NestedClipsMovie(8));
    a_ = ChildClip(root_, "a");
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(a_->scriptObject, nullptr);
    ASSERT_NE(root_->scriptObject, nullptr);
    p().currentContext = &root_->security;
    a_->scriptObject->SetSecurityContext(&root_->security);
    root_->scriptObject->SetSecurityContext(&root_->security);
    ScriptObject* plain = NewScriptObject(p(), 4);
    ASSERT_NE(plain, nullptr);
    plain->SetSecurityContext(&root_->security);
    Pin(ScriptValue::Tagged(plain, kTagObject));
    chain_ = PushScope(p(), root_->scriptObject, nullptr, 0, 0);
    chain_ = PushScope(p(), a_->scriptObject, chain_, 0, 0);
    chain_ = PushScope(p(), plain, chain_, 0, 0);
    ASSERT_NE(chain_, nullptr);
    chain_->AddRef();
    ScriptValue word;
    word.word = reinterpret_cast<uintptr_t>(chain_);  // a collector-visible pin of the chain
    Pin(word);
  }
  void TearDown() override {
    chain_->Release();
    p().currentContext = nullptr;
    ClipTest::TearDown();
  }

  // The answer asked twice (the second may come from the first), each
  // checked against the full walk.
  TimelineThread* Ask() {
    auto* walked = static_cast<TimelineThread*>(ScopeLink::FindClip(p(), chain_));
    TimelineThread* first = FindChainClip(p(), chain_);
    TimelineThread* second = FindChainClip(p(), chain_);
    EXPECT_EQ(first, walked);
    EXPECT_EQ(second, walked);
    return second;
  }
  LambdaPlayer& player() { return p(); }
  static TimelineThread* Child(TimelineThread* parent, const char* name) { return ChildClip(parent, name); }
  void Rename(TimelineThread* clip, const char* name) {
    SetClipPropertyFromValue(p(), clip, kClipName, ScriptValue::Tagged(NewStringFromNarrow(p(), name, 8), kTagString));
  }

  Sprite* root_ = nullptr;
  TimelineThread* a_ = nullptr;
  ScopeLink* chain_ = nullptr;
  SecurityContext other_;
};

TEST_F(ChainClipCacheTest, EachChangeBetweenTwoCallsGivesTheWalksAnswer) {
  // What the answer is after each step: 'a' the clip named "a" now, 'r'
  // level 0, '0' none.
  struct Step {
    const char* change;
    char expected;
    std::function<void(ChainClipCacheTest&)> apply;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"the clip removed, then a new one at its path, then that one renamed",
       {{"removed", 'r', [](ChainClipCacheTest& t) { ASSERT_EQ(t.root_->GotoFrame(1, false), 0); }},
        {"placed again", 'a', [](ChainClipCacheTest& t) { ASSERT_EQ(t.root_->GotoFrame(2, false), 0); }},
        {"renamed", 'r', [](ChainClipCacheTest& t) { t.Rename(Child(t.root_, "a"), "z"); }},
        {"named back", 'a', [](ChainClipCacheTest& t) { t.Rename(Child(t.root_, "z"), "a"); }}}},
      {"the running context switched, refused, then allowed",
       {{"switched", '0',
         [](ChainClipCacheTest& t) {
           t.player().allowOthers = false;
           t.player().currentContext = &t.other_;
         }},
        {"allowed", 'a', [](ChainClipCacheTest& t) { t.player().allowOthers = true; }},
        {"refused again", '0', [](ChainClipCacheTest& t) { t.player().allowOthers = false; }},
        {"switched back", 'a', [](ChainClipCacheTest& t) { t.player().currentContext = &t.root_->security; }}}},
      {"the clip's object moved to a refused context",
       {{"moved", 'r',
         [](ChainClipCacheTest& t) {
           t.player().allowOthers = false;
           t.a_->scriptObject->SetSecurityContext(&t.other_);
         }},
        {"allowed", 'a', [](ChainClipCacheTest& t) { t.player().allowOthers = true; }}}},
      {"the clip moved to the library holder's depth and back",
       {{"to the library depth", 'r', [](ChainClipCacheTest& t) { t.a_->depth = kLibraryHolderDepth; }},
        {"back", 'a', [](ChainClipCacheTest& t) { t.a_->depth = 1; }}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(Ask(), a_);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.change);
      s.apply(*this);
      TimelineThread* expected = s.expected == 'a'   ? ChildClip(root_, "a")
                                 : s.expected == 'r' ? static_cast<TimelineThread*>(root_)
                                                     : nullptr;
      if (s.expected == 'a') {
        ASSERT_NE(expected, nullptr);
      }
      EXPECT_EQ(Ask(), expected);
    }
  }
}

}  // namespace
}  // namespace vxm::test
