// The drawing natives: what each method records in a clip's drawing list
// by version, and what the recorded content draws.
#include <cmath>
#include <string>
#include <vector>

#include "builtins/clip/drawing_natives.h"
#include "movie_clip_fixture.h"
#include "player/display/drawing_commands.h"

namespace vxm::test {
namespace {

// These numbers go unchanged to the native dispatcher as the call's index, so they must agree with
// its numbering.
enum : int {
  kCreateEmpty = 0,
  kBeginFill = 1,
  kBeginGradientFill = 2,
  kMoveTo = 3,
  kLineTo = 4,
  kCurveTo = 5,
  kLineStyle = 6,
  kEndFill = 7,
  kClear = 8,
  kLineGradientStyle = 9,
  kBeginMeshFill = 10,
  kScale9GridGet = 12,
  kScale9GridSet = 13,
};

// Tests draw into one canvas clip through the natives, then look either at the commands recorded
// in its list, with Last and Count, or at the pixels after a Draw without arguments. Draw with an
// index is a different overload that calls a native.
class DrawingNativesTest : public MovieClipTest {
 protected:
  void SetUp() override {
    MovieClipTest::SetUp();
    Load(8);
  }
  // A fresh empty clip to draw in; the version rules come from the running
  // script (AsScript).
  void Use(int version) {
    (void)version;
    // A script depth of 1 is 1 + 16384 = 16385 in the display list. Removing the old canvas first
    // makes each case start with no recorded commands, so Last cannot find one from an earlier
    // case.
    if (!canvas_.IsUndefined()) p().displayList().RemoveAtDepth(root()->displayObject, 16385);
    canvas_ = Draw(kCreateEmpty, {Str("canvas"), Num(1)}, Ref(root())).result;
    ASSERT_NE(ClipOfResult(canvas_), nullptr);
  }
  // Calls under whatever version is current; wrap it in AsScript when the result depends on the
  // version.
  NativeResult On(int index, std::initializer_list<ScriptValue> args) { return Draw(index, args, canvas_); }
  DisplayObject* Canvas() { return ClipOfResult(canvas_)->displayObject; }
  DrawingCommands* Commands() { return Canvas()->GetDrawingCommands(); }
  // The last recorded command of a code, or null.
  const DrawingCommand* Last(int32_t code) {
    DrawingCommands* list = Commands();
    if (list == nullptr) return nullptr;
    // Searches from the end so that the newest command wins. The pointer reaches into the list, so
    // use it before recording more.
    for (int32_t i = list->count() - 1; i >= 0; --i) {
      if (list->at(i).code == code) return &list->at(i);
    }
    return nullptr;
  }
  int Count(int32_t code) {
    int n = 0;
    DrawingCommands* list = Commands();
    // A clip without a drawing list counts as 0.
    for (int32_t i = 0; list != nullptr && i < list->count(); ++i) n += list->at(i).code == code;
    return n;
  }
  ScriptValue Array(const std::vector<double>& values) {
    ScriptValue a;
    EXPECT_TRUE(a.SetNewArray(p()));
    // Held before it is filled, so that the array is already kept while the elements are being
    // added.
    Keep(a);
    for (double v : values) {
      ScriptValue n;
      n.SetNumber(p(), v);
      a.Object()->AppendElement(p(), n, 0);
    }
    return a;
  }
  ScriptValue Members(std::initializer_list<std::pair<const char*, double>> members) {
    ScriptValue o = NewObjectValue();
    for (const auto& m : members) o.Object()->PutNumberByName(p(), m.first, m.second);
    return o;
  }
  ScriptValue Identity() { return Members({{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 0}, {"ty", 0}}); }
  // Takes pixels and records one move and four lines, the last returning to the start. It neither
  // begins nor ends a fill, so callers choose the styles around it.
  void Square(double x0, double y0, double x1, double y1) {
    On(kMoveTo, {Num(x0), Num(y0)});
    On(kLineTo, {Num(x1), Num(y0)});
    On(kLineTo, {Num(x1), Num(y1)});
    On(kLineTo, {Num(x0), Num(y1)});
    On(kLineTo, {Num(x0), Num(y0)});
  }

  // Undefined until the first Use, which is how Use knows that there is no old canvas to remove.
  ScriptValue canvas_ = ScriptValue::Undefined();
};

TEST_F(DrawingNativesTest, FillsRecordColourAlphaAndTheNoFillFlag) {
  struct Case {
    int version;
    std::vector<ScriptValue> args;
    int32_t noFill, rgb, alpha;  // alpha: percent x 255
  };
  // Alpha is held to 0..100 and multiplied by 255: 50.5 gives 12877 in version 8, but 50 * 255 =
  // 12750 in version 7, where the fraction goes first. An undefined colour still records its alpha
  // along with the no-fill flag. A colour of -1 keeps its low 24 bits, 0xFFFFFF.
  const Case cases[] = {
      {8, {}, 1, 0xFFFFFF, 25500},
      {8, {ScriptValue::Undefined(), Num(50)}, 1, 0xFFFFFF, 12750},
      {8, {Num(0x123456)}, 0, 0x123456, 25500},
      {8, {Num(0xFF0000), Num(50.5)}, 0, 0xFF0000, 12877},  // fractions kept from 8
      {7, {Num(0xFF0000), Num(50.5)}, 0, 0xFF0000, 12750},
      {7, {Num(-1), Num(250)}, 0, 0xFFFFFF, 25500},  // alpha clamped
      {6, {Num(0xFF), Num(-3)}, 0, 0xFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.alpha);
    Use(c.version);
    // The call is built by hand because the arguments are in a vector, while On takes only a
    // braced list.
    NativeCall call{&p(), nullptr, static_cast<int32_t>(c.args.size()), const_cast<ScriptValue*>(c.args.data()),
                    false, ScriptValue::Undefined(), canvas_, kBeginFill};
    AsScript(c.version, [&] { MovieClipDrawingNatives(&call); });
    const DrawingCommand* fill = Last(DrawingCommand::kSolidFill);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->a[0], c.noFill);
    EXPECT_EQ(fill->a[1], c.rgb);
    EXPECT_EQ(fill->a[2], c.alpha);
  }
}

TEST_F(DrawingNativesTest, LineStylesByVersionWithCapsJointsScaleAndMiter) {
  struct Case {
    int version;
    std::vector<ScriptValue> args;
    int32_t widthTwips, noLine, flags, miter;
  };
  // Width is cut to whole pixels and held to 255, so 300 gives 255 * 20 = 5100 twips, and 0.5
  // gives a line of width 0, which is not the same as no line. The miter limit is in 256ths: 768
  // is the default of 3, and 0.5 is raised to 256. Names must match in case, so "Miter" sets
  // neither flag nor limit. In version 7 the arguments after the third are ignored.
  const Case cases[] = {
      {8, {}, 20, 1, 0, 0},
      {8, {Num(0.5)}, 0, 0, 0, 0},  // whole pixels
      {8, {Num(300)}, 5100, 0, 0, 0},
      {8, {Num(2), Num(0), Num(100), ScriptValue::Bool(true), Str("none"), Str("square"), Str("miter")},
       40, 0, 0x1 | 0x6 | 0x280 | 0x20, 768},
      {8, {Num(2), Num(0), Num(100), ScriptValue::Bool(false), Str("vertical"), Str("none"), Str("bevel")},
       40, 0, 0x2 | 0x140 | 0x10, 0},
      {8, {Num(2), Num(0), Num(100), ScriptValue::Bool(false), Str("horizontal"), Str("round"), Str("miter"),
           Num(0.5)},
       40, 0, 0x4 | 0x20, 256},  // raised to 1.0
      {8, {Num(2), Num(0), Num(100), ScriptValue::Bool(false), Str("normal"), Str("round"), Str("Miter")},
       40, 0, 0, 0},
      {7, {Num(2), Num(0), Num(100), ScriptValue::Bool(true), Str("none"), Str("square"), Str("miter")},
       40, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.flags);
    Use(c.version);
    NativeCall call{&p(), nullptr, static_cast<int32_t>(c.args.size()), const_cast<ScriptValue*>(c.args.data()),
                    false, ScriptValue::Undefined(), canvas_, kLineStyle};
    AsScript(c.version, [&] { MovieClipDrawingNatives(&call); });
    const DrawingCommand* line = Last(DrawingCommand::kLineStyle);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->a[0], c.widthTwips);
    EXPECT_EQ(line->a[3], c.noLine);
    EXPECT_EQ(line->a[4], c.flags);
    EXPECT_EQ(line->a[5], c.miter);
  }
}

TEST_F(DrawingNativesTest, PathPointsAreTruncatedTwipsAndNaNIsZero) {
  Use(8);
  On(kMoveTo, {Num(NAN), Num(NAN)});
  const DrawingCommand* move = Last(DrawingCommand::kMove);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->a[0], 0);
  EXPECT_EQ(move->a[1], 0);
  // Points are in twips, cut toward zero: 1.5 * 20 = 30 and -2.07 * 20 = -41.4, which becomes -41.
  On(kLineTo, {Num(1.5), Num(-2.07)});
  const DrawingCommand* line = Last(DrawingCommand::kLine);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->a[0], 30);
  EXPECT_EQ(line->a[1], -41);
  // The text "4" is converted like a number and gives 80.
  On(kCurveTo, {Num(1), Num(2), Num(3), Str("4")});
  const DrawingCommand* curve = Last(DrawingCommand::kCurve);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(std::vector<int32_t>(curve->a, curve->a + 4), (std::vector<int32_t>{20, 40, 60, 80}));
  // Too few arguments record nothing.
  On(kLineTo, {Num(9)});
  On(kCurveTo, {Num(1), Num(2), Num(3)});
  // The counts are still those of the complete calls above.
  EXPECT_EQ(Count(DrawingCommand::kLine), 1);
  EXPECT_EQ(Count(DrawingCommand::kCurve), 1);
  // beginMeshFill records nothing.
  const int32_t before = Commands()->count();
  On(kBeginMeshFill, {Num(1)});
  EXPECT_EQ(Commands()->count(), before);
}

TEST_F(DrawingNativesTest, GradientArgumentsByVersionTypeAndCount) {
  struct Case {
    int version;
    const char* type;
    int colours;
    int extra;     // arguments past the matrix: 0..3
    double focal;  // argument 8
    bool recorded;
    int count;
    int32_t word;
  };
  // In the expected word, "reflect" gives 0x800, "linearRGB" gives 0x200 and the low nine bits
  // hold the focal point in 255ths. A focal point of -0.5 becomes -127, stored in nine bits as
  // 385. Up to 8 colours are kept below version 8 and 16 from 8 on; further ones are dropped and
  // the gradient is still recorded.
  const Case cases[] = {
      {7, "linear", 2, 0, 0, true, 2, 0},
      {7, "linear", 2, 1, 0, false, 0, 0},  // only five arguments below 8
      {8, "linear", 2, 1, 0, true, 2, 0x800},
      {7, "linear", 10, 0, 0, true, 8, 0},
      {8, "linear", 20, 0, 0, true, 16, 0},
      {8, "Linear", 2, 0, 0, false, 0, 0},
      {8, "radial", 2, 3, 2, true, 2, 0x800 | 0x200 | 255},  // focal point clamped to 1.0
      {8, "radial", 2, 3, -0.5, true, 2, 0x800 | 0x200 | (-127 & 0x1FF)},
      {8, "radial", 2, 2, 2, true, 2, 0x800 | 0x200},  // seven arguments: no focal point
      {8, "linear", 2, 3, 2, true, 2, 0x800 | 0x200},  // linear ones have none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.type);
    SCOPED_TRACE(c.colours);
    Use(c.version);
    std::vector<double> colours, alphas, ratios;
    for (int i = 0; i < c.colours; ++i) {
      colours.push_back(0x010203 * i);
      alphas.push_back(100);
      // Spreads the ratios from 0 to 255 so that none is out of range. The division needs at least
      // two colours.
      ratios.push_back(i * 255 / (c.colours - 1));
    }
    // The first five arguments are common to all cases. The optional ones are added in order, so
    // the focal point is passed only as the eighth argument.
    std::vector<ScriptValue> args = {Str(c.type), Array(colours), Array(alphas), Array(ratios), Identity()};
    if (c.extra >= 1) args.push_back(Str("reflect"));
    if (c.extra >= 2) args.push_back(Str("linearRGB"));
    if (c.extra >= 3) args.push_back(Num(c.focal));
    NativeCall call{&p(), nullptr, static_cast<int32_t>(args.size()), args.data(), false, ScriptValue::Undefined(),
                    canvas_, kBeginGradientFill};
    AsScript(c.version, [&] { MovieClipDrawingNatives(&call); });
    const DrawingCommand* g = Last(DrawingCommand::kGradientFill);
    // The canvas is new for each case, so a null here means that this very call recorded nothing.
    ASSERT_EQ(g != nullptr, c.recorded);
    if (g == nullptr) continue;
    EXPECT_EQ(g->gradient->count, c.count);
    EXPECT_EQ(g->a[4], c.word);
    // The kind of gradient is 1 for linear and 0 for radial.
    EXPECT_EQ(g->a[2], c.type[0] == 'l' ? 1 : 0);
    EXPECT_EQ(g->a[5], 0);  // a fill, not a line
  }
}

TEST_F(DrawingNativesTest, GradientArraysMustMatchAndEntriesFollowTheVersion) {
  Use(7);
  // Unequal lengths record nothing.
  On(kBeginGradientFill, {Str("linear"), Array({0xFF0000, 0xFF}), Array({100, 100}), Array({0}), Identity()});
  EXPECT_EQ(Last(DrawingCommand::kGradientFill), nullptr);
  // Below 8, entries that are not numbers count 0 and numbers are truncated.
  ScriptValue alphas = Array({100});
  alphas.Object()->AppendElement(p(), Str("50"), 0);
  ScriptValue ratios = Array({0, 254.9});
  // Use(7) does not select the version by itself; the entry rules come from the script version set
  // here.
  AsScript(7, [&] {
    On(kBeginGradientFill, {Str("linear"), Array({0xFF0000, 0xFF}), alphas, ratios, Identity()});
  });
  const DrawingCommand* g = Last(DrawingCommand::kGradientFill);
  ASSERT_NE(g, nullptr);
  // Entries are red, green, blue and alpha bytes: 0xFF0000 has its 255 at index 0 and 0xFF at
  // index 2.
  EXPECT_EQ(g->gradient->colors[0][0], 255);
  EXPECT_EQ(g->gradient->colors[1][2], 255);
  EXPECT_EQ(g->gradient->colors[1][3], 0);  // "50" counts 0
  EXPECT_EQ(g->gradient->ratios[1], 254);
  // A ratio outside 0..255 is refused by the list.
  const int before = Count(DrawingCommand::kGradientFill);
  On(kBeginGradientFill, {Str("linear"), Array({0, 0}), Array({100, 100}), Array({0, 256}), Identity()});
  // Compares counts because Last would still find the earlier, valid gradient.
  EXPECT_EQ(Count(DrawingCommand::kGradientFill), before);
  // No arguments end the gradient: count 0 with the none flag; the line form sets its flag.
  On(kBeginGradientFill, {});
  EXPECT_EQ(Last(DrawingCommand::kGradientFill)->gradient->count, 0);
  EXPECT_EQ(Last(DrawingCommand::kGradientFill)->a[0], 1);
  // A single undefined argument ends the line gradient just as an empty argument list ends the
  // fill.
  On(kLineGradientStyle, {ScriptValue::Undefined()});
  EXPECT_EQ(Last(DrawingCommand::kGradientFill)->a[5], 1);
}

TEST_F(DrawingNativesTest, GradientMatricesInTheirThreeForms) {
  struct Case {
    int version;
    std::vector<std::pair<const char*, double>> members;
    const char* matrixType;  // null: none
    double a, b, c, d;
    int32_t tx, ty;
    bool recorded;
  };
  // A gradient is defined over a square of 32768 twips, which is 1638.4 pixels, so a box 100
  // pixels wide needs a scale of 100 / 1638.4.
  const double k = 1 / 1638.4;
  // The a, b, c, d form is taken as it stands, with tx and ty turned into twips. A box is moved to
  // its centre: x 10 and w 1638.4 give (10 + 819.2) * 20 = 16584. The form with d, e, g and h
  // divides its scales by 1638.4, so 819.2 gives 0.5, and moves by g and h. If a member is missing
  // or the type is "Box", no gradient is recorded.
  const Case cases[] = {
      {8, {{"a", 2}, {"b", 0}, {"c", 0}, {"d", 0.5}, {"tx", 10}, {"ty", -1.5}}, nullptr, 2, 0, 0, 0.5, 200, -30, true},
      {8, {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}, {"r", 0}}, "box", 100 * k, 0, 0, 50 * k, 1000, 500, true},
      {8, {{"x", 10}, {"y", 0}, {"w", 1638.4}, {"h", 1638.4}, {"r", M_PI / 2}}, "box", 0, 1, -1, 0, 16584, 16384,
       true},
      {8, {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}}, "box", 0, 0, 0, 0, 0, 0, false},  // r missing
      {8, {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}, {"r", 0}}, "Box", 0, 0, 0, 0, 0, 0, false},
      {8, {{"a", 1638.4}, {"b", 0}, {"d", 0}, {"e", 819.2}, {"g", 10}, {"h", 20}}, nullptr, 1, 0, 0, 0.5, 200, 400,
       true},
      {7, {{"a", 1638.4}, {"b", 0}, {"d", 0}, {"e", 819.2}, {"g", 10}, {"h", 20}}, nullptr, 1, 0, 0, 0.5, 200, 400,
       true},
      {8, {{"a", 1638.4}, {"b", 0}, {"d", 0}, {"e", 819.2}, {"g", 10}}, nullptr, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.members.size());
    Use(c.version);
    ScriptValue matrix = NewObjectValue();
    // Only the members listed in the case are set, so a missing one is really absent and not 0.
    for (const auto& m : c.members) matrix.Object()->PutNumberByName(p(), m.first, m.second);
    if (c.matrixType != nullptr) matrix.Object()->PutStringByName(p(), "matrixType", c.matrixType);
    AsScript(c.version, [&] {
      On(kBeginGradientFill, {Str("linear"), Array({0, 0xFF}), Array({100, 100}), Array({0, 255}), matrix});
    });
    const DrawingCommand* g = Last(DrawingCommand::kGradientFill);
    ASSERT_EQ(g != nullptr, c.recorded);
    if (g == nullptr) continue;
    const SMatrix& m = *g->matrix;
    // Versions from 8 on keep floating-point values and 7 does not, so the scales are compared
    // with a tolerance that suits both.
    EXPECT_EQ(m.IsFloat(), c.version >= 8);
    EXPECT_NEAR(m.GetA(), c.a, 1e-4);
    EXPECT_NEAR(m.GetB(), c.b, 1e-4);
    EXPECT_NEAR(m.GetC(), c.c, 1e-4);
    EXPECT_NEAR(m.GetD(), c.d, 1e-4);
    EXPECT_EQ(m.tx, c.tx);
    EXPECT_EQ(m.ty, c.ty);
  }
}

TEST_F(DrawingNativesTest, ReadMatrixScaledKeepsTwentyUnitsAndScalesOthers) {
  Use(8);
  ScriptValue matrix = Members({{"a", 2}, {"b", 0.5}, {"c", 0}, {"d", 1}, {"tx", 3}, {"ty", -2}});
  SMatrix m;
  // With 20 units to a pixel the scales stay as given and tx 3 becomes 60.
  ASSERT_TRUE(ReadMatrixScaled(p(), matrix, &m, 20));
  EXPECT_NEAR(m.GetA(), 2, 1e-6);
  EXPECT_EQ(m.tx, 60);
  // With 1 unit the scales are divided by 20, so 2 gives 0.1 and 0.5 gives 0.025, while tx and ty
  // keep their pixel values.
  ASSERT_TRUE(ReadMatrixScaled(p(), matrix, &m, 1));
  EXPECT_NEAR(m.GetA(), 0.1, 1e-6);
  EXPECT_NEAR(m.GetB(), 0.025, 1e-6);
  EXPECT_EQ(m.tx, 3);
  EXPECT_EQ(m.ty, -2);
  // A matrix with only some of its members is refused.
  EXPECT_FALSE(ReadMatrixScaled(p(), Members({{"a", 1}}), &m, 20));
}

TEST_F(DrawingNativesTest, DrawnFillsStrokesAndClearShowInThePixels) {
  Use(8);
  AttachSurface();
  On(kBeginFill, {Num(0xFF0000)});
  // (The movie's own shapes cover y 0..10.)
  Square(10, 20, 30, 40);
  On(kEndFill, {});
  Draw();
  // The point lies inside the square; the next two are 5 pixels outside its left and right edges.
  EXPECT_EQ(Pixel(20, 30), 0xFFFF0000u);
  EXPECT_EQ(Pixel(5, 30), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(35, 30), 0xFFFFFFFFu);
  // A blue 4-pixel outline around a second square, no fill.
  On(kLineStyle, {Num(4), Num(0x0000FF)});
  On(kBeginFill, {});
  Square(40, 40, 60, 60);
  On(kEndFill, {});
  Draw();
  // The line is centred on the edge, so 4 pixels at x 40 cover 38 to 42.
  EXPECT_EQ(Pixel(40, 50), 0xFF0000FFu);
  EXPECT_EQ(Pixel(50, 50), 0xFFFFFFFFu);  // the no-fill flag leaves the inside empty
  // clear empties the list.
  On(kClear, {});
  Draw();
  EXPECT_EQ(Pixel(20, 30), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(40, 50), 0xFFFFFFFFu);
}

TEST_F(DrawingNativesTest, ALinearGradientRunsFromTheFirstColourToTheLast) {
  Use(8);
  AttachSurface();
  ScriptValue box = NewObjectValue();
  for (auto [name, v] : {std::pair{"x", 0.0}, {"y", 0.0}, {"w", 64.0}, {"h", 64.0}, {"r", 0.0}})
    box.Object()->PutNumberByName(p(), name, v);
  box.Object()->PutStringByName(p(), "matrixType", "box");
  // The box has the size of the square drawn next, so the whole gradient falls inside it.
  On(kBeginGradientFill, {Str("linear"), Array({0xFF0000, 0x0000FF}), Array({100, 100}), Array({0, 255}), box});
  Square(0, 0, 64, 64);
  On(kEndFill, {});
  Draw();
  // Columns 1 and 62 lie just inside the ends, where the colours have moved only about 6 steps of
  // 255, well within the limits below.
  const uint32_t left = Pixel(1, 30), right = Pixel(62, 30);
  EXPECT_GT((left >> 16) & 0xFF, 230u);
  EXPECT_LT(left & 0xFF, 25u);
  EXPECT_GT(right & 0xFF, 230u);
  EXPECT_LT((right >> 16) & 0xFF, 25u);
}

TEST_F(DrawingNativesTest, DrawnContentGivesTheClipsBoundsWithItsStrokes) {
  Use(8);
  On(kLineStyle, {Num(4), Num(0)});
  Square(10, 10, 30, 20);
  // Native 5 counts the line: half of its 4 pixels falls outside the path, so x runs from 10 - 2 =
  // 8 to 30 + 2 = 32. Native 26 below gives the bare path.
  ScriptValue bounds = Mc(5, {}, canvas_).result;
  EXPECT_DOUBLE_EQ(NumberMember(bounds, "xMin"), 8);
  EXPECT_DOUBLE_EQ(NumberMember(bounds, "xMax"), 32);
  ScriptValue rect = Mc(26, {}, canvas_).result;
  EXPECT_DOUBLE_EQ(NumberMember(rect, "xMin"), 10);
  EXPECT_DOUBLE_EQ(NumberMember(rect, "yMax"), 20);
}

TEST_F(DrawingNativesTest, Scale9GridIsStoredAndAnsweredByWhetherItCanBeUsed) {
  Use(8);
  On(kBeginFill, {Num(0)});
  Square(0, 0, 40, 40);
  auto rect = [&](double x, double y, double w, double h) {
    ScriptValue r = NewObjectValue();
    r.Object()->PutNumberByName(p(), "x", x);
    r.Object()->PutNumberByName(p(), "y", y);
    r.Object()->PutNumberByName(p(), "width", w);
    r.Object()->PutNumberByName(p(), "height", h);
    return r;
  };
  const ScriptValue yes = ScriptValue::Bool(true), no = ScriptValue::Bool(false);
  EXPECT_EQ(On(kScale9GridSet, {rect(10, 10, 20, 20)}).result.word, yes.word);
  // The grid is stored in twips as left, right, top and bottom: x 10 with width 20 gives 200 and
  // 600.
  EXPECT_EQ(Canvas()->extras().scale9Grid, (SRect{200, 600, 200, 600}));
  // A grid of width 0 is stored but cannot be used.
  EXPECT_EQ(On(kScale9GridSet, {rect(10, 10, 0, 20)}).result.word, no.word);
  EXPECT_EQ(Canvas()->extras().scale9Grid, (SRect{200, 200, 200, 600}));
  // A rotated clip cannot use one.
  SMatrix::SetB(&Canvas()->matrix, 0.5);
  EXPECT_EQ(On(kScale9GridSet, {rect(10, 10, 20, 20)}).result.word, no.word);
  // Straightened again so that the answers below depend on the arguments alone.
  SMatrix::SetB(&Canvas()->matrix, 0);
  // Anything but one rectangle removes the grid.
  EXPECT_EQ(On(kScale9GridSet, {Num(1)}).result.word, no.word);
  EXPECT_TRUE(Canvas()->extras().scale9Grid.IsEmpty());
  EXPECT_TRUE(On(kScale9GridGet, {}).result.IsUndefined());
  // A valid grid is set first, so the empty one afterwards shows that the extra argument removed
  // it.
  On(kScale9GridSet, {rect(10, 10, 20, 20)});
  On(kScale9GridSet, {rect(10, 10, 20, 20), Num(2)});
  EXPECT_TRUE(Canvas()->extras().scale9Grid.IsEmpty());
  // An upside-down rectangle is empty.
  On(kScale9GridSet, {rect(10, 10, -5, 20)});
  EXPECT_TRUE(Canvas()->extras().scale9Grid.IsEmpty());
}

}  // namespace
}  // namespace vxm::test
