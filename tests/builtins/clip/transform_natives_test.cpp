// vexil.geom.Transform over the clips of a small movie: the matrices and
// colour transforms it reads and writes, and a clip that goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "builtins/clip/color_transform_value.h"
#include "builtins/language/native_dispatchers.h"
#include "clip_test_movie.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "tests/builtins/language/native_call_helper.h"
#include "tests/builtins/language/natives_fixture.h"
#include "player/display/display_object.h"
#include "core/script/security_context.h"
#include "player/timeline/timeline_thread.h"
#include "render/raster/color_transform.h"

namespace vxm::test {
namespace {

// Calls the Transform natives straight through their dispatcher, where an index picks the method
// and 0 is the constructor. The values passed in and read back are real Matrix and ColorTransform
// objects, made by script or by the getters. A test gets a transform from NewTransform, uses it
// with Get and Set, and compares either the text its result shows or the fields of the clip's
// display object. The player has a fixed window, so that pixel bounds come out the same on each
// machine.
enum : int32_t {
  kGetMatrix = 101, kSetMatrix = 102, kGetConcatenatedMatrix = 103, kSetConcatenatedMatrix = 104,
  kGetColorTransform = 105, kSetColorTransform = 106, kGetConcatenatedColorTransform = 107,
  kGetPixelBounds = 109,
};

// A window showing the 550 x 400 pixel movie at its own size.
class WindowedPlayer : public Player {
 public:
  // Both rectangles below give left, right, top, bottom. With a window as large as the movie, one
  // movie pixel is one window pixel, and the pixel bounds can be checked without any scaling.
  explicit WindowedPlayer(PlayerGlobals* globals) : Player(globals) {}
  void GetClientRect(SRect* rect) override { *rect = SRect{0, 550, 0, 400}; }
  void GetViewRect(SRect* rect) override { *rect = SRect{0, 550, 0, 400}; }
  // Scripts of another domain reach nothing of this movie when set.
  bool CanAccessMovie(const ScriptObject* object, int mode) override {
    return !denyOtherDomains && Player::CanAccessMovie(object, mode);
  }
  bool denyOtherDomains = false;
};

class TransformNativesTest : public NativesTest {
 protected:
  // Takes the place of the base SetUp so that the player is a WindowedPlayer, a fact the
  // static_cast in the last test rests on. The context can be taken from root() once the movie
  // plays.
  void SetUp() override {
    player_ = new WindowedPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::Bytes movie = ClipTestMovie(8);
    ASSERT_TRUE(p().PlayRootMovieBytes(movie.data(), movie.size()));
    p().currentContext = &root()->security;
    p().RecalcView(0);
    Global();
  }
  TimelineThread* Clip(const char* path) { return p().FindClipByPath(path); }
  // Wraps the clip's script object as a clip reference. A plain object value would not do, since
  // the constructor refuses ordinary objects.
  ScriptValue ClipValue(const char* path) {
    TimelineThread* clip = Clip(path);
    EXPECT_NE(clip, nullptr) << path;
    ScriptValue v;
    v.SetClipRef(p(), clip->scriptObject);
    return Keep(v);
  }
  // new Transform(args) as the interpreter makes it: the object it yields.
  ScriptValue NewTransform(std::initializer_list<ScriptValue> args) {
    ScriptValue self = NewObjectValue();
    NativeResult r = CallNative(p(), &TransformNatives, 0, args, self, true);
    return r.thisValue;
  }
  // Passes the transform as this and no arguments.
  ScriptValue Get(ScriptValue transform, int32_t index) {
    return Keep(CallNative(p(), &TransformNatives, index, {}, transform).result);
  }
  // Passes one argument and drops the result; what a setter did is checked on the display object.
  void Set(ScriptValue transform, int32_t index, ScriptValue v) {
    CallNative(p(), &TransformNatives, index, {v}, transform);
  }
  // Runs made = new vexil.geom.X(numbers) as a script and reads made back from the root. Going
  // through the script gives the same kind of object that a movie would pass to a setter.
  ScriptValue Make(const char* cls, std::initializer_list<double> numbers) {
    ScriptObject* constructor = At(cls);
    EXPECT_NE(constructor, nullptr) << cls;
    std::string script = "Push \"made\"";
    // Arguments go in last to first, so that the first ends up on top. std::to_string writes six
    // decimals, 0.5 as 0.500000, which is exact enough for the numbers used here.
    for (auto it = std::rbegin(numbers); it != std::rend(numbers); ++it) script += ", " + std::to_string(*it);
    // The script looks up vexil and geom step by step, so it needs the bare class name. substr(11)
    // cuts off "vexil.geom.", which is 11 characters long; a class from another package would not
    // work here.
    script += ", " + std::to_string(numbers.size()) + ", \"vexil\"\nReadVariable\nPush \"geom\"\nReadMember\nPush \"" +
              std::string(cls).substr(11) + "\"\nConstructMember\nWriteVariable\n";
    EXPECT_TRUE(Run(script));
    PropEntry* e = Own(root()->scriptObject, "made");
    return e != nullptr ? Keep(e->value) : ScriptValue::Undefined();
  }
  std::string Show(ScriptValue v) {
    if (!v.IsObject()) return Text(v);
    ScriptValue method = ScriptValue::Undefined();
    GetMemberByCName(p(), v.Object(), "toString", &method, 0, nullptr);
    ScriptValue result = ScriptValue::Undefined();
    if (!method.IsObject() || !p().CallFunction(method.Object(), v.Object(), nullptr, 0, &result)) return "<none>";
    return Text(result);
  }
};

TEST_F(TransformNativesTest, OnlyAClipMakesATransform) {
  EXPECT_TRUE(NewTransform({}).IsUndefined());
  // The string names a clip that exists, yet a name is not accepted in place of the clip itself.
  // Two clips are refused as well: there must be exactly one argument.
  EXPECT_TRUE(NewTransform({Str("plain")}).IsUndefined());
  EXPECT_TRUE(NewTransform({NewObjectValue()}).IsUndefined());
  EXPECT_TRUE(NewTransform({ClipValue("plain"), ClipValue("holder")}).IsUndefined());
  ScriptValue t = NewTransform({ClipValue("plain")});
  ASSERT_TRUE(t.IsObject());
  EXPECT_EQ(t.Object()->classCode(), kClassTransform);
  // Called without new it makes nothing either.
  ScriptValue self = NewObjectValue();
  EXPECT_TRUE(CallNative(p(), &TransformNatives, 0, {ClipValue("plain")}, self, false).thisValue.IsUndefined());
}

TEST_F(TransformNativesTest, ReadsTheClipsPlacement) {
  ScriptValue t = NewTransform({ClipValue("plain")});
  EXPECT_EQ(Show(Get(t, kGetMatrix)), "(a=2, b=0, c=0, d=2, tx=10, ty=0)");
  // plain lies directly on the root, which adds no transform of its own here, so the concatenated
  // matrix equals the clip's own. The same holds for the colour below.
  EXPECT_EQ(Show(Get(t, kGetConcatenatedMatrix)), "(a=2, b=0, c=0, d=2, tx=10, ty=0)");
  EXPECT_EQ(Show(Get(t, kGetColorTransform)),
            "(redMultiplier=0.5, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
            "greenOffset=0, blueOffset=0, alphaOffset=0)");
  EXPECT_EQ(Show(Get(t, kGetConcatenatedColorTransform)), Show(Get(t, kGetColorTransform)));
  // inner has an identity matrix of its own; getMatrix reports that one, without the parents'
  // part.
  ScriptValue nested = NewTransform({ClipValue("holder.inner")});
  EXPECT_EQ(Show(Get(nested, kGetMatrix)), "(a=1, b=0, c=0, d=1, tx=0, ty=0)");
  // The 20-pixel square scaled twice at x 10.
  EXPECT_EQ(Show(Get(t, kGetPixelBounds)), "(x=10, y=0, w=40, h=40)");
}

TEST_F(TransformNativesTest, ChangesTheClipsMatrixAndColour) {
  ScriptValue t = NewTransform({ClipValue("plain")});
  DisplayObject* o = Clip("plain")->displayObject;
  // The matrix sets more than itself: the scales the clip keeps in percent follow it, 0.5 giving
  // 50 and 3 giving 300.
  Set(t, kSetMatrix, Make("vexil.geom.Matrix", {0.5, 0, 0, 3, 0, 0}));
  EXPECT_DOUBLE_EQ(o->matrix.GetA(), 0.5);
  EXPECT_DOUBLE_EQ(o->matrix.GetD(), 3);
  EXPECT_DOUBLE_EQ(o->xScale, 50);
  EXPECT_DOUBLE_EQ(o->yScale, 300);
  Set(t, kSetMatrix, Num(3));  // no matrix: nothing changes
  EXPECT_DOUBLE_EQ(o->matrix.GetA(), 0.5);
  // Multipliers are kept in 8.8, truncated.
  Set(t, kSetColorTransform, Make("vexil.geom.ColorTransform", {1.999, 1, 1, 1, 300, 0, 0, -5}));
  EXPECT_EQ(o->extras().colorTransform.redMul, 511);
  EXPECT_EQ(o->extras().colorTransform.redAdd, 300);
  EXPECT_EQ(o->extras().colorTransform.alphaAdd, -5);
  EXPECT_EQ(Show(Get(t, kGetColorTransform)),
            "(redMultiplier=1.99609375, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=300, "
            "greenOffset=0, blueOffset=0, alphaOffset=-5)");
  // The concatenated forms are read-only.
  Set(t, kSetConcatenatedMatrix, Make("vexil.geom.Matrix", {1, 0, 0, 1, 0, 0}));
  EXPECT_DOUBLE_EQ(o->matrix.GetA(), 0.5);
}

TEST_F(TransformNativesTest, AClipThatWentAwayAnswersNothing) {
  ScriptValue t = NewTransform({ClipValue("plain")});
  // Makes sure the transform worked while the clip was there. The undefined answers further down
  // then come from the clip's going and not from a transform that was empty from the start.
  ASSERT_TRUE(Get(t, kGetMatrix).IsObject());
  p().GotoRootFrame(1);
  ASSERT_EQ(Clip("plain"), nullptr);
  for (int32_t index : {kGetMatrix, kGetConcatenatedMatrix, kGetColorTransform, kGetConcatenatedColorTransform,
                        kGetPixelBounds}) {
    EXPECT_TRUE(Get(t, index).IsUndefined()) << index;
  }
  // The setter has to cope with a clip that is no longer on the stage; the test asks no more than
  // that the call returns.
  Set(t, kSetMatrix, Make("vexil.geom.Matrix", {1, 0, 0, 1, 0, 0}));  // nothing to change, no harm
}

TEST_F(TransformNativesTest, AReplacedGeometryClassIsWhatTheGettersMake) {
  ScriptValue t = NewTransform({ClipValue("plain")});
  // Puts a script function in the place of the Matrix class. It stores a + d + tx in this.sum,
  // which shows both that the getter constructs with it and that the arguments arrive in this
  // order.
  ASSERT_TRUE(Run(R"(
    Push "vexil"
    ReadVariable
    Push "geom"
    ReadMember
    Push "Matrix"
    function (a, b, c, d, tx, ty)
      Push "this"
      ReadVariable
      Push "sum", "a"
      ReadVariable
      Push "d"
      ReadVariable
      Add
      Push "tx"
      ReadVariable
      Add
      WriteMember
    end
    WriteMember
  )"));
  ScriptValue m = Get(t, kGetMatrix);
  ASSERT_TRUE(m.IsObject());
  ScriptValue sum = ScriptValue::Undefined();
  GetMemberByCName(p(), m.Object(), "sum", &sum, 0, nullptr);
  // The clip has a = 2, d = 2 and tx = 10, which add up to 14. The transform was made before the
  // class was replaced, so the class is looked up when the getter runs.
  EXPECT_EQ(Text(sum), "14");
  // With the class gone the getter gives nothing.
  ASSERT_TRUE(Run(R"(
    Push "vexil"
    ReadVariable
    Push "geom"
    ReadMember
    Push "Matrix", 5
    WriteMember
  )"));
  EXPECT_TRUE(Get(t, kGetMatrix).IsUndefined());
}

TEST_F(TransformNativesTest, AClipOfAnotherDomainGivesAnInertTransform) {
  // The clip value and the matrix are made under the movie's own context, before the switch,
  // because Make runs a script.
  ScriptValue clip = ClipValue("plain");
  ScriptValue bigger = Make("vexil.geom.Matrix", {5, 0, 0, 5, 0, 0});
  // The script runs for a domain that may not reach the movie's clips.
  SecurityContext other;
  int domainMark = 0;
  // The domain is given by a pointer, and the address of a local variable serves as one that the
  // movie does not share.
  other.domain = &domainMark;
  other.version = 8;
  static_cast<WindowedPlayer&>(p()).denyOtherDomains = true;
  p().currentContext = &other;
  // The construction itself succeeds for the other domain. The refusal shows in use: the getter
  // gives undefined and the setter leaves the clip at 2, where an accepted write would make it 5.
  ScriptValue t = NewTransform({clip});
  ASSERT_TRUE(t.IsObject());
  EXPECT_TRUE(Get(t, kGetMatrix).IsUndefined());
  Set(t, kSetMatrix, bigger);
  p().currentContext = &root()->security;
  EXPECT_DOUBLE_EQ(Clip("plain")->displayObject->matrix.GetA(), 2);
  // Made by the clip's own domain, it is refused to the other domain too.
  ScriptValue own = NewTransform({clip});
  p().currentContext = &other;
  EXPECT_TRUE(Get(own, kGetColorTransform).IsUndefined());
  // Also takes the player off the local variable other before that goes out of scope.
  p().currentContext = &root()->security;
  EXPECT_TRUE(Get(own, kGetColorTransform).IsObject());
}

}  // namespace
}  // namespace vxm::test
