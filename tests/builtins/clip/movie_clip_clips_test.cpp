// Clips made, copied, removed and re-ordered by the MovieClip natives, with
// their depth rules by script version.
#include <string>

#include "movie_clip_fixture.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/movie/sprite.h"

namespace vxm::test {
namespace {

// These indices belong to two dispatchers. kCreateEmpty must go through Draw and the others
// through Mc; since kAttachMovie is 0 as well, the wrong helper would call a different native
// without any error.
enum : int {
  kAttachMovie = 0,
  kSwapDepths = 1,
  kGetDepth = 10,
  kPlay = 12,
  kDuplicate = 18,
  kRemove = 19,
  kNextHighestDepth = 22,
  kInstanceAtDepth = 23,
  kCreateEmpty = 0,  // table 901
};

// Depths come in two scales here. The natives take and return script depths, while
// DisplayObject::depth and the display list use internal ones, which are 16384 higher. The clip
// the timeline places at 1 therefore has script depth -16383, and script depth 0 is internal
// 16384.
class MovieClipClipsTest : public MovieClipTest {
 protected:
  void SetUp() override {
    MovieClipTest::SetUp();
    Load(7);
  }
  // Takes an internal depth, with no shift applied.
  DisplayObject* ChildAt(DisplayObject* parent, int32_t depth) {
    return p().displayList().ChildAtDepth(parent, depth);
  }
  // Takes a script depth and shifts it, so 4 looks at internal depth 16388.
  DisplayObject* RootChildAt(int32_t scriptDepth) { return ChildAt(root()->displayObject, scriptDepth + 16384); }
  double Depth(ScriptValue clip) { return ValueToNumber(p(), Mc(kGetDepth, {}, clip).result); }
};

TEST_F(MovieClipClipsTest, AttachMovieDepthRulesFollowTheRunningScript) {
  struct Case {
    int running;  // 0: no script runs
    double scriptDepth;
    bool placed;
    bool referenced;
  };
  // The upper limit is the same in both scales: 2130690045 + 16384 = 2130706429 is the last depth
  // accepted, and one more is refused. At the lower end -20000 becomes -3616, which only the
  // version 5 row may use. With no script running the rules of version 6 apply.
  const Case cases[] = {
      {5, -20000, true, false},   // old scripts may use timeline depths, get no reference
      {6, -20000, false, false},  // refused from version 6
      {0, -20000, false, false},
      {6, 2130690046, false, false},  // internal 2130706430
      {6, 2130690045, true, true},
      {0, 12, true, true},
      {7, 0, true, true},
      {5, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scriptDepth);
    SCOPED_TRACE(c.running);
    // Every row starts from a new movie, so a clip "made" by an earlier row cannot be mistaken for
    // this one.
    Load(7);
    NativeResult r;
    AsScript(c.running, [&] { r = Mc(kAttachMovie, {Str("box"), Str("made"), Num(c.scriptDepth)}, Ref(root())); });
    DisplayObject* placed = RootChildAt(static_cast<int32_t>(c.scriptDepth));
    EXPECT_EQ(placed != nullptr, c.placed);
    if (placed != nullptr) {
      EXPECT_EQ(placed->character->id, kBoxId);
      EXPECT_NE(placed->flags & kObjCreatedByScript, 0u);
      EXPECT_EQ(Text(ValueToName(p(), placed->name)), "made");
    }
    // Placement and reference are checked separately, because a version 5 script places the clip
    // and still gets no reference to it.
    EXPECT_EQ(ClipOfResult(r.result) != nullptr, c.referenced);
    if (c.referenced) {
      EXPECT_EQ(ClipOfResult(r.result)->displayObject, placed);
    }
  }
}

TEST_F(MovieClipClipsTest, AttachMovieReplacesTheDepthAndAppliesTheInitObject) {
  ASSERT_NE(Mc(kAttachMovie, {Str("box"), Str("first"), Num(4)}, Ref(root())).result.IsUndefined(), true);
  ScriptValue init = NewObjectValue();
  init.Object()->PutNumberByName(p(), "_x", 15);
  init.Object()->PutNumberByName(p(), "score", 3);
  NativeResult r;
  AsScript(7, [&] { r = Mc(kAttachMovie, {Str("box"), Str("second"), Num(4), init}, Ref(root())); });
  TimelineThread* second = ClipOfResult(r.result);
  ASSERT_NE(second, nullptr);
  // Depth 4 was taken by "first"; attaching there again removes that clip instead of failing.
  EXPECT_EQ(Clip("_level0.first"), nullptr);
  EXPECT_EQ(Clip("_level0.second"), second);
  // The init object's _x acts as the clip property, not as a plain member: 15 pixels become 300
  // twips in the matrix. The unknown name "score" ends up as an ordinary member of the clip's
  // script object.
  EXPECT_EQ(second->displayObject->matrix.tx, 300);
  PropEntry* score = second->scriptObject->GetPropertyByName(p(), "score");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(ValueToNumber(p(), score->value), 3);
}

TEST_F(MovieClipClipsTest, AttachMovieNeedsAnExportANameAndThreeArguments) {
  // Counting all children of the root catches a clip placed at any depth or under any name by the
  // three calls that must fail.
  const int before = [&] {
    int n = 0;
    for (DisplayObject* o = root()->displayObject->firstChild; o != nullptr; o = o->next) ++n;
    return n;
  }();
  Mc(kAttachMovie, {Str("nothing"), Str("a"), Num(1)}, Ref(root()));
  Mc(kAttachMovie, {Str("box"), Str("a")}, Ref(root()));
  Mc(kAttachMovie, {Str("box"), Str("a"), Num(1)}, Num(3));  // this is no clip
  int after = 0;
  for (DisplayObject* o = root()->displayObject->firstChild; o != nullptr; o = o->next) ++after;
  EXPECT_EQ(after, before);
}

TEST_F(MovieClipClipsTest, EmptyClipsShareOneCharacterPerMovie) {
  NativeResult a = Draw(kCreateEmpty, {Str("a"), Num(1)}, Ref(root()));
  NativeResult b = Draw(kCreateEmpty, {Str("b"), Num(2)}, Ref(root()));
  ASSERT_NE(ClipOfResult(a.result), nullptr);
  ASSERT_NE(ClipOfResult(b.result), nullptr);
  Character* ca = ClipOfResult(a.result)->displayObject->character;
  // The pointers themselves are compared, so an equal but separate character would not pass.
  EXPECT_EQ(ca, ClipOfResult(b.result)->displayObject->character);
  EXPECT_EQ(ca->id, 65530);
  EXPECT_EQ(ca->kind, kCharSprite);
  EXPECT_EQ(ca->frameCount, 1);
  // Inside another clip the same movie's character is used again.
  NativeResult c = Draw(kCreateEmpty, {Str("inner"), Num(0)}, a.result);
  ASSERT_NE(ClipOfResult(c.result), nullptr);
  EXPECT_EQ(ClipOfResult(c.result)->displayObject->character, ca);
  EXPECT_EQ(ClipOfResult(c.result)->displayObject->parent, ClipOfResult(a.result)->displayObject);
}

TEST_F(MovieClipClipsTest, EmptyClipDepthsAtTheLimitAreRefusedInsteadOfWrapping) {
  // 2147483647 + 16384 does not fit 32 bits; it must not become a negative depth.
  Draw(kCreateEmpty, {Str("big"), Num(2147483647)}, Ref(root()));
  // This is the first refused depth, 2130706430 internal; unlike the one above it fits 32 bits, so
  // it tests the limit itself.
  Draw(kCreateEmpty, {Str("edge"), Num(2130690046)}, Ref(root()));
  EXPECT_EQ(Clip("_level0.big"), nullptr);
  EXPECT_EQ(Clip("_level0.edge"), nullptr);
  Draw(kCreateEmpty, {Str("low"), Num(-16000)}, Ref(root()));
  ASSERT_NE(Clip("_level0.low"), nullptr);
  // -16000 + 16384 = 384: a negative script depth is allowed as long as the internal one is not
  // below 0.
  EXPECT_EQ(Object("_level0.low")->depth, 384);
}

TEST_F(MovieClipClipsTest, DuplicatesGoBesideTheSourceButNeverCopyARoot) {
  NativeResult copy = Mc(kDuplicate, {Str("copy"), Num(9)}, Ref("_level0.mc"));
  TimelineThread* made = ClipOfResult(copy.result);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->displayObject->depth, 9 + 16384);
  EXPECT_EQ(made->displayObject->parent, root()->displayObject);
  // The copy takes over the source's matrix, so it stands at the same 1000 twips as "mc".
  EXPECT_EQ(made->displayObject->matrix.tx, 1000);
  EXPECT_EQ(made->displayObject->character->id, kBoxId);
  // A level is the root of its movie.
  EXPECT_TRUE(Mc(kDuplicate, {Str("level"), Num(10)}, Ref(root())).result.IsUndefined());
  EXPECT_EQ(RootChildAt(10), nullptr);
  // Depths outside 0..2130706429 internal are refused.
  Mc(kDuplicate, {Str("low"), Num(-16385)}, Ref("_level0.mc"));
  Mc(kDuplicate, {Str("high"), Num(2130690046)}, Ref("_level0.mc"));
  EXPECT_EQ(Clip("_level0.low"), nullptr);
  EXPECT_EQ(Clip("_level0.high"), nullptr);
  // Version 5 scripts get no reference.
  NativeResult old;
  AsScript(5, [&] { old = Mc(kDuplicate, {Str("old"), Num(11)}, Ref("_level0.mc")); });
  EXPECT_TRUE(old.result.IsUndefined());
  EXPECT_NE(Clip("_level0.old"), nullptr);
}

TEST_F(MovieClipClipsTest, RemoveMovieClipOnlyActsOnScriptDepths) {
  struct Case {
    double scriptDepth;
    bool removed;
  };
  // Removal works for script depths 0 to 1048575, and the rows test both ends and one step beyond
  // each. The last row, -16382, is internal depth 2, which the loaded movie leaves free.
  const Case cases[] = {{0, true}, {1048575, true}, {1048576, false}, {-1, false}, {-16382, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scriptDepth);
    Draw(kCreateEmpty, {Str("victim"), Num(c.scriptDepth)}, Ref(root()));
    ScriptValue victim = Ref("_level0.victim");
    ASSERT_NE(ClipOfResult(victim), nullptr);
    Mc(kRemove, {}, victim);
    EXPECT_EQ(Clip("_level0.victim") == nullptr, c.removed);
    // A victim that survived is taken off through the display list, because the next row uses the
    // same name and its lookup could find the old clip.
    if (!c.removed) p().displayList().RemoveAtDepth(root()->displayObject, static_cast<int32_t>(c.scriptDepth) + 16384);
  }
  // The timeline's own clip (script depth -16383) stays.
  Mc(kRemove, {}, Ref("_level0.mc"));
  EXPECT_NE(Clip("_level0.mc"), nullptr);
}

TEST_F(MovieClipClipsTest, SwapDepthsByNumberOrBySibling) {
  ScriptValue mc = Ref("_level0.mc");
  ScriptValue frames = Ref("_level0.frames");
  EXPECT_EQ(Depth(mc), 1 - 16384);
  // A sibling by reference: the two exchange depths.
  Mc(kSwapDepths, {frames}, mc);
  EXPECT_EQ(Depth(mc), 5 - 16384);
  EXPECT_EQ(Depth(frames), 1 - 16384);
  EXPECT_NE(Object("_level0.mc")->flags & kObjMovedByScript, 0u);
  // A free depth by number: the clip alone moves.
  Mc(kSwapDepths, {Num(40)}, mc);
  EXPECT_EQ(Depth(mc), 40);
  EXPECT_EQ(RootChildAt(40), Object("_level0.mc"));
  // The path text of a sibling (paths are taken from the clip itself).
  Mc(kSwapDepths, {Str("frames")}, mc);
  EXPECT_EQ(Depth(frames), 1 - 16384);
  Mc(kSwapDepths, {Str("_parent.frames")}, mc);
  EXPECT_EQ(Depth(frames), 40);
  // A clip of another parent, a depth out of range and no argument change nothing.
  Draw(kCreateEmpty, {Str("inner"), Num(3)}, mc);
  Mc(kSwapDepths, {Ref("_level0.mc.inner")}, frames);
  Mc(kSwapDepths, {Num(-16385)}, frames);
  Mc(kSwapDepths, {Num(2130690046)}, frames);
  Mc(kSwapDepths, {}, frames);
  EXPECT_EQ(Depth(frames), 40);
  EXPECT_EQ(Depth(mc), 1 - 16384);
}

TEST_F(MovieClipClipsTest, NextHighestDepthIgnoresTimelineDepthsAndTheTop) {
  ScriptValue empty = Draw(kCreateEmpty, {Str("e"), Num(50)}, Ref(root())).result;
  EXPECT_EQ(ValueToNumber(p(), Mc(kNextHighestDepth, {}, empty).result), 0);
  // Only timeline children (script depths below 0).
  EXPECT_EQ(ValueToNumber(p(), Mc(kNextHighestDepth, {}, Ref("_level0.mc")).result), 0);
  Draw(kCreateEmpty, {Str("a"), Num(-16380)}, empty);
  Draw(kCreateEmpty, {Str("b"), Num(7)}, empty);
  // The child at -16380 lies in the timeline range and is passed over; the one at 7 makes the
  // answer 8.
  EXPECT_EQ(ValueToNumber(p(), Mc(kNextHighestDepth, {}, empty).result), 8);
  // A child at the refused top depths does not count.
  ScriptValue top = Ref(ClipOfResult(Draw(kCreateEmpty, {Str("t"), Num(100)}, empty).result));
  Mc(kSwapDepths, {Num(2130690045)}, top);
  // The moved child is now the highest, so the answer is one above its depth: 2130690045 + 1.
  EXPECT_EQ(ValueToNumber(p(), Mc(kNextHighestDepth, {}, empty).result), 2130690046);
}

TEST_F(MovieClipClipsTest, InstanceAtDepthGivesChildClipsAndTheClipItselfForShapes) {
  ScriptValue self = Ref(root());
  // Depth 3 holds a shape of the timeline: the clip the method was called on.
  EXPECT_EQ(ClipOfResult(Mc(kInstanceAtDepth, {Num(3 - 16384)}, self).result), root());
  EXPECT_EQ(ClipOfResult(Mc(kInstanceAtDepth, {Num(1 - 16384)}, self).result), Clip("_level0.mc"));
  // Internal depth 2 is empty, and an empty depth gives undefined, not the clip itself as a shape
  // does.
  EXPECT_TRUE(Mc(kInstanceAtDepth, {Num(2 - 16384)}, self).result.IsUndefined());
  EXPECT_TRUE(Mc(kInstanceAtDepth, {ScriptValue::Undefined()}, self).result.IsUndefined());
  EXPECT_TRUE(Mc(kInstanceAtDepth, {}, self).result.IsUndefined());
}

}  // namespace
}  // namespace vxm::test
