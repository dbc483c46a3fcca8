// The standard clip properties by index as scripts of each version read
// and write them: units, truncation, wrapping, the old fixed-point rules,
// focus and the player-wide settings.
#include <cmath>
#include <string>

#include "player/script_clips/clip_geometry.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/player_settings.h"
#include "movie_clip_fixture.h"
#include "core/script/prop_entry.h"
#include "core/base/string_buffer.h"
#include "player/timeline/clip_events.h"
#include "player/player.h"

namespace vxm::test {
namespace {

// The tests call the player's property functions directly on clips of a loaded movie and then look
// at the value read back, the display object's matrix and flags, or the player's own state. Where
// the rules depend on the script version, the calls run inside AsScript, which sets the version of
// the running script apart from that of the movie. SetUp loads a version 8 movie for each test,
// and a test that loads again must look its clips up again.
class ClipPropertiesByIndexTest : public MovieClipTest {
 protected:
  void SetUp() override {
    MovieClipTest::SetUp();
    Load(8);
  }
  // Converting to a number lets one helper serve all the numeric checks, visibility included,
  // which compares as 0 when hidden.
  double Read(TimelineThread* clip, int index) {
    ScriptValue v = ScriptValue::Undefined();
    GetClipProperty(p(), clip, index, &v);
    return ValueToNumber(p(), v);
  }
  // Takes numbers only; the name is text and is set through SetClipPropertyFromValue instead.
  void Write(TimelineThread* clip, int index, double value) { SetClipNumericProperty(p(), clip, index, value); }
};

TEST_F(ClipPropertiesByIndexTest, WrittenValuesReadBackByTheirRules) {
  struct Case {
    int version;  // of the running script
    int index;
    double written;
    double reads;
  };
  const Case cases[] = {
      {6, kClipAlpha, 33.3, 33.203125},
      {6, kClipAlpha, 150, 150},                  // no clamp
      {6, kClipAlpha, 12800, -12800},             // 16 bits wrap
      {6, kClipAlpha, -50, -50},
      {6, kClipX, 10.09, 201 * 0.05},             // truncated, not rounded
      {6, kClipY, -0.09, -1 * 0.05},
      {6, kClipX, 1e30, 0},                       // beyond 64 bits: 0
      {6, kClipRotation, 270, -90},
      {6, kClipRotation, -180, -180},
      {6, kClipRotation, 180, 180},
      {6, kClipRotation, 540, 180},
      {6, kClipRotation, -190, 170},
      {6, kClipXScale, 150, 150},
      {6, kClipYScale, -40, -40},
      {4, kClipXScale, 150, 150},                 // through the 16.16 matrix
      {4, kClipYScale, 50, 50},
      {4, kClipRotation, 90, 90},
      {4, kClipRotation, 30, 30},
      {6, kClipWidth, 40, 40},
      {6, kClipHeight, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    SCOPED_TRACE(c.index);
    SCOPED_TRACE(c.version);
    // A fresh movie for each case keeps an earlier scale or rotation from adding to the next one;
    // the clip must be looked up after it.
    Load(8);
    TimelineThread* mc = Clip("_level0.mc");
    // Starting from NaN makes the comparison fail if the read does not take place.
    double read = NAN;
    AsScript(c.version, [&] {
      Write(mc, c.index, c.written);
      read = Read(mc, c.index);
    });
    // The tolerance is 0.1 percent plus 0.001, so that it also works for an expected 0 and leaves
    // room for the rounding of matrix values.
    EXPECT_NEAR(read, c.reads, std::fabs(c.reads) * 1e-3 + 1e-3);
    if (c.index == kClipAlpha || c.index == kClipX || c.index == kClipY) {
      EXPECT_DOUBLE_EQ(read, c.reads);  // exact for these
    }
    EXPECT_NE(mc->displayObject->flags & kObjMovedByScript, 0u);
  }
}

// Scaling x by 2 gives the columns (2, 0) and (0, 1). Turning them by 90 degrees gives (0, 2) and
// (-1, 0), so the first column keeps its length 2 and the second its length 1.
TEST_F(ClipPropertiesByIndexTest, OldRulesScaleTheMatrixColumnsAndKeepTheSkew) {
  TimelineThread* mc = Clip("_level0.mc");
  AsScript(4, [&] {
    Write(mc, kClipXScale, 200);
    Write(mc, kClipRotation, 90);
  });
  // A reference, so it shows later writes as well; the copy taken below is what they are compared
  // with.
  const SMatrix& m = mc->displayObject->matrix;
  EXPECT_NEAR(m.GetA(), 0, 1e-3);
  EXPECT_NEAR(m.GetB(), 2, 1e-3);
  EXPECT_NEAR(m.GetC(), -1, 1e-3);
  EXPECT_NEAR(m.GetD(), 0, 1e-3);
  // A change of 16/65536 or less leaves the matrix alone.
  const SMatrix before = m;
  // 200.01 percent is a factor of 2.0001, about 6.6/65536 above the present one and so below the
  // limit.
  AsScript(4, [&] { Write(mc, kClipXScale, 200.01); });
  EXPECT_EQ(m.a, before.a);
  EXPECT_EQ(m.b, before.b);
  // Scripts of version 5 and later keep their own doubles.
  AsScript(6, [&] { EXPECT_DOUBLE_EQ(Read(mc, kClipXScale), 100); });
}

TEST_F(ClipPropertiesByIndexTest, NegativeExtentsAreIgnored) {
  TimelineThread* mc = Clip("_level0.mc");
  const double width = Read(mc, kClipWidth);
  EXPECT_DOUBLE_EQ(width, 22);  // 20 pixels and the 2-pixel outline
  Write(mc, kClipWidth, -5);
  EXPECT_DOUBLE_EQ(Read(mc, kClipWidth), width);
  // A small negative fraction is refused as well, not rounded to 0: the height still reads 12.
  Write(mc, kClipHeight, -0.5);
  EXPECT_DOUBLE_EQ(Read(mc, kClipHeight), 12);
}

// The matrix translation of 100 twips is not what a shape reports. Its bounds start at -20, so x
// reads 100 - 20 = 80 twips, or 4 pixels, and y reads -20 twips, or -1.
TEST_F(ClipPropertiesByIndexTest, ShapesReportTheCornerOfTheirOwnBounds) {
  DisplayObject* shape = p().displayList().ChildAtDepth(root()->displayObject, 3);
  ASSERT_NE(shape, nullptr);
  shape->matrix.tx = 100;
  ScriptValue x, y;
  ASSERT_TRUE(GetGeometricClipProperty(p(), shape, kClipX, &x));
  ASSERT_TRUE(GetGeometricClipProperty(p(), shape, kClipY, &y));
  EXPECT_DOUBLE_EQ(ValueToNumber(p(), x), 80 * 0.05);  // the outline starts 20 twips left
  EXPECT_DOUBLE_EQ(ValueToNumber(p(), y), -20 * 0.05);
  // A clip reports its translation.
  EXPECT_DOUBLE_EQ(Read(Clip("_level0.mc"), kClipX), 50);
  // Without an object the call reports failure by its return value.
  EXPECT_FALSE(GetGeometricClipProperty(p(), nullptr, kClipX, &x));
}

TEST_F(ClipPropertiesByIndexTest, VisibilityChangesMarkTheCompositionButNotTheScript) {
  TimelineThread* mc = Clip("_level0.mc");
  DisplayObject* o = mc->displayObject;
  // Both flags are cleared first, so that a flag found set below can only come from the writes in
  // this test.
  o->flags &= ~uint32_t{kObjMovedByScript | kObjPlacementChanged};
  Write(mc, kClipVisible, 1);  // no change: nothing happens
  EXPECT_EQ(o->flags & kObjPlacementChanged, 0u);
  Write(mc, kClipVisible, 0);
  EXPECT_EQ(o->flags & kObjVisible, 0u);
  EXPECT_NE(o->flags & kObjPlacementChanged, 0u);
  EXPECT_EQ(o->flags & kObjMovedByScript, 0u);
  EXPECT_EQ(Read(mc, kClipVisible), 0);
}

// The focus sits on a child of mc, so hiding mc has to find it through its ancestors. Three things
// must be cleared together: the selection focus of the input, the focus object of the display list
// and its rectangle, which starts non-empty so that the change is seen.
TEST_F(ClipPropertiesByIndexTest, HidingAClipRemovesTheFocusInsideIt) {
  ScriptValue inner = Draw(0, {Str("inner"), Num(1)}, Ref("_level0.mc")).result;
  DisplayObject* focused = ClipOfResult(inner)->displayObject;
  p().input.selectionFocus = focused;
  p().displayList().focusObject = focused;
  p().displayList().focusRect = SRect{0, 100, 0, 100};
  // Hiding another clip keeps it.
  Write(Clip("_level0.frames"), kClipVisible, 0);
  EXPECT_EQ(p().input.selectionFocus, focused);
  Write(Clip("_level0.mc"), kClipVisible, 0);
  EXPECT_EQ(p().input.selectionFocus, nullptr);
  EXPECT_EQ(p().displayList().focusObject, nullptr);
  EXPECT_TRUE(p().displayList().focusRect.IsEmpty());
}

TEST_F(ClipPropertiesByIndexTest, MovingAFocusedClipMovesItsFocusRectangle) {
  TimelineThread* mc = Clip("_level0.mc");
  DisplayList& list = p().displayList();
  list.focusObject = mc->displayObject;
  // A rectangle that does not fit the clip, so the match below proves that the write computed it
  // anew.
  list.focusRect = SRect{0, 1, 0, 1};
  Write(mc, kClipX, 100);
  SRect expected;
  mc->displayObject->GetStageBounds(&expected, false);
  EXPECT_EQ(list.focusRect, expected);
  // A clip whose own _focusrect is off keeps the old rectangle.
  mc->displayObject->SetFocusRectMode(0);
  // Still compared with the bounds taken at x = 100, although the clip is now at 10.
  Write(mc, kClipX, 10);
  EXPECT_EQ(list.focusRect, expected);
}

// Quality 0 is low, values above 1 give best and other non-zero values, -1 included, give high
// without best. 1.6 counts as best, so it is not truncated to 1 first. The sound buffer time is
// truncated, 7.9 to 7, while the focus rectangle setting is on for any non-zero value tried, even
// 0.5.
TEST_F(ClipPropertiesByIndexTest, PlayerWideSettingsFromAnyClip) {
  struct Case {
    double value;
    int32_t quality;
    bool best;
  };
  const Case cases[] = {{2, 2, true}, {1, 2, false}, {0, 0, false}, {1.6, 2, true}, {5, 2, true}, {-1, 2, false}};
  TimelineThread* mc = Clip("_level0.mc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Turned on again in each round, because each write is expected to turn it off.
    p().autoQuality = true;
    Write(mc, kClipHighQuality, c.value);
    int32_t quality = -1;
    bool best = false;
    PlayerQuality(p(), &quality, &best);
    EXPECT_EQ(quality, c.quality);
    EXPECT_EQ(best, c.best);
    EXPECT_FALSE(p().autoQuality);
  }
  Write(mc, kClipSoundBufTime, 7.9);
  EXPECT_EQ(PlayerSoundBufferTime(p()), 7);
  Write(mc, kClipFocusRect, 0);
  EXPECT_FALSE(PlayerFocusRectEnabled(p()));
  Write(mc, kClipFocusRect, 0.5);
  EXPECT_TRUE(PlayerFocusRectEnabled(p()));
}

// The path of the inner clip is asked for before the renaming so that there is a kept one to drop.
// Afterwards its slot is null, and the next request builds the path with the new name.
TEST_F(ClipPropertiesByIndexTest, RenamingDropsKeptPathsAndVariableCellsBelowTheClip) {
  TimelineThread* mc = Clip("_level0.mc");
  TimelineThread* inner = ClipOfResult(Draw(0, {Str("inner"), Num(1)}, Ref(mc)).result);
  ASSERT_NE(inner, nullptr);
  StringBuffer path;
  ASSERT_TRUE(GetTargetPath(p(), &path, inner, '.', false));
  EXPECT_STREQ(path.Data(), "_level0.mc.inner");
  // A variable that a text field could show lives in a cell.
  p().boundVariableCount = 1;
  inner->scriptObject->PutNumberByName(p(), "v", 4);
  PropEntry* v = inner->scriptObject->GetPropertyByName(p(), "v");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->value.IsCell());
  SetClipPropertyFromValue(p(), mc, kClipName, Str("renamed"));
  EXPECT_EQ(inner->cachedTargetPaths[1], nullptr);
  ASSERT_TRUE(GetTargetPath(p(), &path, inner, '.', false));
  EXPECT_STREQ(path.Data(), "_level0.renamed.inner");
  // The entry is looked up again after the renaming. The variable now holds its value directly
  // instead of in a cell, and the value 4 has survived the change.
  v = inner->scriptObject->GetPropertyByName(p(), "v");
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->value.IsCell());
  EXPECT_EQ(ValueToNumber(p(), v->value), 4);
  p().boundVariableCount = 0;
}

// The loop runs past both ends of the ranges and over the gap at 17, which is neither a property
// nor a focus event. Among the labels, transition 16 is the one tried with both sides: the idle
// side gives "_up", the other "_over". Codes 9 and 17, just outside 10..16, have no label and give
// null, which EXPECT_STREQ accepts as equal to null.
TEST(ClipPropertyIndexTest, ClipIndexesFocusEventsAndButtonLabels) {
  for (int i = -1; i <= 22; ++i) {
    EXPECT_EQ(IsClipPropertyIndex(i), (i >= 0 && i <= 16) || i == 18) << i;
    EXPECT_EQ(IsFocusEventCode(i), i == 19 || i == 20) << i;
  }
  struct Label {
    int transition;
    bool idleSide;
    const char* label;
  };
  const Label labels[] = {{10, false, "_down"}, {11, false, "_over"}, {12, false, "_up"},  {13, false, "_over"},
                          {14, false, "_up"},   {15, false, "_down"}, {16, true, "_up"},   {16, false, "_over"},
                          {9, false, nullptr},  {17, true, nullptr}};
  for (const Label& l : labels) {
    const char* got = GetButtonStateLabel(l.transition, l.idleSide);
    EXPECT_STREQ(got, l.label) << l.transition;
  }
}

}  // namespace
}  // namespace vxm::test
