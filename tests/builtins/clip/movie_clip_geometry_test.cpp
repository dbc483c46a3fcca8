// Points, bounds and hits of clips through the MovieClip natives.
#include "movie_clip_fixture.h"

namespace vxm::test {
namespace {

enum : int { kLocalToGlobal = 2, kGlobalToLocal = 3, kHitTest = 4, kGetBounds = 5, kGetRect = 26 };

class MovieClipGeometryTest : public MovieClipTest {
 protected:
  void SetUp() override {
    MovieClipTest::SetUp();
    Load(8);
  }
  ScriptValue Point(ScriptValue x, ScriptValue y) {
    ScriptValue point = NewObjectValue();
    point.Object()->PutProperty(p(), p().InternNarrow("x", 8), x, 0);
    point.Object()->PutProperty(p(), p().InternNarrow("y", 8), y, 0);
    return point;
  }
  bool Hit(const char* clip, std::initializer_list<ScriptValue> args) {
    ScriptValue r = Mc(kHitTest, args, Ref(clip)).result;
    EXPECT_TRUE(r.word == ScriptValue::Bool(true).word || r.word == ScriptValue::Bool(false).word);
    return r.word == ScriptValue::Bool(true).word;
  }
  struct Bounds {
    double xMin, xMax, yMin, yMax;
  };
  Bounds BoundsOf(int index, const char* clip, std::initializer_list<ScriptValue> args) {
    ScriptValue r = Mc(index, args, Ref(clip)).result;
    return {NumberMember(r, "xMin"), NumberMember(r, "xMax"), NumberMember(r, "yMin"), NumberMember(r, "yMax")};
  }
};

TEST_F(MovieClipGeometryTest, PointsMoveBetweenTheClipAndTheStageInTwips) {
  struct Case {
    int index;
    double x, y;
    double outX, outY;
  };
  // "mc" stands at 50 pixels (1000 twips) to the right.
  const Case cases[] = {
      {kLocalToGlobal, 10, 5, 60, 5},
      {kGlobalToLocal, 60, 5, 10, 5},
      {kLocalToGlobal, 0.07, -0.07, 1001 * 0.05, -1 * 0.05},  // truncated to whole twips
      {kGlobalToLocal, 0, 0, -50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ScriptValue point = Point(Num(c.x), Num(c.y));
    EXPECT_TRUE(Mc(c.index, {point}, Ref("_level0.mc")).result.IsUndefined());
    EXPECT_DOUBLE_EQ(NumberMember(point, "x"), c.outX);
    EXPECT_DOUBLE_EQ(NumberMember(point, "y"), c.outY);
  }
}

TEST_F(MovieClipGeometryTest, PointsWithTextCoordinatesOrExtraArgumentsStayUnchanged) {
  ScriptValue text = Point(Str("10"), Num(5));
  Mc(kLocalToGlobal, {text}, Ref("_level0.mc"));
  EXPECT_EQ(Text(text.Object()->GetPropertyByName(p(), "x")->value), "10");
  EXPECT_EQ(NumberMember(text, "y"), 5);
  ScriptValue two = Point(Num(10), Num(5));
  Mc(kLocalToGlobal, {two, Num(1)}, Ref("_level0.mc"));
  EXPECT_EQ(NumberMember(two, "x"), 10);
}

TEST_F(MovieClipGeometryTest, BoundsWithStrokesRectsWithoutAndInAnotherClipsSpace) {
  struct Case {
    int index;
    bool toRoot;
    Bounds expected;
  };
  // The box is 20 x 10 pixels with a 2-pixel outline.
  const Case cases[] = {
      {kGetBounds, false, {-1, 21, -1, 11}},
      {kGetRect, false, {0, 20, 0, 10}},
      {kGetBounds, true, {49, 71, -1, 11}},
      {kGetRect, true, {50, 70, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    SCOPED_TRACE(c.toRoot);
    Bounds b = c.toRoot ? BoundsOf(c.index, "_level0.mc", {Ref(root())}) : BoundsOf(c.index, "_level0.mc", {});
    EXPECT_DOUBLE_EQ(b.xMin, c.expected.xMin);
    EXPECT_DOUBLE_EQ(b.xMax, c.expected.xMax);
    EXPECT_DOUBLE_EQ(b.yMin, c.expected.yMin);
    EXPECT_DOUBLE_EQ(b.yMax, c.expected.yMax);
  }
  // The clip's own matrix does not count: a scaled clip has the same bounds.
  SMatrix::SetA(&Object("_level0.mc")->matrix, 2.0);
  EXPECT_DOUBLE_EQ(BoundsOf(kGetRect, "_level0.mc", {}).xMax, 20);
  EXPECT_DOUBLE_EQ(BoundsOf(kGetRect, "_level0.mc", {Ref(root())}).xMax, 90);
  // A target that names no clip gives nothing.
  EXPECT_TRUE(Mc(kGetBounds, {Str("_level0.nothing")}, Ref("_level0.mc")).result.IsUndefined());
}

TEST_F(MovieClipGeometryTest, AnEmptyClipHasTheEmptyRectangleOnAllFourSides) {
  ScriptValue empty = CallNative(p(), MovieClipDrawingNatives, 0, {Str("e"), Num(1)}, Ref(root())).result;
  Keep(empty);
  ScriptValue r = Mc(kGetBounds, {}, empty).result;
  for (const char* side : {"xMin", "xMax", "yMin", "yMax"}) {
    EXPECT_DOUBLE_EQ(NumberMember(r, side), 134217727 * 0.05) << side;
    EXPECT_EQ(Text(r.Object()->GetPropertyByName(p(), side)->value), "6710886.35");
  }
}

TEST_F(MovieClipGeometryTest, HitTestByBoxByShapeAndByTarget) {
  AttachSurface();
  struct Case {
    const char* clip;
    double x, y;
    int shape;  // -1: no third argument
    bool hit;
  };
  // "ring" stands at (0, 100): a 20-pixel square with a 10-pixel hole.
  const Case cases[] = {
      {"_level0.mc", 55, 5, -1, true},    {"_level0.mc", 49, 5, -1, true},  // the outline counts
      {"_level0.mc", 45, 5, -1, false},   {"_level0.ring", 10, 110, 0, true},
      {"_level0.ring", 10, 110, 1, false},  // the hole
      {"_level0.ring", 2, 102, 1, true},  {"_level0.ring", 30, 102, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    SCOPED_TRACE(c.clip);
    if (c.shape < 0) {
      EXPECT_EQ(Hit(c.clip, {Num(c.x), Num(c.y)}), c.hit);
    } else {
      EXPECT_EQ(Hit(c.clip, {Num(c.x), Num(c.y), ScriptValue::Bool(c.shape == 1)}), c.hit);
    }
  }
  // Hidden clips are still hit by the shape test.
  Object("_level0.ring")->flags &= ~uint32_t{kObjVisible};
  EXPECT_TRUE(Hit("_level0.ring", {Num(2), Num(102), ScriptValue::Bool(true)}));
  // The point is in level 0's coordinates: moving level 0 moves the point
  // with the clips (on the stage "mc" now covers 59..81).
  root()->displayObject->matrix.tx = 200;
  EXPECT_TRUE(Hit("_level0.mc", {Num(55), Num(5)}));
  EXPECT_FALSE(Hit("_level0.mc", {Num(45), Num(5)}));
  EXPECT_TRUE(Hit("_level0.ring", {Num(2), Num(102), ScriptValue::Bool(true)}));
  // The target form: whether the two clips' bounds overlap.
  EXPECT_FALSE(Hit("_level0.mc", {Ref("_level0.ring")}));
  EXPECT_TRUE(Hit("_level0.mc", {Str("_level0.mc")}));
  EXPECT_FALSE(Hit("_level0.mc", {Str("_level0.nothing")}));
}

}  // namespace
}  // namespace vxm::test
