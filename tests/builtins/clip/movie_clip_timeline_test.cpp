// A clip's timeline, load progress, drag and mask through the MovieClip
// natives.
#include "movie_clip_fixture.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm::test {
namespace {

// Calls the MovieClip natives by index and checks the player state they change: the current frame
// and playing flag, the drag fields and the links between mask and masked clip. The indices here
// select the method inside the native dispatcher, so they must agree with its numbering. Mc makes
// a call with a given `this`, and Ref turns a clip or path into such a value. Several tests carry
// state from one call to the next, so their calls depend on order.
enum : int {
  kBytesTotal = 6,
  kBytesLoaded = 7,
  kSetMask = 11,
  kPlay = 12,
  kStop = 13,
  kNextFrame = 14,
  kPrevFrame = 15,
  kGotoAndPlay = 16,
  kGotoAndStop = 17,
  kStartDrag = 20,
  kStopDrag = 21,
  kVersion = 24,
};

// The flag bit the drag keeps for a locked centre.
constexpr uint32_t kLockCenterFlag = 0x100;

class MovieClipTimelineTest : public MovieClipTest {
 protected:
  void SetUp() override {
    MovieClipTest::SetUp();
    Load(7);
  }
  // Playing is a single bit of the thread's flags, so the other bits must be masked out.
  bool Playing(TimelineThread* t) { return (t->flags & kTlPlaying) != 0; }
};

TEST_F(MovieClipTimelineTest, FrameStepsAndGotosByNumberLabelAndPath) {
  TimelineThread* frames = Clip("_level0.frames");
  ScriptValue self = Ref(frames);
  struct Step {
    int index;
    ScriptValue arg;  // undefined: no argument
    int32_t frame;    // 0-based
    bool playing;
  };
  // Each row starts from the frame the row before left. Script frames count from 1 and
  // currentFrame from 0, so gotoAndStop(3) gives 2; two steps back reach 0 and a third stays
  // there. An unknown label leaves the frame at 2.
  const Step steps[] = {
      {kGotoAndStop, Num(3), 2, false},
      {kPrevFrame, ScriptValue::Undefined(), 1, false},
      {kPrevFrame, ScriptValue::Undefined(), 0, false},
      {kPrevFrame, ScriptValue::Undefined(), 0, false},  // no frame before the first
      {kNextFrame, ScriptValue::Undefined(), 1, false},
      {kGotoAndPlay, Str("one"), 0, true},
      {kStop, ScriptValue::Undefined(), 0, false},
      {kGotoAndStop, Str("END"), 2, false},  // labels without case
      {kGotoAndStop, Str("nothing"), 2, false},
      {kGotoAndPlay, Num(2), 1, true},
      {kGotoAndStop, Str("_level0.frames:1"), 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    SCOPED_TRACE(s.frame);
    // An undefined argument in the table stands for an empty argument list, not for a passed
    // undefined.
    if (s.arg.IsUndefined()) {
      Mc(s.index, {}, self);
    } else {
      Mc(s.index, {s.arg}, self);
    }
    EXPECT_EQ(frames->currentFrame, s.frame);
    EXPECT_EQ(Playing(frames), s.playing);
  }
  // A path before ':' sends another clip to the frame.
  Mc(kGotoAndStop, {Str("_level0.frames:end")}, Ref("_level0.mc"));
  EXPECT_EQ(frames->currentFrame, 2);
  Mc(kPlay, {}, self);
  EXPECT_TRUE(Playing(frames));
}

TEST_F(MovieClipTimelineTest, BytesOfTheMovieAndOfAClipsDefinition) {
  ScriptValue level = Ref(root());
  // For level 0 the size is that of the whole movie file, not of a single definition.
  EXPECT_EQ(ValueToNumber(p(), Mc(kBytesTotal, {}, level).result), static_cast<double>(bytes_.size()));
  EXPECT_EQ(ValueToNumber(p(), Mc(kBytesLoaded, {}, level).result), static_cast<double>(bytes_.size()));
  // The box sprite's body: one placement tag, a frame end and the end tag.
  TimelineThread* mc = Clip("_level0.mc");
  // For a placed clip the expected size is the length of its character's tag stream, so loaded and
  // total are equal here.
  const double body = mc->displayObject->character->streamLength;
  EXPECT_GT(body, 4);
  EXPECT_EQ(ValueToNumber(p(), Mc(kBytesTotal, {}, Ref(mc)).result), body);
  EXPECT_EQ(ValueToNumber(p(), Mc(kBytesLoaded, {}, Ref(mc)).result), body);
  EXPECT_EQ(ValueToNumber(p(), Mc(kVersion, {}, Ref(mc)).result), 7);
  // A `this` that is no clip gives -1 as version.
  EXPECT_EQ(ValueToNumber(p(), Mc(kVersion, {}, Num(1)).result), -1);
}

TEST_F(MovieClipTimelineTest, StartDragConstrainsOnlyWithADefinedSecondArgument) {
  struct Case {
    std::vector<ScriptValue> args;
    bool constrained;
    SRect constraint;
    bool lockCenter;
  };
  // Arguments come as left, top, right, bottom in pixels, while SRect holds xmin, xmax, ymin, ymax
  // in twips, 20 to the pixel: 1, 2, 30, 40 becomes {20, 600, 40, 800}. In the first case the
  // missing sides count as 0, and that rectangle is still a constraint, not an empty one. An
  // undefined second argument discards the numbers after it.
  const Case cases[] = {
      {{ScriptValue::Bool(true), Num(0)}, true, {0, 0, 0, 0}, true},
      {{ScriptValue::Bool(false), ScriptValue::Undefined(), Num(10), Num(20), Num(30)}, false, {}, false},
      {{ScriptValue::Bool(false), Num(1), Num(2), Num(30), Num(40)}, true, {20, 600, 40, 800}, false},
      {{}, false, {}, false},
  };
  TimelineThread* mc = Clip("_level0.mc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    // The call is built by hand over the case's own argument array, which outlives the call.
    NativeCall call{&p(), nullptr, static_cast<int32_t>(c.args.size()), const_cast<ScriptValue*>(c.args.data()),
                    false, ScriptValue::Undefined(), Ref(mc), kStartDrag};
    MovieClipNatives(&call);
    EXPECT_EQ(p().input.dragTarget, mc->displayObject);
    EXPECT_EQ(p().input.dragConstraint.IsEmpty(), !c.constrained);
    if (c.constrained) {
      EXPECT_EQ(p().input.dragConstraint, c.constraint);
    }
    EXPECT_EQ((mc->displayObject->flags & kLockCenterFlag) != 0, c.lockCenter);
    // Ending the drag here also lets the next case start with no drag target.
    Mc(kStopDrag, {}, Num(0));  // stopDrag needs no clip
    EXPECT_EQ(p().input.dragTarget, nullptr);
  }
}

TEST_F(MovieClipTimelineTest, MasksPairByPathsFromLevelZeroOrByReference) {
  DisplayObject* mc = Object("_level0.mc");
  DisplayObject* frames = Object("_level0.frames");
  // Results are compared by their raw word with the booleans below, so no conversion to a truth
  // value takes part.
  auto result = [&](ScriptValue self, ScriptValue arg) { return Mc(kSetMask, {arg}, self).result; };
  const ScriptValue yes = ScriptValue::Bool(true), no = ScriptValue::Bool(false);
  // Clearing works when nothing was set; a clip cannot mask itself.
  EXPECT_EQ(result(Ref(mc->timeline), ScriptValue::Null()).word, yes.word);
  EXPECT_EQ(result(Ref(mc->timeline), Ref(mc->timeline)).word, no.word);
  EXPECT_EQ(result(Ref(mc->timeline), Str("nothing")).word, no.word);
  // "frames" is looked up from level 0.
  EXPECT_EQ(result(Ref(mc->timeline), Str("frames")).word, yes.word);
  // The link goes both ways, but the flag is set on the mask alone, which tells the two partners
  // apart.
  EXPECT_EQ(mc->extras().maskPartner, frames);
  EXPECT_EQ(frames->extras().maskPartner, mc);
  EXPECT_NE(frames->flags & kObjScriptMask, 0u);
  EXPECT_EQ(mc->flags & kObjScriptMask, 0u);
  // Inside another clip the text still names a clip of level 0, not a sibling.
  ScriptValue holder = Draw(0, {Str("holder"), Num(1)}, Ref(root())).result;
  // inner and a second "frames" become siblings inside holder, so the same name now fits two
  // clips.
  ScriptValue inner = Draw(0, {Str("inner"), Num(1)}, holder).result;
  Draw(0, {Str("frames"), Num(2)}, holder);
  EXPECT_EQ(result(inner, Str("frames")).word, yes.word);
  // frames can mask one clip at a time: pairing it with inner takes it away from mc.
  EXPECT_EQ(ClipOfResult(inner)->displayObject->extras().maskPartner, frames);
  // The mask's previous partner lost it.
  EXPECT_EQ(mc->extras().maskPartner, nullptr);
  // A reference to the sibling works.
  EXPECT_EQ(result(inner, Ref("_level0.holder.frames")).word, yes.word);
  // Giving inner a new mask frees the old one, which loses both its partner and its flag.
  EXPECT_EQ(ClipOfResult(inner)->displayObject->extras().maskPartner, Object("_level0.holder.frames"));
  EXPECT_EQ(frames->extras().maskPartner, nullptr);
  EXPECT_EQ(frames->flags & kObjScriptMask, 0u);
  // Clearing parts both.
  EXPECT_EQ(result(inner, ScriptValue::Undefined()).word, yes.word);
  EXPECT_EQ(Object("_level0.holder.frames")->extras().maskPartner, nullptr);
  EXPECT_EQ(Object("_level0.holder.frames")->flags & kObjScriptMask, 0u);
}

}  // namespace
}  // namespace vxm::test
