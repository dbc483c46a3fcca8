// The filter classes as scripts use them: constructor arguments, every
// property's conversion and clamp, clone, the filters property of clips and
// BitmapData.applyFilter and generateFilterRect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/display/display_object.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"
#include "tests/builtins/bitmap/bitmap_script_fixture.h"

namespace vxm::test {
namespace {

using namespace script;

// Each test joins small pieces of script text into one program, runs it in a freshly started clip
// test movie through Check or Logged, and compares the text the script logged, in which each value
// ends with a semicolon. A filter is kept in a script variable, usually f, so that later pieces
// can write a property and read it back. Since Logged restarts the movie, neither script variables
// nor display object pointers carry over from one run to the next. The tests on buttons and on
// pixels go further, to the cache record in the player and to the single logged values.
class FilterNativesTest : public BitmapScriptTest {
 protected:
  // Yields script text that leaves the new filter on the stack, so it can stand wherever a value
  // is expected: in Set, as a call argument or inside Log.
  static std::string NewFilter(const std::string& name, std::initializer_list<std::string> args = {}) {
    return NewAt("vexil.filters", name, args);
  }
  // f.property = value; log f.property
  static std::string SetAndLog(const std::string& property, const std::string& value) {
    // The value is read back through the property instead of being logged as written, so the log
    // shows the result of conversion and clamping: quality 20 logs 15.
    return SetMember(Get("f"), property, value) + Log(Get("f." + property));
  }
};

// Alpha is kept in steps of 1/255 and truncated: 0.5 * 255 = 127.5 becomes 127, which reads
// 127/255 = 0.498039215686275. In the same way 0.25 gives 63/255 = 0.247058823529412. Values
// outside the range are clamped to its ends, and text that is no number counts as 0.
TEST_F(FilterNativesTest, ShadowFamilyConversionsAndClamps) {
  // Some inputs are chosen to tell similar rules apart. The colour 0x7F123456 has a top byte that
  // must be dropped, giving 0x123456 = 1193046, without touching the alpha set before. Angle 450
  // wraps to 90 while -90 keeps its sign. "INNER" reads back as "full", so type names are
  // case-sensitive and an unknown one falls back to full. In the constructor case strength 2 and
  // quality 3 differ, so swapping these two arguments would show.
  Check({
      {"drop shadow defaults", Set("f", NewFilter("DropShadowFilter")) + Log(Get("f.distance")) + Log(Get("f.angle")) +
                                   Log(Get("f.color")) + Log(Get("f.alpha")) + Log(Get("f.blurX")) + Log(Get("f.quality")) +
                                   Log(Get("f.strength")) + Log(Get("f.hideObject")) + Log(Get("f.inner")),
       "4;44.9999999772279;0;1;4;1;1;false;false;"},
      {"alpha", Set("f", NewFilter("GlowFilter")) + SetAndLog("alpha", N(2)) + SetAndLog("alpha", N(-1)) +
                    SetAndLog("alpha", N(0.5)) + SetAndLog("alpha", Lit("x")),
       "1;0;0.498039215686275;0;"},
      {"quality, strength, blur", Set("f", NewFilter("GlowFilter")) + SetAndLog("quality", N(20)) +
                                      SetAndLog("quality", N(-3)) + SetAndLog("strength", N(300)) +
                                      SetAndLog("strength", N(1.5)) + SetAndLog("blurX", N(300)) +
                                      SetAndLog("blurY", N(-2)) + SetAndLog("blurX", Lit("x")),
       "15;0;255;1.5;255;0;0;"},
      {"colour keeps alpha", Set("f", NewFilter("GlowFilter")) + SetMember(Get("f"), "alpha", N(0.5)) +
                                 SetAndLog("color", N(0x7F123456)) + Log(Get("f.alpha")),
       "1193046;0.498039215686275;"},
      {"angle in degrees", Set("f", NewFilter("DropShadowFilter")) + SetAndLog("angle", N(450)) +
                               SetAndLog("angle", N(-90)),
       "90;-90;"},
      {"hideObject", Set("f", NewFilter("DropShadowFilter")) + SetAndLog("hideObject", Raw("true")), "true;"},
      {"bevel type", Set("f", NewFilter("BevelFilter")) + Log(Get("f.type")) + SetAndLog("type", Lit("outer")) +
                         SetAndLog("type", Lit("INNER")) + SetAndLog("type", Lit("inner")),
       "inner;outer;full;inner;"},
      {"bevel alphas", Set("f", NewFilter("BevelFilter")) + SetAndLog("highlightAlpha", N(0.5)) +
                           SetAndLog("shadowAlpha", N(7)) + Log(Get("f.highlightColor")) + Log(Get("f.shadowColor")),
       "0.498039215686275;1;16777215;0;"},
      {"constructor arguments", Set("f", NewFilter("DropShadowFilter", {N(8), N(90), N(0xFF0000), N(0.25), N(2), N(3), N(2), N(3), Raw("true")})) +
                                    Log(Get("f.distance")) + Log(Get("f.angle")) + Log(Get("f.color")) + Log(Get("f.alpha")) +
                                    Log(Get("f.blurY")) + Log(Get("f.strength")) + Log(Get("f.quality")) + Log(Get("f.inner")),
       "8;90;16711680;0.247058823529412;3;2;3;true;"},
      {"glow defaults", Set("f", NewFilter("GlowFilter")) + Log(Get("f.color")) + Log(Get("f.blurX")) + Log(Get("f.strength")),
       "16711680;6;2;"},
  });
}

// Without a divisor argument the convolution filter takes the sum of its matrix, here 1 + 2 + 3 +
// 4 = 10. Resizing keeps values by row and column, not by position in the list: matrixX 20 is
// clamped to 15, which makes 15 * 2 = 30 entries, and going down to one column leaves the first of
// each row, 1 and 3.
TEST_F(FilterNativesTest, BlurConvolutionAndColorMatrix) {
  // The convolution alpha 0.2 is exactly 51/255, so it would read back unchanged even from a byte.
  // A colour matrix given too few values is filled up with zeros to 20, not with the identity that
  // a filter built without arguments has.
  Check({
      {"blur", Set("f", NewFilter("BlurFilter", {N(10), N(300), N(99)})) + Log(Get("f.blurX")) + Log(Get("f.blurY")) +
                   Log(Get("f.quality")),
       "10;255;15;"},
      {"convolution resize keeps values",
       Set("m", New("Array")) + Do(Call(Get("m"), "push", {N(1), N(2), N(3), N(4)})) +
           Set("f", NewFilter("ConvolutionFilter", {N(2), N(2), Get("m")})) + Log(Get("f.divisor")) +
           Log(Call(Get("f.matrix"), "join", {Lit(",")})) + SetAndLog("matrixX", N(20)) +
           Log(Get("f.matrix.length")) + SetAndLog("matrixX", N(1)) + Log(Call(Get("f.matrix"), "join", {Lit(",")})),
       "10;1,2,3,4;15;30;1;1,3;"},
      {"convolution colour and alpha", Set("f", NewFilter("ConvolutionFilter")) + SetAndLog("color", N(0x123456)) +
                                           SetAndLog("alpha", N(0.2)) + SetAndLog("preserveAlpha", Raw("false")) +
                                           SetAndLog("divisor", N(2.5)),
       "1193046;0.2;false;2.5;"},
      {"colour matrix", Set("m", New("Array")) + Do(Call(Get("m"), "push", {N(2), N(0), N(0)})) +
                            Set("f", NewFilter("ColorMatrixFilter", {Get("m")})) + Log(Get("f.matrix.length")) +
                            Log(Call(Get("f.matrix"), "join", {Lit(",")})),
       "20;2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0;"},
      {"colour matrix identity", Set("f", NewFilter("ColorMatrixFilter")) + Log(Call(Get("f.matrix"), "join", {Lit(",")})),
       "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0;"},
  });
}

// The stop arrays of a gradient filter share one length. Assigning twenty colours keeps sixteen
// and makes the alphas sixteen long too, the added ones 0. Assigning three ratios afterwards cuts
// the colours to three, and the ratios themselves are clamped to 0..255, so 0, 300, -5 reads
// 0,255,0.
TEST_F(FilterNativesTest, GradientStops) {
  std::string twenty = Set("c", New("Array"));
  // Each colour differs, so an entry shows its index: entry 2 is 0x020406 = 132102. The loop only
  // builds script text; the pushes happen when the script runs.
  for (int i = 0; i < 20; ++i) twenty += Do(Call(Get("c"), "push", {N(0x010203 * i)}));
  Check({
      {"at most sixteen stops then fewer ratios",
       twenty + Set("f", NewFilter("GradientGlowFilter")) + SetMember(Get("f"), "colors", Get("c")) +
           Log(Get("f.colors.length")) + Log(Get("f.alphas.length")) + Log(Get("f.colors.2")) + Log(Get("f.alphas.3")) +
           Set("r", New("Array")) + Do(Call(Get("r"), "push", {N(0), N(300), N(-5)})) +
           SetMember(Get("f"), "ratios", Get("r")) + Log(Get("f.ratios.length")) +
           Log(Call(Get("f.ratios"), "join", {Lit(",")})) + Log(Get("f.colors.length")),
       "16;16;132102;0;3;0,255,0;3;"},
      {"bevel form", Set("f", NewFilter("GradientBevelFilter")) + Log(Get("f.type")) + Log(Get("f.distance")),
       "inner;4;"},
  });
}

// Changing the original after the clone shows that the two share no state: g still reads 5 when
// f.blurX is 9.
TEST_F(FilterNativesTest, CloneMakesAnIndependentCopyOfTheSameClass) {
  EXPECT_EQ(Logged(Set("f", NewFilter("BlurFilter", {N(5), N(6)})) + Set("g", Call(Get("f"), "clone")) +
                   SetMember(Get("f"), "blurX", N(9)) + Log(Get("g.blurX")) + Log(Get("g.blurY")) +
                   Log(Get("g") + Get("vexil.filters.BlurFilter") + "IsInstance\n")),
            "5;6;true;");
}

TEST_F(FilterNativesTest, ClipAndButtonFiltersRoundTripThroughCopies) {
  // A clip and a placed button keep copies of the filters assigned to them.
  for (const std::string target : {"plain", "holder.direct"}) {
    SCOPED_TRACE(target);
    // The number 3 between the two filters is skipped, so the length reads 2 and the glow filter
    // moves to index 1. Changing f after the assignment, or an element of the array read back,
    // leaves the clip at 5; only assigning the changed array b brings in the 30. While filters are
    // set, cacheAsBitmap reads true.
    EXPECT_EQ(Logged(Set("f", NewFilter("BlurFilter", {N(5), N(6)})) + Set("a", New("Array")) +
                     Do(Call(Get("a"), "push", {Get("f")})) + Do(Call(Get("a"), "push", {N(3)})) +
                     Do(Call(Get("a"), "push", {NewFilter("GlowFilter")})) + SetMember(Get(target), "filters", Get("a")) +
                     Log(Get(target + ".filters.length")) + SetMember(Get("f"), "blurX", N(20)) +
                     Log(Get(target + ".filters.0.blurX")) + Set("b", Get(target + ".filters")) +
                     SetMember(Get("b.0"), "blurX", N(30)) + Log(Get(target + ".filters.0.blurX")) +
                     SetMember(Get(target), "filters", Get("b")) + Log(Get(target + ".filters.0.blurX")) +
                     Log(Get(target + ".filters.1") + Get("vexil.filters.GlowFilter") + "IsInstance\n") +
                     Log(Get(target + ".cacheAsBitmap")) + SetMember(Get(target), "filters", New("Array")) +
                     Log(Get(target + ".filters.length"))),
              "2;5;5;30;true;true;0;");
  }
}

TEST_F(FilterNativesTest, ButtonFiltersRequestTheCacheAndAreDroppedByAnEmptyList) {
  // Splitting "x" gives an array whose one element is a string, so the list is not empty but holds
  // no filter.
  Logged(SetMember(Get("holder.direct"), "filters", Call(Lit("x"), "split", {Lit(",")})));
  // The button is looked up by path after the run, because Logged has just restarted the movie and
  // its objects are new.
  TimelineThread* button = p().FindClipByPath("_level0.holder.direct");
  ASSERT_NE(button, nullptr);
  const CachedBitmap* cache = button->displayObject->extras().cacheSurface;
  ASSERT_NE(cache, nullptr);  // an array without filters still makes the record
  EXPECT_EQ(cache->filters.count, 0);
  EXPECT_EQ(cache->requestedFlags & kCacheFilters, 0u);
  Logged(Set("a", New("Array")) + Do(Call(Get("a"), "push", {NewFilter("GlowFilter")})) +
         SetMember(Get("holder.direct"), "filters", Get("a")));
  // The second run replaced the movie again, so the earlier button and cache pointers must not be
  // used and both are fetched anew.
  button = p().FindClipByPath("_level0.holder.direct");
  ASSERT_NE(button, nullptr);
  cache = button->displayObject->extras().cacheSurface;
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->filters.count, 1);
  EXPECT_NE(cache->requestedFlags & kCacheFilters, 0u);
  // One real filter sets the request for a filter cache and also marks the filters as changed,
  // where the array without filters left the request clear.
  EXPECT_NE(cache->stateFlags & kCacheFiltersChanged, 0u);
}

// A 4 by 4 blur of quality 1 widens the rectangle by two pixels on each side: x goes from 5 to 3
// and the width from 4 to 2 + 4 + 2 = 8. For an argument that is no filter the two methods return
// different codes, -2 from generateFilterRect and -5 from applyFilter.
TEST_F(FilterNativesTest, ApplyFilterAndFilterRectangles) {
  Check({
      {"generateFilterRect of a blur", Set("b", NewBitmap({N(20), N(20)})) +
                                           Log(Call(Get("b"), "generateFilterRect", {NewRect(5, 5, 4, 4), NewFilter("BlurFilter", {N(4), N(4), N(1)})})) +
                                           Log(Call(Get("b"), "generateFilterRect", {NewRect(5, 5, 4, 4), N(1)})),
       "(x=3, y=3, w=8, h=8);-2;"},
      {"applyFilter codes", Set("b", NewBitmap({N(20), N(20)})) +
                                Log(Call(Get("b"), "applyFilter", {Get("b"), NewRect(0, 0, 20, 20), NewPoint(0, 0), N(7)})),
       "-5;"},
  });
}

// Both bitmaps start fully transparent with colour 0, so a pixel the blur does not reach logs 0.
// The values are logged in a fixed order that the checks rely on: the result of applyFilter, then
// left, centre, right, above, below, and finally the pixels two to the left and two to the right.
TEST_F(FilterNativesTest, ABlurredDotStaysOverItsPlace) {
  // A white dot at (10, 10) of the source, applied with destPoint (10, 10):
  // the blur spreads it one pixel each way around (20, 20).
  const std::string log = Logged(
      Set("s", NewBitmap({N(21), N(21), Raw("true"), N(0)})) +
      Do(Call(Get("s"), "setPixel32", {N(10), N(10), N(0xFFFFFFFFu)})) +
      Set("d", NewBitmap({N(41), N(41), Raw("true"), N(0)})) +
      Log(Call(Get("d"), "applyFilter", {Get("s"), NewRect(0, 0, 21, 21), NewPoint(10, 10), NewFilter("BlurFilter", {N(3), N(3), N(1)})})) +
      Log(Call(Get("d"), "getPixel32", {N(19), N(20)})) + Log(Call(Get("d"), "getPixel32", {N(20), N(20)})) +
      Log(Call(Get("d"), "getPixel32", {N(21), N(20)})) + Log(Call(Get("d"), "getPixel32", {N(20), N(19)})) +
      Log(Call(Get("d"), "getPixel32", {N(20), N(21)})) + Log(Call(Get("d"), "getPixel32", {N(18), N(20)})) +
      Log(Call(Get("d"), "getPixel32", {N(22), N(20)})));
  // Cuts the log at its semicolons. Since each value is closed by one, nothing is left after the
  // last.
  std::vector<std::string> v;
  for (size_t start = 0, end; (end = log.find(';', start)) != std::string::npos; start = end + 1)
    v.push_back(log.substr(start, end - start));
  // Stops here on a wrong count, as the checks below index up to v[7].
  ASSERT_EQ(v.size(), 8u) << log;
  EXPECT_EQ(v[0], "0");
  EXPECT_NE(v[2], "0");
  EXPECT_EQ(v[1], v[3]) << log;  // left and right of the centre alike
  EXPECT_EQ(v[4], v[5]) << log;  // above and below alike
  EXPECT_NE(v[1], "0");
  // A blur three pixels wide reaches one pixel from the centre, so x = 18 and x = 22 stay
  // untouched.
  EXPECT_EQ(v[6], "0") << log;
  EXPECT_EQ(v[7], "0") << log;
}

}  // namespace
}  // namespace vxm::test
