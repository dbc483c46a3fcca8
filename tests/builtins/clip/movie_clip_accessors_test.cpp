// The accessors of MovieClip.prototype in table 900: tab index, lock-root,
// blend mode, the bitmap-cache properties and transform.
#include <string>

#include "player/script_clips/clip_properties.h"
#include "core/base/string_buffer.h"
#include "movie_clip_fixture.h"
#include "render/display/cached_bitmap.h"

namespace vxm::test {
namespace {

// Each value is the index of a getter; the matching setter has the next index, so tab index is
// read through 200 and written through 201. Set relies on this pairing, so only getter indices
// belong here.
enum : int {
  kTabIndex = 200,
  kLockRoot = 300,
  kCacheAsBitmapGetter = 401,
  kOpaqueBackground = 403,
  kScrollRect = 405,
  kFilters = 417,
  kTransform = 419,
  kBlendMode = 500,
};

// vexil.geom.Rectangle and vexil.geom.Transform stand-ins written in script:
// they keep their arguments.
constexpr const char* kGeometryStandIns = R"(
  Push "vexil"
  ReadVariable
  Push "geom"
  ReadMember
  Push "Rectangle"
  function (x, y, width, height)
    Push "this"
    ReadVariable
    Push "x", "x"
    ReadVariable
    WriteMember
    Push "this"
    ReadVariable
    Push "y", "y"
    ReadVariable
    WriteMember
    Push "this"
    ReadVariable
    Push "width", "width"
    ReadVariable
    WriteMember
    Push "this"
    ReadVariable
    Push "height", "height"
    ReadVariable
    WriteMember
  end
  WriteMember
  Push "vexil"
  ReadVariable
  Push "geom"
  ReadMember
  Push "Transform"
  function (clip)
    Push "this"
    ReadVariable
    Push "clip", "clip"
    ReadVariable
    WriteMember
  end
  WriteMember
)";

// Each test drives the accessors through Get and Set with the box clip "mc" as the this value,
// then checks either what the getter returns or the state left on the display object. SetUp loads
// a new player, so no property value carries over between tests.
class MovieClipAccessorsTest : public MovieClipTest {
 protected:
  void SetUp() override {
    MovieClipTest::SetUp();
    Load(8);
    // The reference has to be taken after Load, which restarts the player and builds the clip that
    // "_level0.mc" then names.
    mc_ = Ref("_level0.mc");
  }
  ScriptValue Get(int getter) { return Mc(getter, {}, mc_).result; }
  void Set(int getter, ScriptValue v) { Mc(getter + 1, {v}, mc_); }
  // Read from the clip anew on each call. Tests dereference the result directly, so a bitmap-cache
  // property must have been read or written first; the opaque-background test shows the first read
  // creating the surface.
  CachedBitmap* Cache() { return Object("_level0.mc")->extras().cacheSurface; }
  ScriptValue Rect(double x, double y, double width, double height) {
    ScriptValue r = NewObjectValue();
    r.Object()->PutNumberByName(p(), "x", x);
    r.Object()->PutNumberByName(p(), "y", y);
    r.Object()->PutNumberByName(p(), "width", width);
    r.Object()->PutNumberByName(p(), "height", height);
    return r;
  }
  ScriptValue mc_;
};

TEST_F(MovieClipAccessorsTest, TabIndexIsUndefinedUntilSetAndTruncated) {
  EXPECT_TRUE(Get(kTabIndex).IsUndefined());
  Set(kTabIndex, Num(3.7));
  EXPECT_EQ(Text(Get(kTabIndex)), "3");
  // Truncation goes toward zero: -2.9 becomes -2, where rounding down would give -3.
  Set(kTabIndex, Num(-2.9));
  EXPECT_EQ(Text(Get(kTabIndex)), "-2");
  Set(kTabIndex, ScriptValue::Null());
  EXPECT_TRUE(Get(kTabIndex).IsUndefined());
  Mc(kTabIndex + 1, {}, mc_);  // no argument: nothing
  EXPECT_TRUE(Get(kTabIndex).IsUndefined());
}

TEST_F(MovieClipAccessorsTest, LockRootSetsTheFlagAndDropsKeptTargetPathsInside) {
  ScriptValue inner = Draw(0, {Str("inner"), Num(1)}, mc_).result;
  TimelineThread* innerClip = ClipOfResult(inner);
  TimelineThread* frames = Clip("_level0.frames");
  StringBuffer path;
  // Asking for the dotted path fills slot 1 of both clips. Without this the null check after the
  // lock-root change would prove nothing.
  for (TimelineThread* t : {innerClip, frames}) ASSERT_TRUE(GetTargetPath(p(), &path, t, '.', false));
  ASSERT_NE(innerClip->cachedTargetPaths[1], nullptr);
  ASSERT_NE(frames->cachedTargetPaths[1], nullptr);
  EXPECT_EQ(Get(kLockRoot).word, ScriptValue::Bool(false).word);
  Set(kLockRoot, Num(1));
  // The setter was given the number 1, but comparing the raw words requires the getter to answer
  // with a real Boolean.
  EXPECT_EQ(Get(kLockRoot).word, ScriptValue::Bool(true).word);
  EXPECT_EQ(innerClip->cachedTargetPaths[1], nullptr);
  EXPECT_NE(frames->cachedTargetPaths[1], nullptr);  // outside the clip
  Set(kLockRoot, ScriptValue::Bool(false));
  EXPECT_EQ(Object("_level0.mc")->flags & kObjLockRoot, 0u);
}

TEST_F(MovieClipAccessorsTest, BlendModesByNameOrNumber) {
  struct Case {
    ScriptValue value;
    const char* reads;  // null: undefined
  };
  const Case cases[] = {
      {Num(3), "multiply"},   {Str("Multiply"), "multiply"},  // other case: unchanged
      {Str("screen"), "screen"}, {Num(14.9), "hardlight"},
      {Num(15), nullptr},     // stored, no name
      {ScriptValue::Null(), "normal"}, {Num(0), nullptr},    // "opaque" is never read
      {ScriptValue::Undefined(), "normal"}, {Str("opaque"), nullptr},
  };
  // The rows run in order on one clip without a reset, so a row can depend on the one before:
  // "Multiply" is not recognised and reads "multiply" only because Num(3) has just stored that
  // mode. Keep the two together. Num(14.9) is cut to 14, "hardlight"; rounding would give 15,
  // which has no name.
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.value));
    Set(kBlendMode, c.value);
    ScriptValue r = Get(kBlendMode);
    if (c.reads == nullptr) {
      EXPECT_TRUE(r.IsUndefined());
    } else {
      EXPECT_EQ(Text(r), c.reads);
    }
  }
  // The last row set "opaque", so the name is accepted and stored as 0 although reading it back
  // gives undefined.
  EXPECT_EQ(Object("_level0.mc")->extras().blendMode, 12 - 12);
}

TEST_F(MovieClipAccessorsTest, OpaqueBackgroundKeepsANumberAndAnythingElseClearsIt) {
  EXPECT_TRUE(Get(kOpaqueBackground).IsUndefined());
  ASSERT_NE(Cache(), nullptr);  // made by the first read
  Set(kOpaqueBackground, Num(1193046));
  EXPECT_EQ(Text(Get(kOpaqueBackground)), "1193046");
  // Only the low 24 bits are kept, so -1 reads back as 0xFFFFFF, or 16777215.
  Set(kOpaqueBackground, Num(-1));
  EXPECT_EQ(Text(Get(kOpaqueBackground)), "16777215");
  // Text made of digits is not converted to a number; it clears the colour like other non-numbers.
  Set(kOpaqueBackground, Str("1193046"));
  EXPECT_TRUE(Get(kOpaqueBackground).IsUndefined());
  // A colour is set first so that the call without an argument has something to clear.
  Set(kOpaqueBackground, Num(5));
  Mc(kOpaqueBackground + 1, {}, mc_);
  EXPECT_TRUE(Get(kOpaqueBackground).IsUndefined());
}

TEST_F(MovieClipAccessorsTest, ScrollRectIsStoredInTwipsAndReadAsARectangle) {
  ASSERT_TRUE(Run(kGeometryStandIns));
  EXPECT_TRUE(Get(kScrollRect).IsUndefined());
  // Fractions are dropped in pixels before the change to twips: 1.9 becomes 1 and is stored as 20,
  // not 38, and 10.5 becomes 10 and is stored as 200.
  Set(kScrollRect, Rect(1.9, 0, 10.5, 5));
  ScriptValue r = Get(kScrollRect);
  EXPECT_EQ(NumberMember(r, "x"), 1);
  EXPECT_EQ(NumberMember(r, "y"), 0);
  EXPECT_EQ(NumberMember(r, "width"), 10);
  EXPECT_EQ(NumberMember(r, "height"), 5);
  EXPECT_EQ(Cache()->scrollX, 20);
  EXPECT_EQ(Cache()->scrollWidth, 200);
  // A rectangle missing a member keeps the bit and the old values.
  ScriptValue partial = NewObjectValue();
  partial.Object()->PutNumberByName(p(), "x", 7);
  Set(kScrollRect, partial);
  EXPECT_NE(Cache()->requestedFlags & kCacheScrollRect, 0u);
  // The x of 7 is not taken over on its own; an incomplete rectangle leaves all the stored values
  // alone.
  EXPECT_EQ(NumberMember(Get(kScrollRect), "x"), 1);
  Set(kScrollRect, Num(3));
  EXPECT_TRUE(Get(kScrollRect).IsUndefined());
}

TEST_F(MovieClipAccessorsTest, CacheAsBitmapReadsTrueForFilteredClips) {
  EXPECT_EQ(Get(kCacheAsBitmapGetter).word, ScriptValue::Bool(false).word);
  // The filter bit is set by hand to show that it alone makes the getter read true. It is cleared
  // again before the setter runs, so that the later true can only come from kCacheAsBitmap.
  Cache()->requestedFlags |= kCacheFilters;
  EXPECT_EQ(Get(kCacheAsBitmapGetter).word, ScriptValue::Bool(true).word);
  Cache()->requestedFlags &= ~uint32_t{kCacheFilters};
  Set(kCacheAsBitmapGetter, Num(1));
  EXPECT_NE(Cache()->requestedFlags & kCacheAsBitmap, 0u);
  EXPECT_EQ(Get(kCacheAsBitmapGetter).word, ScriptValue::Bool(true).word);
  Set(kCacheAsBitmapGetter, Str(""));
  EXPECT_EQ(Get(kCacheAsBitmapGetter).word, ScriptValue::Bool(false).word);
  // A clip without filters reads an empty list.
  ScriptValue filters = Get(kFilters);
  ASSERT_TRUE(filters.IsObject());
  EXPECT_EQ(filters.Object()->GetLength(p()), 0);
}

TEST_F(MovieClipAccessorsTest, EveryTransformReadIsANewObjectBoundToTheClip) {
  ASSERT_TRUE(Run(kGeometryStandIns));
  ScriptValue a = Get(kTransform);
  ScriptValue b = Get(kTransform);
  ASSERT_TRUE(a.IsObject());
  ASSERT_TRUE(b.IsObject());
  EXPECT_NE(a.Object(), b.Object());
  PropEntry* clip = a.Object()->GetPropertyByName(p(), "clip");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(ClipOfResult(clip->value), Clip("_level0.mc"));
}

}  // namespace
}  // namespace vxm::test
