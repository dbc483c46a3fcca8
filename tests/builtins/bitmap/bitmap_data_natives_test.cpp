// The BitmapData class as movie scripts use it: construction, accessors and
// every method with its argument conversions and result codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/bitmap/bitmap_data_value.h"
#include "builtins/language/native_dispatchers.h"
#include "core/script/security_context.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"
#include "render/pixels/pixel_surface.h"
#include "render/bitmapdata/bitmap_data.h"
#include "tests/builtins/bitmap/bitmap_script_fixture.h"
#include "tests/builtins/language/native_call_helper.h"

namespace vxm::test {
namespace {

using namespace script;

// b.method(args) logged.
std::string LogCall(const std::string& object, const std::string& method, std::initializer_list<std::string> args) {
  return Log(Call(Get(object), method, args));
}

// A case is a label, a script put together from text pieces, and the log it must leave, where a
// semicolon follows each logged value. Scripts read 32-bit pixels as signed numbers, so opaque
// white, 0xFFFFFFFF, logs as -1, while getPixel drops the alpha and logs 16777215.
class BitmapDataNativesTest : public BitmapScriptTest {};

// A constructor that refuses its arguments leaves undefined in the variable instead of an object,
// so the failing cases log b itself and not a property of it.
TEST_F(BitmapDataNativesTest, ConstructionAndProperties) {
  // The size limit is tested from both sides: 2880 is accepted in both directions and 2881 is
  // refused. An opaque bitmap forces the alpha to 0xFF, so the fill 0x00336699 reads back as
  // 0xFF336699, which is -13408615. The write to width is silently ignored, and the old 7 remains.
  Check({
      {"default fill and format",
       Set("b", NewBitmap({N(100), N(50)})) + Log(Get("b.width")) + Log(Get("b.height")) + Log(Get("b.transparent")) +
           LogCall("b", "getPixel32", {N(0), N(0)}) + LogCall("b", "getPixel", {N(99), N(49)}),
       "100;50;true;-1;16777215;"},
      {"opaque with a colour", Set("b", NewBitmap({N(4), N(4), Raw("false"), N(0x00336699)})) +
                                   Log(Get("b.transparent")) + LogCall("b", "getPixel32", {N(3), N(3)}),
       "false;-13408615;"},
      {"rectangle", Set("b", NewBitmap({N(7), N(3)})) + Log(Get("b.rectangle")), "(x=0, y=0, w=7, h=3);"},
      {"read-only", Set("b", NewBitmap({N(7), N(3)})) + SetMember(Get("b"), "width", N(99)) + Log(Get("b.width")),
       "7;"},
      {"one argument", Set("b", NewBitmap({N(100)})) + Log(Get("b")), "undefined;"},
      {"too wide", Set("b", NewBitmap({N(2881), N(10)})) + Log(Get("b")), "undefined;"},
      {"empty", Set("b", NewBitmap({N(0), N(10)})) + Log(Get("b")), "undefined;"},
      {"negative", Set("b", NewBitmap({N(10), N(-3)})) + Log(Get("b")), "undefined;"},
      {"huge", Set("b", NewBitmap({N(4294967306.0), N(10)})) + Log(Get("b.width")), "10;"},  // ToInt32 wraps to 10
      {"the largest", Set("b", NewBitmap({N(2880), N(2880), Raw("false"), N(0)})) + Log(Get("b.height")), "2880;"},
  });
}

// Pixels are stored with their colour multiplied by alpha, so what a script reads back has been
// through a conversion in both directions. These cases fix where that round trip keeps the value
// and where it loses it.
TEST_F(BitmapDataNativesTest, PremultipliedPixelsRoundTrip) {
  // Half-transparent red 0x80FF0000 survives and logs as -2130771968. With alpha 0 the colour is
  // multiplied away, so 0x00FF00FF reads 0. setPixel changes only the colour: over 0x80000000 it
  // gives 0x800000FF, or -2147483393. The opaque bitmap turns 0x12345678 into 0xFF345678, or
  // -13347208. Coordinates outside the bitmap are no error and return 0, but a missing argument
  // returns -1.
  Check({
      {"half red", Set("b", NewBitmap({N(4), N(4), Raw("true"), N(0)})) +
                       Do(Call(Get("b"), "setPixel32", {N(1), N(1), N(0x80FF0000u)})) +
                       LogCall("b", "getPixel32", {N(1), N(1)}) + LogCall("b", "getPixel", {N(1), N(1)}),
       "-2130771968;16711680;"},
      {"clear pixels read 0", Set("b", NewBitmap({N(4), N(4), Raw("true"), N(0)})) +
                                  Do(Call(Get("b"), "setPixel32", {N(1), N(1), N(0x00FF00FF)})) +
                                  LogCall("b", "getPixel32", {N(1), N(1)}),
       "0;"},
      {"setPixel keeps alpha", Set("b", NewBitmap({N(4), N(4), Raw("true"), N(0x80000000u)})) +
                                   LogCall("b", "setPixel", {N(2), N(2), N(0x0000FF)}) +
                                   LogCall("b", "getPixel32", {N(2), N(2)}),
       "0;-2147483393;"},
      {"opaque ignores alpha", Set("b", NewBitmap({N(4), N(4), Raw("false"), N(0)})) +
                                   Do(Call(Get("b"), "setPixel32", {N(0), N(0), N(0x12345678)})) +
                                   LogCall("b", "getPixel32", {N(0), N(0)}),
       "-13347208;"},
      {"outside", Set("b", NewBitmap({N(4), N(4)})) + LogCall("b", "getPixel", {N(4), N(0)}) +
                      LogCall("b", "getPixel", {N(-1), N(0)}) + LogCall("b", "setPixel32", {N(9), N(9), N(0)}),
       "0;0;0;"},
      {"too few arguments", Set("b", NewBitmap({N(4), N(4)})) + LogCall("b", "getPixel", {N(0)}) +
                                LogCall("b", "setPixel", {N(0), N(0)}),
       "-1;-1;"},
  });
}

// After dispose the object still exists but has no pixels, so property reads as well as method
// calls answer -1. The first -1 in the log is what dispose itself returns.
TEST_F(BitmapDataNativesTest, DisposeThenUse) {
  Check({
      {"dispose", Set("b", NewBitmap({N(4), N(4)})) + LogCall("b", "dispose", {}) + Log(Get("b.width")) +
                      LogCall("b", "fillRect", {NewRect(0, 0, 1, 1), N(0)}) + LogCall("b", "getPixel", {N(0), N(0)}) +
                      Log(Get("b.transparent")) + LogCall("b", "clone", {}),
       "-1;-1;-1;-1;-1;-1;"},
  });
}

// Covers the methods that work inside a single bitmap. The probed pixels sit on both sides of an
// edge, so a region that is one pixel too large or too small changes the log.
TEST_F(BitmapDataNativesTest, FillScrollAndRegions) {
  // A 3 by 3 fill at (2, 2) ends at pixel 4, so (4, 4) is red and (5, 5) is not. The top edge 1.9
  // is cut to row 1, not rounded to 2: row 0 stays 0 and row 1 reads 255. The two white squares of
  // the checkerboard touch only at a corner, which floodFill does not cross; filling again with
  // the colour already there returns 0. Passing false to getColorBoundsRect looks for pixels that
  // differ from the colour, and a colour that is not found gives an empty rectangle.
  Check({
      {"fillRect", Set("b", NewBitmap({N(10), N(10), Raw("false"), N(0)})) +
                       LogCall("b", "fillRect", {NewRect(2, 2, 3, 3), N(0xFF0000)}) +
                       LogCall("b", "getPixel", {N(4), N(4)}) + LogCall("b", "getPixel", {N(5), N(5)}),
       "0;16711680;0;"},
      {"fillRect needs a rectangle", Set("b", NewBitmap({N(4), N(4)})) + LogCall("b", "fillRect", {N(3), N(0)}),
       "-1;"},
      {"fractional and huge rectangles", Set("b", NewBitmap({N(10), N(10), Raw("false"), N(0)})) +
                                             LogCall("b", "fillRect", {NewAt("vexil.geom", "Rectangle", {N(-1e300), N(1.9), N(1e300), N(1e12)}), N(0xFF)}) +
                                             LogCall("b", "getPixel", {N(9), N(0)}) + LogCall("b", "getPixel", {N(9), N(1)}),
       "0;0;255;"},
      {"scroll by negative amounts", Set("b", NewBitmap({N(10), N(10), Raw("false"), N(0)})) +
                                         Do(Call(Get("b"), "setPixel", {N(9), N(9), N(0xFF)})) +
                                         LogCall("b", "scroll", {N(-2), N(-3)}) + LogCall("b", "getPixel", {N(7), N(6)}) +
                                         LogCall("b", "getPixel", {N(9), N(9)}),
       "0;255;255;"},  // the uncovered strip keeps its pixel
      {"floodFill of a checkerboard",
       Set("b", NewBitmap({N(4), N(4), Raw("false"), N(0)})) +
           Do(Call(Get("b"), "fillRect", {NewRect(0, 0, 2, 2), N(0xFFFFFF)})) +
           Do(Call(Get("b"), "fillRect", {NewRect(2, 2, 2, 2), N(0xFFFFFF)})) +
           LogCall("b", "floodFill", {N(0), N(0), N(0xFF0000)}) + LogCall("b", "getPixel", {N(1), N(1)}) +
           LogCall("b", "getPixel", {N(2), N(2)}) + LogCall("b", "floodFill", {N(0), N(0), N(0xFF0000)}),
       "1;16711680;16777215;0;"},
      {"getColorBoundsRect", Set("b", NewBitmap({N(10), N(10), Raw("false"), N(0)})) +
                                 Do(Call(Get("b"), "setPixel", {N(5), N(7), N(0xFF)})) +
                                 LogCall("b", "getColorBoundsRect", {N(0xFFFFFF), N(0xFF)}) +
                                 LogCall("b", "getColorBoundsRect", {N(0xFFFFFF), N(0), Raw("false")}) +
                                 LogCall("b", "getColorBoundsRect", {N(0xFFFFFF), N(0x123456)}),
       "(x=5, y=7, w=1, h=1);(x=5, y=7, w=1, h=1);(x=0, y=0, w=0, h=0);"},
      {"getColorBoundsRect premultiplies", Set("b", NewBitmap({N(10), N(10), Raw("true"), N(0)})) +
                                               Do(Call(Get("b"), "setPixel32", {N(2), N(3), N(0x80FF0000u)})) +
                                               LogCall("b", "getColorBoundsRect", {N(0xFFFFFFFFu), N(0x80FF0000u)}),
       "(x=2, y=3, w=1, h=1);"},
  });
}

TEST_F(BitmapDataNativesTest, TwoBitmapMethods) {
  // The source is 0xFF8000, which logs as 16744448, and the destination is 0x0000FF, which logs as
  // 255, so a single getPixel tells which bitmap a pixel came from. Cases that start with this
  // text get a fresh pair, which matters because some of them dispose or overwrite one.
  const std::string opaque = Set("s", NewBitmap({N(4), N(4), Raw("false"), N(0xFF8000)})) +
                             Set("d", NewBitmap({N(4), N(4), Raw("false"), N(0x0000FF)}));
  // Return codes differ by method: copyPixels answers 0 on success, merge, copyChannel and
  // paletteMap answer -1, and threshold answers the number of pixels that passed, 16 for the whole
  // 4 by 4 area. For copyPixels -2 means the source is no bitmap, -4 a bad rectangle and -3 a
  // disposed source, while a bad point is accepted as (0, 0). Multipliers of 300 act as full
  // weight, leaving the plain source colour. With copySource, pixels that fail the test are copied
  // from the source, so the count is 0 and yet the destination changes.
  Check({
      {"copyPixels", opaque + LogCall("d", "copyPixels", {Get("s"), NewRect(0, 0, 2, 2), NewPoint(2, 2)}) +
                         LogCall("d", "getPixel", {N(3), N(3)}) + LogCall("d", "getPixel", {N(1), N(1)}),
       "0;16744448;255;"},
      {"source triple codes", opaque + LogCall("d", "copyPixels", {N(1), NewRect(0, 0, 2, 2), NewPoint(0, 0)}) +
                                  LogCall("d", "copyPixels", {Get("s"), N(5), NewPoint(0, 0)}) +
                                  LogCall("s", "dispose", {}) +
                                  LogCall("d", "copyPixels", {Get("s"), NewRect(0, 0, 2, 2), NewPoint(0, 0)}),
       "-2;-4;-1;-3;"},
      {"no point copies to the corner", opaque + LogCall("d", "copyPixels", {Get("s"), NewRect(0, 0, 1, 1), N(7)}) +
                                            LogCall("d", "getPixel", {N(0), N(0)}),
       "0;16744448;"},
      {"copyPixels with an alpha bitmap and merge alpha",
       Set("s", NewBitmap({N(2), N(1), Raw("false"), N(0xFFFFFF)})) +
           Set("a", NewBitmap({N(2), N(1), Raw("true"), N(0)})) +
           Do(Call(Get("a"), "setPixel32", {N(0), N(0), N(0xFF000000u)})) +
           Set("d", NewBitmap({N(2), N(1), Raw("true"), N(0xFF000000u)})) +
           LogCall("d", "copyPixels", {Get("s"), NewRect(0, 0, 2, 1), NewPoint(0, 0), Get("a"), NewPoint(0, 0), Raw("true")}) +
           LogCall("d", "getPixel32", {N(0), N(0)}) + LogCall("d", "getPixel32", {N(1), N(0)}),
       "0;-1;-16777216;"},
      {"merge clamps multipliers", opaque + LogCall("d", "merge", {Get("s"), NewRect(0, 0, 4, 4), NewPoint(0, 0), N(300), N(300), N(300), N(300)}) +
                                       LogCall("d", "getPixel", {N(0), N(0)}),
       "-1;16744448;"},
      {"copyChannel", opaque + LogCall("d", "copyChannel", {Get("s"), NewRect(0, 0, 4, 4), NewPoint(0, 0), N(1), N(4)}) +
                          LogCall("d", "getPixel", {N(0), N(0)}),
       "-1;255;"},
      {"paletteMap", opaque + Set("red", New("Array")) +
                         Do(Call(Get("red"), "push", {N(1)})) +
                         LogCall("d", "paletteMap", {Get("s"), NewRect(0, 0, 4, 4), NewPoint(0, 0), Get("red")}) +
                         LogCall("d", "getPixel", {N(0), N(0)}),
       "-1;32768;"},  // red 0xFF maps past the array's one entry: 0; green kept
      {"threshold ==", opaque + LogCall("d", "threshold", {Get("s"), NewRect(0, 0, 4, 4), NewPoint(0, 0), Lit("=="), N(0xFFFF8000u), N(0xFF00FF00u)}) +
                           LogCall("d", "getPixel", {N(0), N(0)}),
       "16;65280;"},
      {"threshold with an unknown operation is <", opaque + LogCall("d", "threshold", {Get("s"), NewRect(0, 0, 4, 4), NewPoint(0, 0), Lit("="), N(0xFFFF8001u), N(0xFF00FF00u)}),
       "16;"},
      {"threshold copySource", opaque + LogCall("d", "threshold", {Get("s"), NewRect(0, 0, 4, 4), NewPoint(0, 0), Lit(">"), N(0xFFFFFFFFu), N(0), N(0xFFFFFFFFu), Raw("true")}) +
                                   LogCall("d", "getPixel", {N(0), N(0)}),
       "0;16744448;"},
  });
}

// The second shape may be a point, a rectangle or another bitmap, and the far edge counts
// differently: on a 10 by 10 bitmap the point (10, 10) still hits, but a rectangle starting at x
// 10 misses and one starting at x 9 hits.
TEST_F(BitmapDataNativesTest, HitTestForms) {
  const std::string setup = Set("b", NewBitmap({N(10), N(10), Raw("false"), N(0)}));
  // The 5 by 5 bitmap starts out fully clear and hits nothing, even where it overlaps; one opaque
  // pixel at its corner, placed at (3, 3), is enough. The codes name the bad argument: -2 for the
  // first point, -3 for a second object of no usable kind, -4 for the second bitmap's point.
  Check({
      {"point", setup + LogCall("b", "hitTest", {NewPoint(0, 0), N(0), NewPoint(10, 10)}) +
                    LogCall("b", "hitTest", {NewPoint(0, 0), N(0), NewPoint(11, 10)}),
       "true;false;"},
      {"rectangle", setup + LogCall("b", "hitTest", {NewPoint(0, 0), N(0), NewRect(10, 0, 5, 5)}) +
                        LogCall("b", "hitTest", {NewPoint(0, 0), N(0), NewRect(9, 0, 5, 5)}),
       "false;true;"},
      {"bitmap", setup + Set("o", NewBitmap({N(5), N(5), Raw("true"), N(0)})) +
                     LogCall("b", "hitTest", {NewPoint(0, 0), N(0), Get("o"), NewPoint(3, 3)}) +
                     Do(Call(Get("o"), "setPixel32", {N(0), N(0), N(0xFF000000u)})) +
                     LogCall("b", "hitTest", {NewPoint(0, 0), N(0), Get("o"), NewPoint(3, 3)}) +
                     LogCall("b", "hitTest", {NewPoint(0, 0), N(0), Get("o"), N(3)}),
       "false;true;-4;"},
      {"codes", setup + LogCall("b", "hitTest", {N(1), N(0), NewPoint(0, 0)}) +
                    LogCall("b", "hitTest", {NewPoint(0, 0), N(0), N(5)}),
       "-2;-3;"},
  });
}

// Fixed seeds make the generators repeatable, so exact pixel values can be expected here.
TEST_F(BitmapDataNativesTest, GeneratorsAndTransforms) {
  // With low 200 and high 100 the noise collapses to the low value: -3618616 is 0xFFC8C8C8, and
  // 0xC8 is 200. No octaves leave the middle grey 0x7F7F7F, or 8355711. Halving alpha 255 gives
  // 127, and 0x7FFF8040 logs as a positive number because its top bit is clear. For colorTransform
  // -1 is success, -2 a bad rectangle and -3 a bad transform. pixelDissolve returns the seed to
  // pass to the next call, not a status.
  Check({
      {"noise with high below low", Set("b", NewBitmap({N(3), N(3)})) + LogCall("b", "noise", {N(5), N(200), N(100)}) +
                                        LogCall("b", "getPixel32", {N(2), N(2)}),
       "0;-3618616;"},
      {"perlin with no octaves", Set("b", NewBitmap({N(4), N(4), Raw("false"), N(0)})) +
                                     LogCall("b", "perlinNoise", {N(10), N(10), N(0), N(1), Raw("false"), Raw("true")}) +
                                     LogCall("b", "getPixel", {N(1), N(1)}),
       "0;8355711;"},
      {"perlin needs six arguments", Set("b", NewBitmap({N(4), N(4)})) + LogCall("b", "perlinNoise", {N(10), N(10), N(1), N(1), Raw("false")}),
       "-1;"},
      {"colorTransform", Set("b", NewBitmap({N(4), N(4), Raw("true"), N(0xFFFF8040u)})) +
                             Set("t", NewAt("vexil.geom", "ColorTransform", {N(1), N(1), N(1), N(0.5), N(0), N(0), N(0), N(0)})) +
                             LogCall("b", "colorTransform", {NewRect(0, 0, 4, 4), Get("t")}) +
                             LogCall("b", "colorTransform", {N(1), Get("t")}) +
                             LogCall("b", "colorTransform", {NewRect(0, 0, 4, 4), N(1)}) +
                             LogCall("b", "getPixel32", {N(0), N(0)}),
       "-1;-2;-3;2147450944;"},
      {"pixelDissolve returns the next seed", Set("b", NewBitmap({N(8), N(8), Raw("false"), N(0)})) +
                                                  LogCall("b", "pixelDissolve", {Get("b"), NewRect(0, 0, 8, 8), NewPoint(0, 0), N(0), N(63), N(0xFFFFFFFFu)}) +
                                                  LogCall("b", "getPixel", {N(7), N(7)}),
       "48;16777215;"},
  });
}

// A seed below one acts as 1 minus itself: 0 gives the image of seed 1, and -5 gives that of seed
// 6.
TEST_F(BitmapDataNativesTest, NoiseSeedsBelowOneShareTheirImage) {
  const std::string log = Logged(Set("a", NewBitmap({N(8), N(8)})) + Set("b", NewBitmap({N(8), N(8)})) +
                                 Set("c", NewBitmap({N(8), N(8)})) + Set("d", NewBitmap({N(8), N(8)})) +
                                 Do(Call(Get("a"), "noise", {N(0)})) + Do(Call(Get("b"), "noise", {N(1)})) +
                                 Do(Call(Get("c"), "noise", {N(-5)})) + Do(Call(Get("d"), "noise", {N(6)})) +
                                 LogCall("a", "getPixel32", {N(5), N(6)}) + LogCall("b", "getPixel32", {N(5), N(6)}) +
                                 LogCall("c", "getPixel32", {N(5), N(6)}) + LogCall("d", "getPixel32", {N(5), N(6)}));
  // The log holds four values, each closed by a semicolon. These positions cut out the first
  // three, and the last one runs from after the third semicolon to just before the final one,
  // hence the minus 2 in its length.
  const size_t first = log.find(';'), second = log.find(';', first + 1), third = log.find(';', second + 1);
  ASSERT_NE(third, std::string::npos) << log;
  EXPECT_EQ(log.substr(0, first), log.substr(first + 1, second - first - 1));
  EXPECT_EQ(log.substr(second + 1, third - second - 1), log.substr(third + 1, log.size() - third - 2));
  // The two pairs must differ from each other, or noise that ignored its seed would pass the
  // checks above.
  EXPECT_NE(log.substr(0, first), log.substr(second + 1, third - second - 1));
}

TEST_F(BitmapDataNativesTest, CloneSharesThePrototypeAndCopiesPixels) {
  // The original is changed after the clone is made, so the clone still reading 0x123456, or
  // 1193046, proves that the pixels are its own. The last value compares the two prototype links
  // inside the script and logs the result.
  EXPECT_EQ(Logged(Set("b", NewBitmap({N(3), N(3), Raw("false"), N(0x123456)})) + Set("c", Call(Get("b"), "clone", {})) +
                   Do(Call(Get("b"), "setPixel", {N(0), N(0), N(0)})) + LogCall("c", "getPixel", {N(0), N(0)}) +
                   Log(Get("c.width")) + Set("same", Get("c.__proto__") + Get("b.__proto__") + "Equals\n") +
                   Log(Get("same"))),
            "1193046;3;true;");
}

TEST_F(BitmapDataNativesTest, ClassConstantsAndVersion) {
  // The channel constants are single bits, the same numbers that copyChannel takes as its channel
  // arguments.
  EXPECT_EQ(Logged(Log(Get("vexil.display.BitmapData.RED_CHANNEL")) + Log(Get("vexil.display.BitmapData.ALPHA_CHANNEL"))),
            "1;8;");
  // Bound for version-8 movies only.
  EXPECT_EQ(Logged(Set("b", NewBitmap({N(3), N(3)})) + Log(Get("b.width")), 7), "undefined;");
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

using namespace script;

class BitmapDrawTest : public BitmapScriptTest {};

// The clip's own placement on the stage must not leak into the bitmap: neither its scale, its
// offset nor its colour change applies, and drawing must leave those properties as they were.
TEST_F(BitmapDrawTest, AClipIsDrawnWithTheGivenMatrixOnly) {
  // plain: a red 20-pixel square, scaled 2, moved 10 pixels and halved in red on the stage.
  const std::string log = Logged(
      Set("b", NewBitmap({N(60), N(60), Raw("true"), N(0)})) + Log(Call(Get("b"), "draw", {Get("plain")})) +
      Log(Call(Get("b"), "getPixel32", {N(5), N(5)})) + Log(Call(Get("b"), "getPixel32", {N(25), N(5)})) +
      Set("m", NewAt("vexil.geom", "Matrix", {N(1), N(0), N(0), N(1), N(30), N(30)})) +
      Log(Call(Get("b"), "draw", {Get("plain"), Get("m")})) + Log(Call(Get("b"), "getPixel32", {N(35), N(35)})) +
      Log(Call(Get("b"), "getPixel32", {N(29), N(35)})) + Log(Get("plain._xscale")) + Log(Get("plain._x")));
  // At (5, 5) the pixel is full red, 0xFFFF0000 or -65536, so neither the 10-pixel offset nor the
  // halved red was used; (25, 5) is clear because the square stays 20 wide and not 40. The second
  // draw moves it by 30, so (35, 35) is red and (29, 35) just misses. The closing 200 and 10 are
  // the untouched scale and position.
  EXPECT_EQ(log, "0;-65536;0;0;-65536;0;200;10;");
}

TEST_F(BitmapDrawTest, DrawArgumentCodesAndClipRectangle) {
  // Here -2 is a source that cannot be drawn, -4 a bad matrix and -3 a disposed source. Undefined
  // is accepted for the three optional arguments before the clip rectangle. That rectangle covers
  // pixels 0 to 4, so (4, 4) takes the source's 255 and (5, 5) stays 0.
  EXPECT_EQ(Logged(Set("b", NewBitmap({N(10), N(10), Raw("false"), N(0)})) +
                   Set("s", NewBitmap({N(10), N(10), Raw("false"), N(0xFF)})) +
                   Log(Call(Get("b"), "draw", {N(5)})) + Log(Call(Get("b"), "draw", {Get("s"), N(5)})) +
                   Log(Call(Get("b"), "draw", {Get("s"), Raw("undefined"), Raw("undefined"), Raw("undefined"), NewRect(0, 0, 5, 5)})) +
                   Log(Call(Get("b"), "getPixel", {N(4), N(4)})) + Log(Call(Get("b"), "getPixel", {N(5), N(5)})) +
                   Do(Call(Get("s"), "dispose", {})) + Log(Call(Get("b"), "draw", {Get("s")}))),
            "-2;-4;0;255;0;-3;");
}

TEST_F(BitmapDrawTest, ADrawThatMayNotReadTheClipLeavesTheBitmapAlone) {
  Logged(Set("b", NewBitmap({N(40), N(40), Raw("true"), N(0x11223344)})) + Set("clip", Get("plain")));
  // The values are fetched from the root's script object so that the native can be called directly
  // below, under a security context the test chooses; a script run by the movie would bring the
  // movie's own.
  const ScriptValue bitmap = Own(root()->scriptObject, "b")->value;
  const ScriptValue clip = Own(root()->scriptObject, "clip")->value;
  BitmapData* data = BitmapDataOfObject(bitmap.Object());
  ASSERT_NE(data, nullptr);
  // The stored form of this half-clear colour is premultiplied, so the test remembers the raw
  // pixel and compares with that instead of with the literal 0x11223344.
  const uint32_t before = data->Row(5)[5];
  constexpr int32_t kDraw = 8;
  // A script of a domain that may not read the movie's clips.
  SecurityContext other;
  // Only the address matters: a local variable's address cannot equal the domain pointer of the
  // movie's context.
  int domainMark = 0;
  other.domain = &domainMark;
  other.version = 8;
  p().currentContext = &other;
  NativeResult refused = CallNative(p(), &BitmapDataNatives, kDraw, {clip}, bitmap);
  // Put back before the next call, which must succeed as the movie itself, and because the other
  // context lives on this test's stack.
  p().currentContext = &root()->security;
  EXPECT_EQ(Text(refused.result), "-5");
  EXPECT_EQ(data->Row(5)[5], before);
  // The movie's own script draws it.
  NativeResult drawn = CallNative(p(), &BitmapDataNatives, kDraw, {clip}, bitmap);
  EXPECT_EQ(Text(drawn.result), "0");
  // Fully opaque red is the same with and without premultiplication, so the raw pixel can be
  // compared with a literal.
  EXPECT_EQ(data->Row(5)[5], 0xFFFF0000u);
}

// Drawing a clip into a bitmap borrows the live display object, its parent link, bounds and cache
// included. The test records that state after a normal stage render, draws at another scale, and
// checks that everything was restored or marked for redrawing.
TEST_F(BitmapDrawTest, ADrawHoldsTheStageStillAndPutsTheSubtreeBack) {
  // plain is blurred on the stage (drawn through its cache) and shown.
  Logged(Set("b", NewBitmap({N(60), N(60), Raw("true"), N(0)})) + Set("a", New("Array")) +
         Do(Call(Get("a"), "push", {NewAt("vexil.filters", "BlurFilter", {N(4), N(4), N(1)})})) +
         SetMember(Get("plain"), "filters", Get("a")));
  DisplayList& list = p().displayList();
  PixelSurface stagePixels(80, 60, kFormat32Alpha);
  ASSERT_NE(stagePixels.bits, nullptr);
  list.SetSurface(&stagePixels);
  // This first render fills the clip's cache, which the checks below need to be valid. Clearing
  // the dirty list afterwards means that any entry found later was added by the draw.
  list.RenderDirtyRegions();
  list.stage->ClearDirty();
  const std::vector<uint8_t> shown(stagePixels.bits, stagePixels.bits + stagePixels.rowBytes * 60);
  DisplayObject* plain = p().FindClipByPath("_level0.plain")->displayObject;
  CachedBitmap* cache = plain->extras().cacheSurface;
  ASSERT_NE(cache, nullptr);
  ASSERT_TRUE(cache->contentValid);
  DisplayObject* const parent = plain->parent;
  DisplaySurface* const surface = plain->surface;
  const SRect bounds = plain->bounds, output = cache->outputBounds, subtree = cache->subtreeBounds;
  const SPoint origin = cache->origin;
  const uint32_t flags = plain->flags;

  // Drawn at half size: its bounds and cache are the draw's meanwhile.
  ASSERT_TRUE(Run(Set("r", Call(Get("b"), "draw", {Get("plain"), NewAt("vexil.geom", "Matrix", {N(0.5), N(0), N(0), N(0.5), N(0), N(0)})}))));
  EXPECT_EQ(Variable("r"), "0");
  EXPECT_EQ(list.stage->dirtyCount, 0);  // nothing of the draw repaints the stage
  EXPECT_EQ(plain->parent, parent);
  EXPECT_EQ(plain->surface, surface);
  EXPECT_EQ(plain->bounds, bounds);
  EXPECT_EQ(cache->outputBounds, output);
  EXPECT_EQ(cache->subtreeBounds, subtree);
  EXPECT_EQ(cache->origin, origin);
  // The two dirty bits are left out of the comparison because the draw is expected to set one of
  // them, which is checked separately below.
  EXPECT_EQ(plain->flags & ~uint32_t(kObjDirty | kObjDescendantDirty), flags & ~uint32_t(kObjDirty | kObjDescendantDirty));
  // The cache holds the draw's pixels: it is drawn again for the stage.
  EXPECT_NE(cache->stateFlags & kCacheRedraw, 0u);
  EXPECT_NE(plain->flags & kObjDirty, 0u);
  // The blurred 10-pixel square: red inside, blurred past its edge.
  BitmapData* data = BitmapDataOfObject(Own(root()->scriptObject, "b")->value.Object());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetPixel(5, 5) & 0xFFFFFF, 0xFF0000u);
  EXPECT_GT(data->GetPixel(10, 5) >> 24, 0u);  // the blur, at half its length
  // At half size the 20-pixel square covers pixels 0 to 9, so x 10 is the first one past its edge.
  // An alpha strictly between 0 and 255 there shows that the filter ran; 0 would mean no blur and
  // 255 a square drawn too large.
  EXPECT_LT(data->GetPixel(10, 5) >> 24, 255u);
  EXPECT_EQ(data->GetPixel(30, 30), 0u);
  // The stage shows plain as before.
  list.RenderDirtyRegions();
  // The cache was marked for redrawing, so this render rebuilds it at stage size, and every byte
  // must match the picture saved before the draw.
  EXPECT_EQ(std::vector<uint8_t>(stagePixels.bits, stagePixels.bits + stagePixels.rowBytes * 60), shown);
  // The surface is a local of this test, so the display list must let go of its pointer before the
  // test returns.
  list.SetSurface(nullptr);
}

}  // namespace
}  // namespace vxm::test
