/*
 * Checks three services that script code relies on: reading rectangles, points and matrices out of
 * script objects, finding event handler names by index and by name, and deciding whether
 * System.useCodepage is on. The geometry cases run on the OpcodeTest fixture and look at both the
 * returned 1 or 0 and what a failed read leaves behind. The event and codepage tests build their
 * own Player, because their results depend on the version set on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "player/interpreter/event_names.h"
#include "player/script_clips/geometry_readers.h"
#include "player/actions/use_codepage.h"
#include "core/base/matrix.h"
#include "core/script/script_string.h"
#include "opcode_test_support.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

class GeometryReaderTest : public OpcodeTest {
 protected:
  // Puts just the listed members on a new object, so a member left out of the list is truly
  // absent; the failing reads below depend on that.
  ScriptObject* With(std::initializer_list<std::pair<const char*, ScriptValue>> members) {
    ScriptObject* o = NewObject();
    for (const auto& m : members) Put(o, m.first, m.second);
    return o;
  }
};

// Members are read in turn until one is missing: without height the first three stay in the
// record, while without x nothing is stored although the others exist. Numeric text such as "30"
// converts. Height follows the same rule as width: in the third case -2 + 5.9 = 3.9 truncates to
// 3, and 3 - (-2) gives 5.
TEST_F(GeometryReaderTest, RectanglesNeedEveryMemberAndKeepWhatWasRead) {
  struct Case {
    ScriptObject* object;
    int result;
    // The initializers follow the record's field order, which is x, width, y, height and not the
    // order of the script members.
    ScriptRectRecord expected;
  } cases[] = {
      {With({{"x", Num(1.9)}, {"y", Num(-2.9)}, {"width", Str("30")}, {"height", Int(40)}}), 1, {1, 30, -2, 40}},
      {With({{"x", Int(5)}, {"y", Int(6)}, {"width", Int(7)}}), 0, {5, 7, 6, 0}},
      // The right side is trunc(left + width): -1 + 0.7 truncates to 0.
      {With({{"x", Num(-1.5)}, {"y", Num(-2.5)}, {"width", Num(0.7)}, {"height", Num(5.9)}}), 1, {-1, 1, -2, 5}},
      {With({{"y", Int(6)}, {"width", Int(7)}, {"height", Int(8)}}), 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ScriptRectRecord r;
    EXPECT_EQ(ReadRectObject(rt(), ObjValue(c.object), &r), c.result);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
  ScriptRectRecord r;
  EXPECT_EQ(ReadRectObject(rt(), Int(3), &r), 0) << "not an object";
}

TEST_F(GeometryReaderTest, OnlyOwnMembersCount) {
  ScriptObject* proto = With({{"x", Int(1)}, {"y", Int(2)}});
  ScriptObject* o = NewObject();
  o->SetProto(rt(), ObjValue(proto), 0);
  ScriptPointRecord p;
  EXPECT_EQ(ReadPointObject(rt(), ObjValue(o), &p), 0);
  // Reading the prototype itself succeeds, so the 0 above comes from the members being inherited
  // and not from their values.
  EXPECT_EQ(ReadPointObject(rt(), ObjValue(proto), &p), 1);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
}

TEST_F(GeometryReaderTest, MatricesStartAsTheIdentity) {
  ScriptObject* full = With({{"a", Num(2)}, {"b", Int(0)}, {"c", Int(0)}, {"d", Num(0.5)}, {"tx", Num(10.7)},
                             {"ty", Num(-3.2)}});
  for (bool v8 : {false, true}) {
    SMatrix m;
    ASSERT_EQ(ReadMatrixObject(rt(), ObjValue(full), &m, v8), 1);
    EXPECT_DOUBLE_EQ(m.GetA(), 2.0);
    EXPECT_DOUBLE_EQ(m.GetD(), 0.5);
    // A pixel is 20 twips: 10.7 * 20 = 214 and -3.2 * 20 = -64.
    EXPECT_EQ(m.tx, 214);  // twips
    EXPECT_EQ(m.ty, -64);
    EXPECT_EQ(m.mode, v8 ? kMatrixFloat : kMatrixFixed);
  }
  SMatrix m;
  // A stale value that must be gone afterwards: the read fails for want of the other members, yet
  // it has already reset the matrix to the identity and stored a = 3.
  m.tx = 99;
  EXPECT_EQ(ReadMatrixObject(rt(), ObjValue(With({{"a", Num(3)}})), &m, false), 0);
  EXPECT_DOUBLE_EQ(m.GetA(), 3.0);
  EXPECT_DOUBLE_EQ(m.GetD(), 1.0) << "the identity under what was read";
  EXPECT_EQ(m.tx, 0);
}

TEST(EventNameTest, TableByIndexAndLookup) {
  PlayerGlobals globals;
  Player player(&globals);
  ASSERT_TRUE(player.Init());
  const char* expected[kEventNameCount] = {
      "onLoad", "onEnterFrame", "onUnload", "onMouseMove", "onMouseDown", "onMouseUp", "onKeyDown",
      "onKeyUp", "onData", "onInitialize", "onPress", "onRelease", "onReleaseOutside", "onRollOver",
      "onRollOut", "onDragOver", "onDragOut", "", "onConstruct", "onChanged", "onScroller",
      "onLoadStart", "onLoadComplete", "onLoadError", "onLoadProgress", "onLoadInit"};
  for (int i = 0; i < kEventNameCount; ++i) {
    ScriptValue name = GetEventName(player, i);
    ASSERT_TRUE(name.IsName()) << i;
    char* text = name.String()->ToUtf8Copy();
    EXPECT_STREQ(text != nullptr ? text : "", expected[i]) << i;
    MemFree(text);
    // The key press entry is the empty one in the table, so it cannot be found by its name; every
    // other index must come back from its own name.
    if (i != kKeyPressEvent) {
      EXPECT_EQ(FindEventName(player, name), i);
    }
  }
  EXPECT_TRUE(GetEventName(player, -1).IsUndefined());
  EXPECT_TRUE(GetEventName(player, kEventNameCount).IsUndefined());
  EXPECT_EQ(FindEventName(player, player.InternNarrow("onKeyPress", 8)), -1);
  EXPECT_EQ(FindEventName(player, player.emptyName()), -1) << "the key press has no handler";
  // The case rule follows the version, so the target version and the version given to InternNarrow
  // change together.
  player.setTargetVersion(6);
  EXPECT_EQ(FindEventName(player, player.InternNarrow("ONLOAD", 6)), 0) << "names ignore case below 7";
  player.setTargetVersion(7);
  EXPECT_EQ(FindEventName(player, player.InternNarrow("ONLOAD", 7)), -1);
}

// System.useCodepage of the running context's global object, by the
// conversion rules of the movie's version.
TEST(UseCodepageTest, TheSwitchNeedsSystemAndATrueFlag) {
  enum Shape { kNoSystem, kSystemNotAnObject, kNoFlag, kFlag };
  struct Case {
    int version;
    Shape shape;
    // "true", "#false" and "#0" become a boolean or an integer; other text is stored as a string.
    // That makes "false" a string, which counts as true in version 7 because it is not empty, and
    // as false in version 6, where a string is converted to a number first.
    const char* flag;  // set as text unless it reads as a keyword below
    bool expected;
  } cases[] = {
      {7, kNoSystem, nullptr, false},  {7, kSystemNotAnObject, nullptr, false},
      {7, kNoFlag, nullptr, false},    {7, kFlag, "true", true},
      {7, kFlag, "#false", false},     {7, kFlag, "false", true},
      {6, kFlag, "false", false},      {6, kFlag, "1", true},
      {7, kFlag, "", false},           {7, kFlag, "#0", false},
  };
  for (const Case& c : cases) {
    PlayerGlobals globals;
    Player player(&globals);
    ASSERT_TRUE(player.Init());
    tools::MovieBuilder movie(c.version);
    movie.tags().FrameEnd();
    tools::Bytes bytes = movie.Build();
    ASSERT_TRUE(player.PlayRootMovieBytes(bytes.data(), bytes.size()));
    // The running context is set before the global object is fetched, so that System is put on the
    // same global object that IsUseCodepage consults.
    player.currentContext = &player.levelZero()->security;
    player.setTargetVersion(c.version);
    player.setCurrentVersion(c.version);
    ScriptObject* global = player.GetGlobalObject(true);
    ASSERT_NE(global, nullptr);
    ScriptValue v = ScriptValue::Undefined();
    if (c.shape == kSystemNotAnObject) {
      v.SetInt(player, 1);
      ASSERT_TRUE(global->PutByName(player, "System", v, 0));
    } else if (c.shape != kNoSystem) {
      ScriptObject* system = NewScriptObject(player, 4);
      v.SetObject(player, system);
      ASSERT_TRUE(global->PutByName(player, "System", v, 0));
      if (c.shape == kFlag) {
        ScriptValue flag;
        if (std::string(c.flag) == "true") {
          flag = ScriptValue::Bool(true);
        } else if (std::string(c.flag) == "#false") {
          flag = ScriptValue::Bool(false);
        } else if (std::string(c.flag) == "#0") {
          flag.SetInt(player, 0);
        } else {
          flag.SetStringCopy(player, c.flag, c.version);
        }
        ASSERT_TRUE(system->PutByName(player, "useCodepage", flag, 0));
      }
    }
    EXPECT_EQ(IsUseCodepage(player), c.expected) << "v" << c.version << " shape " << c.shape << " "
                                                  << (c.flag != nullptr ? c.flag : "-");
  }
}

}  // namespace
}  // namespace vxm::test
