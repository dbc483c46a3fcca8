// Point, Rectangle and Matrix as the class library writes them in script,
// and the text form of ColorTransform: their results as scripts see them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "builtins/language/geometry_makers.h"
#include "player/interpreter/native_call.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "natives_fixture.h"

namespace vxm::test {
namespace {

// Geometry objects are built by class path, used through the interpreter as a script would use
// them, and compared by the text they give for themselves. SetUp creates the global object first,
// since the classes are reached through it. Make, Call and Get pass their results through Keep, so
// the tests release nothing themselves. Most checks are tables of small functions that build their
// own operands, which keeps a change made in one row from reaching the next.
class GeometryClassesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    Global();
  }
  ScriptValue Make(const char* path, std::vector<double> numbers) {
    // The call record is blank apart from the player. It is there because the maker leaves the new
    // object in its result field.
    NativeCall call{&p(), nullptr, 0, nullptr, false, ScriptValue::Undefined(), ScriptValue::Undefined(), 0};
    // An empty list gives the constructor no arguments, which is how the default values are
    // tested.
    EXPECT_TRUE(ConstructScriptClass(&call, path, numbers.data(), static_cast<int>(numbers.size()))) << path;
    return Keep(call.result);
  }
  ScriptValue Pt(double x, double y) { return Make("vexil.geom.Point", {x, y}); }
  ScriptValue Rect(double x, double y, double w, double h) { return Make("vexil.geom.Rectangle", {x, y, w, h}); }
  ScriptValue Mat(double a, double b, double c, double d, double tx, double ty) {
    return Make("vexil.geom.Matrix", {a, b, c, d, tx, ty});
  }
  // object.name(args...) through the interpreter.
  ScriptValue Call(ScriptValue object, const char* name, std::initializer_list<ScriptValue> args = {}) {
    ScriptValue method = ScriptValue::Undefined();
    // A missing method is reported and gives undefined, so the rest of a table still runs.
    if (!object.IsObject() || GetMemberByCName(p(), object.Object(), name, &method, 0, nullptr) != 1 ||
        !method.IsObject()) {
      ADD_FAILURE() << "no method " << name;
      return ScriptValue::Undefined();
    }
    // The elements of a braced list are const, so the arguments are copied into a vector that can
    // be handed on as an array.
    std::vector<ScriptValue> argv(args);
    ScriptValue result = ScriptValue::Undefined();
    EXPECT_TRUE(p().CallFunction(method.Object(), object.Object(), argv.data(), int(argv.size()), &result));
    ScriptValue kept;
    kept.InitCopy(result);
    return Keep(kept);
  }
  // The lookup also runs property getters: a Point's length and a Rectangle's right are computed
  // on reading. A missing member comes back as undefined without a failure.
  ScriptValue Get(ScriptValue object, const char* name) {
    ScriptValue v = ScriptValue::Undefined();
    GetMemberByCName(p(), object.Object(), name, &v, 0, nullptr);
    ScriptValue kept;
    kept.InitCopy(v);
    return Keep(kept);
  }
  // Writing goes through the normal property path, so setters such as a Rectangle's left take
  // effect.
  void Put(ScriptValue object, const char* name, ScriptValue v) {
    ASSERT_TRUE(object.Object()->PutByName(p(), name, v, 0));
  }
  // The object's own text form (its toString), or the value's text.
  std::string Show(ScriptValue v) { return v.IsObject() ? Text(Call(v, "toString")) : Text(v); }
};

// The work is wrapped in a function so that it runs inside the loop, next to the check that prints
// its label.
struct Case {
  const char* what;
  std::function<ScriptValue()> run;
  const char* expected;
};

TEST_F(GeometryClassesTest, PointResults) {
  // The last row has the same x and y on an object that is no Point, so equals must look at more
  // than the coordinates. The length row is the root of 9 + 16.
  const Case cases[] = {
      {"new Point()", [&] { return Make("vexil.geom.Point", {}); }, "(x=0, y=0)"},
      {"clone", [&] { return Call(Pt(1.5, -2), "clone"); }, "(x=1.5, y=-2)"},
      {"add", [&] { return Call(Pt(1, 2), "add", {Pt(10, 20)}); }, "(x=11, y=22)"},
      {"subtract", [&] { return Call(Pt(1, 2), "subtract", {Pt(10, 20)}); }, "(x=-9, y=-18)"},
      {"length", [&] { return Get(Pt(3, 4), "length"); }, "5"},
      {"equals", [&] { return Call(Pt(1, 2), "equals", {Pt(1, 2)}); }, "true"},
      {"equals other", [&] { return Call(Pt(1, 2), "equals", {Pt(1, 3)}); }, "false"},
      {"equals a plain object", [&] { ScriptValue o = NewObjectValue(); Put(o, "x", Num(1)); Put(o, "y", Num(2)); return Call(Pt(1, 2), "equals", {o}); }, "false"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.run()), c.expected) << c.what;
}

TEST_F(GeometryClassesTest, PointStaticsAndChanges) {
  ScriptValue cls;
  // The class itself is an object, so static methods can be called on it just like methods on an
  // instance.
  cls.SetObject(p(), At("vexil.geom.Point"));
  Keep(cls);
  EXPECT_EQ(Show(Call(cls, "distance", {Pt(0, 0), Pt(3, 4)})), "5");
  EXPECT_EQ(Show(Call(cls, "polar", {Num(2), Num(0)})), "(x=2, y=0)");
  // The third argument is the share of the first point: 1 gives the first point and 0 the second.
  // With 0.25, x is 0.25 * 10 = 2.5 and y is 20 + 0.25 * (10 - 20) = 17.5.
  EXPECT_EQ(Show(Call(cls, "interpolate", {Pt(10, 10), Pt(0, 0), Num(1)})), "(x=10, y=10)");
  EXPECT_EQ(Show(Call(cls, "interpolate", {Pt(10, 10), Pt(0, 0), Num(0)})), "(x=0, y=0)");
  EXPECT_EQ(Show(Call(cls, "interpolate", {Pt(10, 10), Pt(0, 20), Num(0.25)})), "(x=2.5, y=17.5)");
  ScriptValue q = Pt(3, 4);
  // The length goes from 5 to 10, which doubles both coordinates.
  Call(q, "normalize", {Num(10)});
  EXPECT_EQ(Show(q), "(x=6, y=8)");
  // A point of length 0 has no direction to scale, so it has to stay at zero and not turn into
  // NaN.
  ScriptValue zero = Pt(0, 0);
  Call(zero, "normalize", {Num(10)});
  EXPECT_EQ(Show(zero), "(x=0, y=0)");
  Call(q, "offset", {Num(1), Num(-1)});
  EXPECT_EQ(Show(q), "(x=7, y=7)");
  // Setting length changes nothing.
  ASSERT_TRUE(q.Object()->PutByName(p(), "length", Num(1), 0));
  EXPECT_EQ(Show(q), "(x=7, y=7)");
  // Comparing with a fresh point avoids writing out the digits of the root of 98.
  EXPECT_EQ(Show(Get(q, "length")), Show(Get(Pt(7, 7), "length")));
}

// The left and top edges belong to a rectangle, the right and bottom ones do not: from (10, 20)
// with size 30 by 40, the point (40, 60) is outside. A contained rectangle may reach those edges,
// so 2 + 8 = 10 fits in 10 while 2 + 9 = 11 does not. A side that is zero, negative or NaN makes a
// rectangle empty.
TEST_F(GeometryClassesTest, RectangleQueries) {
  // An intersection runs from the larger start to the smaller end: x from 5 to 10 and y from 6 to
  // 10 give 5 by 4. Rectangles that only touch give the all-zero rectangle and do not count as
  // intersecting. In a union an empty operand is ignored, wherever it lies, and the other one
  // comes back unchanged.
  const Case cases[] = {
      {"new Rectangle()", [&] { return Make("vexil.geom.Rectangle", {}); }, "(x=0, y=0, w=0, h=0)"},
      {"empty", [&] { return Call(Make("vexil.geom.Rectangle", {}), "isEmpty"); }, "true"},
      {"not empty", [&] { return Call(Rect(0, 0, 1, 1), "isEmpty"); }, "false"},
      {"NaN side", [&] { return Call(Rect(0, 0, NAN, 1), "isEmpty"); }, "true"},
      {"negative side", [&] { return Call(Rect(0, 0, 5, -1), "isEmpty"); }, "true"},
      {"top-left corner", [&] { return Call(Rect(10, 20, 30, 40), "contains", {Num(10), Num(20)}); }, "true"},
      {"bottom-right corner", [&] { return Call(Rect(10, 20, 30, 40), "contains", {Num(40), Num(60)}); }, "false"},
      {"just inside", [&] { return Call(Rect(10, 20, 30, 40), "contains", {Num(39.9), Num(59.9)}); }, "true"},
      {"left of it", [&] { return Call(Rect(10, 20, 30, 40), "contains", {Num(9.9), Num(30)}); }, "false"},
      {"containsPoint", [&] { return Call(Rect(10, 20, 30, 40), "containsPoint", {Pt(10, 59)}); }, "true"},
      {"containsRectangle", [&] { return Call(Rect(0, 0, 10, 10), "containsRectangle", {Rect(2, 2, 8, 8)}); }, "true"},
      {"containsRectangle past", [&] { return Call(Rect(0, 0, 10, 10), "containsRectangle", {Rect(2, 2, 9, 8)}); }, "false"},
      {"containsRectangle itself", [&] { return Call(Rect(0, 0, 10, 10), "containsRectangle", {Rect(0, 0, 10, 10)}); }, "true"},
      {"intersection", [&] { return Call(Rect(0, 0, 10, 10), "intersection", {Rect(5, 6, 10, 10)}); }, "(x=5, y=6, w=5, h=4)"},
      {"touching", [&] { return Call(Rect(0, 0, 10, 10), "intersection", {Rect(10, 0, 5, 5)}); }, "(x=0, y=0, w=0, h=0)"},
      {"intersects touching", [&] { return Call(Rect(0, 0, 10, 10), "intersects", {Rect(10, 0, 5, 5)}); }, "false"},
      {"intersects", [&] { return Call(Rect(0, 0, 10, 10), "intersects", {Rect(9, 9, 5, 5)}); }, "true"},
      {"union", [&] { return Call(Rect(0, 0, 10, 10), "union", {Rect(5, -5, 10, 10)}); }, "(x=0, y=-5, w=15, h=15)"},
      {"union with empty", [&] { return Call(Rect(1, 2, 3, 4), "union", {Rect(100, 100, 0, 0)}); }, "(x=1, y=2, w=3, h=4)"},
      {"union of empty", [&] { return Call(Rect(100, 100, 0, 5), "union", {Rect(1, 2, 3, 4)}); }, "(x=1, y=2, w=3, h=4)"},
      {"equals", [&] { return Call(Rect(1, 2, 3, 4), "equals", {Rect(1, 2, 3, 4)}); }, "true"},
      {"equals other", [&] { return Call(Rect(1, 2, 3, 4), "equals", {Rect(1, 2, 3, 5)}); }, "false"},
      {"equals a point", [&] { return Call(Rect(1, 2, 3, 4), "equals", {Pt(1, 2)}); }, "false"},
      {"right", [&] { return Get(Rect(1, 2, 3, 4), "right"); }, "4"},
      {"bottom", [&] { return Get(Rect(1, 2, 3, 4), "bottom"); }, "6"},
      {"topLeft", [&] { return Get(Rect(1, 2, 3, 4), "topLeft"); }, "(x=1, y=2)"},
      {"bottomRight", [&] { return Get(Rect(1, 2, 3, 4), "bottomRight"); }, "(x=4, y=6)"},
      {"size", [&] { return Get(Rect(1, 2, 3, 4), "size"); }, "(x=3, y=4)"},
      {"clone", [&] { return Call(Rect(1, 2, 3, 4), "clone"); }, "(x=1, y=2, w=3, h=4)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.run()), c.expected) << c.what;
}

TEST_F(GeometryClassesTest, RectangleChanges) {
  // Setting an edge moves that edge alone and the opposite one stays. With left set to 0, the
  // right edge remains at 40, so the width grows from 30 to 40. With top set to 25, the bottom
  // remains at 60 and the height becomes 35. Offsets keep the size, while inflate moves both
  // sides: by 1 and 2 it gives x 9, y 18, width 32 and height 44.
  struct Change {
    const char* what;
    std::function<void(ScriptValue)> apply;
    const char* expected;
  } const changes[] = {
      {"left", [&](ScriptValue r) { Put(r, "left", Num(0)); }, "(x=0, y=20, w=40, h=40)"},
      {"right", [&](ScriptValue r) { Put(r, "right", Num(15)); }, "(x=10, y=20, w=5, h=40)"},
      {"top", [&](ScriptValue r) { Put(r, "top", Num(25)); }, "(x=10, y=25, w=30, h=35)"},
      {"bottom", [&](ScriptValue r) { Put(r, "bottom", Num(30)); }, "(x=10, y=20, w=30, h=10)"},
      {"topLeft", [&](ScriptValue r) { Put(r, "topLeft", Pt(0, 0)); }, "(x=0, y=0, w=40, h=60)"},
      {"bottomRight", [&](ScriptValue r) { Put(r, "bottomRight", Pt(11, 21)); }, "(x=10, y=20, w=1, h=1)"},
      {"size", [&](ScriptValue r) { Put(r, "size", Pt(7, 8)); }, "(x=10, y=20, w=7, h=8)"},
      {"inflate", [&](ScriptValue r) { Call(r, "inflate", {Num(1), Num(2)}); }, "(x=9, y=18, w=32, h=44)"},
      {"inflatePoint", [&](ScriptValue r) { Call(r, "inflatePoint", {Pt(-1, 0)}); }, "(x=11, y=20, w=28, h=40)"},
      {"offset", [&](ScriptValue r) { Call(r, "offset", {Num(-10), Num(5)}); }, "(x=0, y=25, w=30, h=40)"},
      {"offsetPoint", [&](ScriptValue r) { Call(r, "offsetPoint", {Pt(1, 1)}); }, "(x=11, y=21, w=30, h=40)"},
      {"setEmpty", [&](ScriptValue r) { Call(r, "setEmpty"); }, "(x=0, y=0, w=0, h=0)"},
  };
  for (const Change& c : changes) {
    // Every row starts from the same rectangle. The value is passed by copy but refers to the same
    // script object, so the change is visible here afterwards.
    ScriptValue r = Rect(10, 20, 30, 40);
    c.apply(r);
    EXPECT_EQ(Show(r), c.expected) << c.what;
  }
}

// Inverting the diagonal matrix also turns its translation around: -10 / 2 and -20 / 4 are both
// -5. The singular one has the determinant 1 * 4 - 2 * 2 = 0 and becomes the identity, so no
// division by zero takes place. Scaling multiplies the translation too, which takes (10, 20) to
// (20, 60).
TEST_F(GeometryClassesTest, MatrixResults) {
  // These methods change the matrix in place, so their own result is dropped and the matrix is
  // returned for its text.
  auto after = [&](ScriptValue m, const char* method, std::initializer_list<ScriptValue> args) {
    Call(m, method, args);
    return m;
  };
  // A point maps to x = a*x + c*y + tx and y = b*x + d*y + ty, so (1, 1) gives 1 + 3 + 5 = 9 and 2
  // + 4 + 6 = 12. The delta form leaves the translation out and gives 4 and 6. Concat applies the
  // argument after the matrix itself: a is 1*7 + 2*9 = 25 and tx is 5*7 + 6*9 + 11 = 100. A
  // gradient box of 1638.4 has scale 1 and is centred at half its size, 819.2.
  const Case cases[] = {
      {"new Matrix()", [&] { return Make("vexil.geom.Matrix", {}); }, "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
      {"createBox(2, 3)", [&] { return after(Make("vexil.geom.Matrix", {}), "createBox", {Num(2), Num(3)}); },
       "(a=2, b=0, c=0, d=3, tx=0, ty=0)"},
      {"createBox moved", [&] { return after(Make("vexil.geom.Matrix", {}), "createBox", {Num(2), Num(3), Num(0), Num(5), Num(6)}); },
       "(a=2, b=0, c=0, d=3, tx=5, ty=6)"},
      {"createGradientBox", [&] { return after(Make("vexil.geom.Matrix", {}), "createGradientBox", {Num(1638.4), Num(1638.4)}); },
       "(a=1, b=0, c=0, d=1, tx=819.2, ty=819.2)"},
      {"scale", [&] { return after(Mat(1, 0, 0, 1, 10, 20), "scale", {Num(2), Num(3)}); }, "(a=2, b=0, c=0, d=3, tx=20, ty=60)"},
      {"translate", [&] { return after(Mat(2, 0, 0, 2, 1, 1), "translate", {Num(4), Num(-1)}); }, "(a=2, b=0, c=0, d=2, tx=5, ty=0)"},
      {"concat cross", [&] { return after(Mat(1, 2, 3, 4, 5, 6), "concat", {Mat(7, 8, 9, 10, 11, 12)}); },
       "(a=25, b=28, c=57, d=64, tx=100, ty=112)"},
      {"invert diagonal", [&] { return after(Mat(2, 0, 0, 4, 10, 20), "invert", {}); }, "(a=0.5, b=0, c=0, d=0.25, tx=-5, ty=-5)"},
      {"invert", [&] { return after(Mat(0, 1, -1, 0, 3, 4), "invert", {}); }, "(a=0, b=-1, c=1, d=0, tx=-4, ty=3)"},
      {"invert singular", [&] { return after(Mat(1, 2, 2, 4, 5, 6), "invert", {}); }, "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
      {"transformPoint", [&] { return Call(Mat(1, 2, 3, 4, 5, 6), "transformPoint", {Pt(1, 1)}); }, "(x=9, y=12)"},
      {"deltaTransformPoint", [&] { return Call(Mat(1, 2, 3, 4, 5, 6), "deltaTransformPoint", {Pt(1, 1)}); }, "(x=4, y=6)"},
      {"clone", [&] { return Call(Mat(1, 2, 3, 4, 5, 6), "clone"); }, "(a=1, b=2, c=3, d=4, tx=5, ty=6)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.run()), c.expected) << c.what;
}

TEST_F(GeometryClassesTest, MatrixRotationAndInverseRoundTrip) {
  ScriptValue m = Make("vexil.geom.Matrix", {});
  // A quarter turn takes (1, 0) to (0, 1). The cosine of this rounded angle is not exactly 0,
  // hence the tolerance in the checks.
  Call(m, "rotate", {Num(3.141592653589793 / 2)});
  ScriptValue p1 = Call(m, "transformPoint", {Pt(1, 0)});
  EXPECT_NEAR(Get(p1, "x").NumberValue(), 0, 1e-12);
  EXPECT_NEAR(Get(p1, "y").NumberValue(), 1, 1e-12);
  // The determinant is 2 * 3 - 1 * (-1) = 7, so this matrix has an inverse.
  ScriptValue n = Mat(2, 1, -1, 3, 7, -4);
  // The copy is taken first because invert overwrites the matrix it is called on.
  ScriptValue inverse = Call(n, "clone");
  Call(inverse, "invert");
  // A matrix followed by its inverse is the identity, up to rounding: a and d are 1 and the other
  // four terms are 0.
  Call(n, "concat", {inverse});
  for (const char* term : {"a", "d"}) EXPECT_NEAR(Get(n, term).NumberValue(), 1, 1e-12) << term;
  for (const char* term : {"b", "c", "tx", "ty"}) EXPECT_NEAR(Get(n, term).NumberValue(), 0, 1e-12) << term;
}

TEST_F(GeometryClassesTest, ConcatAndInvertLeaveNoVariablesBehind) {
  // A script function that assigns to a name it has not declared local creates a variable that
  // outlives the call. The determinant of this matrix is -2, so the invert call below goes through
  // the full calculation and not the singular case.
  Call(Mat(1, 2, 3, 4, 5, 6), "concat", {Mat(1, 0, 0, 1, 0, 0)});
  Call(Mat(1, 2, 3, 4, 5, 6), "invert");
  for (const char* name : {"na", "nb", "nc", "nd", "ntx", "nty", "cross", "det", "k", "oldA", "p"}) {
    // Each name is looked for twice, directly on the global object and through the variable
    // lookup.
    EXPECT_EQ(Own(Global(), name), nullptr) << name;
    EXPECT_EQ(Variable(name), "<none>") << name;
  }
}

TEST_F(GeometryClassesTest, ColorTransformTextListsTheEightChannels) {
  // The numbers are the four multipliers followed by the four offsets, each group in the order
  // red, green, blue, alpha. The values that differ from 1 and 0 (0.5, 10 and -20) would show up
  // in the wrong place if channels were swapped.
  ScriptValue t = Make("vexil.geom.ColorTransform", {0.5, 1, 1, 1, 10, 0, -20, 0});
  EXPECT_EQ(Show(t),
            "(redMultiplier=0.5, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=10, "
            "greenOffset=0, blueOffset=-20, alphaOffset=0)");
}

}  // namespace
}  // namespace vxm::test
