/*
 * Checks the numbered clip properties on a real player: how target paths are spelled, what each
 * index reads, how written values are converted or ignored, and which security context may write.
 * The fixture builds a small nested movie in memory, loads it into a level and finds its clips by
 * depth, so LoadLevel has to run before ClipA or ClipB can answer. Path and Read turn results into
 * text, which lets the tables compare type, value and the known flag in one string. Many tables
 * write to the same clip row after row, so their order matters.
 */
#include "player/script_clips/clip_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/script/conversions.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/base/string_buffer.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {
namespace {

using tools::MovieBuilder;

// A player whose running security context the test sets.
class ContextPlayer : public Player {
 public:
  explicit ContextPlayer(PlayerGlobals* g) : Player(g) {}
  // Hands back the field as it stands, so a test changes the caller between two writes by
  // assigning running; null means that no context runs.
  SecurityContext* RunningContext() const override { return running; }
  // Not owned. A test that points it at a local context has to reset it before that local goes
  // away, since the player is deleted later, in TearDown.
  SecurityContext* running = nullptr;
};

class ClipPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new ContextPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override { delete player_; }

  // x is in twips. A null name leaves the placement's name unset, which is different from giving
  // it an empty one.
  static tools::EncodedTag Place(uint16_t id, uint16_t depth, int32_t x, const char* name) {
    tools::Placement p;
    p.characterId = id;
    p.depth = depth;
    p.matrix = tools::MatrixRecord::Translate(x, 0);
    if (name != nullptr) p.name = std::string(name);
    return tools::EncodePlacement(p);
  }
  // Level movie: clip "a" (sprite 2, at x = 100 twips) holding clip "b"
  // (sprite 3), an unnamed clip (sprite 3 at depth 2) and a 10 x 5 pixel
  // shape at depth 3.
  static tools::Bytes NestedMovie(int version) {
    MovieBuilder b(version);
    tools::TagStream innerMost;
    // The frame counts differ on purpose of the reads below: three here, one in the middle sprite
    // and two in the level movie, so a total taken from the wrong clip shows.
    innerMost.FrameEnd().FrameEnd().FrameEnd();
    tools::TagStream inner;
    inner.Tag(Place(3, 1, 0, "b")).Tag(Place(3, 2, 0, nullptr)).Tag(Place(4, 3, 0, nullptr)).FrameEnd();
    tools::ShapeDef shape;  // 10 x 5 pixels
    shape.id = 4;
    // Twips in the order left, right, top, bottom: 200 / 20 = 10 pixels wide and 100 / 20 = 5
    // high.
    shape.bounds = {0, 200, 0, 100, -1};
    b.tags().Tag(tools::EncodeShape(shape));
    // Characters are defined before the tags that place them: the shape and sprite 3 come before
    // sprite 2, whose own stream places both.
    b.tags().Tag(tools::EncodeSprite(3, innerMost)).Tag(tools::EncodeSprite(2, inner));
    b.tags().Tag(Place(2, 1, 100, "a")).FrameEnd().FrameEnd();
    return b.Build();
  }
  // Loads the nested movie into a level. Level 0 reuses the player's sprite if there is one; other
  // numbers get a new sprite, which must be set as a level before the movie is pushed.
  Sprite* LoadLevel(int level, int version) {
    tools::Bytes file = NestedMovie(version);
    Sprite* s = level == 0 ? player_->levelZero() : nullptr;
    if (s == nullptr) {
      s = new (player_->collector()) Sprite(player_);
      player_->SetLevel(level, s);
    }
    EXPECT_TRUE(s->PushMovieBytes(file.data(), file.size()));
    // Entering frame index 0 carries out its placements; without this step the level would have no
    // clip a to find.
    EXPECT_EQ(s->GotoFrame(0, false), 0);
    return s;
  }
  // Accepts a null parent and answers null, so the lookups below can be chained without a check at
  // each step.
  static DisplayObject* Child(DisplayObject* parent, int32_t depth) {
    for (DisplayObject* o = parent != nullptr ? parent->firstChild : nullptr; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  TimelineThread* ClipA(Sprite* level) {
    DisplayObject* a = Child(level->displayObject, 1);
    return a != nullptr ? a->timeline : nullptr;
  }
  // Depth 1 is b, and depth 2 is the same sprite placed without a name.
  TimelineThread* ClipB(Sprite* level, int32_t depth = 1) {
    TimelineThread* a = ClipA(level);
    DisplayObject* b = a != nullptr ? Child(a->displayObject, depth) : nullptr;
    return b != nullptr ? b->timeline : nullptr;
  }
  std::string Path(TimelineThread* clip, char separator) {
    StringBuffer out;
    GetTargetPath(*player_, &out, clip, separator, false);
    return out.Data() != nullptr ? out.Data() : "";
  }
  // Gives "type:text", with "!" in front when GetClipProperty returns false. An x of 5 reads
  // "number:5", a known property without a value "undefined:", and an index out of range
  // "!undefined:". The text of null and undefined is left out because the type already says it.
  std::string Read(TimelineThread* clip, int index) {
    ScriptValue v;
    bool known = GetClipProperty(*player_, clip, index, &v);
    v = v.LookThrough();
    char* text = ValueToCString(*player_, v);
    std::string type = v.IsNumber() ? "number" : v.IsStringOrName() ? "string" : v.IsUndefined() ? "undefined"
                       : v.IsNull() ? "null" : v.TypeCode() == kTypeBool ? "boolean" : "other";
    bool plain = v.IsUndefined() || v.IsNull();
    std::string s = (known ? "" : "!") + type + ":" + (text != nullptr && !plain ? text : "");
    // Freed after s has copied the characters.
    MemFree(text);
    return s;
  }
  void Write(TimelineThread* clip, int index, ScriptValue v) { SetClipPropertyFromValue(*player_, clip, index, v); }
  ScriptValue Str(const char* text) {
    ScriptValue v;
    v.SetStringCopy(*player_, text, 8);
    return v;
  }

  PlayerGlobals globals_;
  ContextPlayer* player_ = nullptr;
};

TEST_F(ClipPropertyTest, TargetPathsInSlashAndDotForm) {
  Sprite* level0 = LoadLevel(0, 8);
  Sprite* level2 = LoadLevel(2, 8);
  ASSERT_NE(ClipB(level0), nullptr);
  ASSERT_NE(ClipA(level2), nullptr);
  // Level 0 is "/" in slash form and adds no prefix to its clips, while other levels keep
  // "_level2" in both forms.
  struct Case {
    TimelineThread* clip;
    char separator;
    const char* expected;
  } cases[] = {
      {ClipB(level0), '/', "/a/b"},         {ClipB(level0), '.', "_level0.a.b"},
      {ClipA(level0), '/', "/a"},           {level0, '/', "/"},
      {level0, '.', "_level0"},             {ClipA(level2), '/', "_level2/a"},
      {ClipA(level2), '.', "_level2.a"},    {level2, '/', "_level2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Path(c.clip, c.separator), c.expected);
  // A record without a string name shows as "?".
  TimelineThread* unnamed = ClipB(level0, 2);
  ASSERT_NE(unnamed, nullptr);
  // Cleared on the record itself, because writing undefined through kClipName keeps the old name.
  unnamed->displayObject->name.Clear();
  EXPECT_EQ(Path(unnamed, '/'), "/a/?");
  EXPECT_EQ(Path(unnamed, '.'), "_level0.a.?");
  EXPECT_EQ(Read(unnamed, kClipName), "string:") << "the empty name";
}

TEST_F(ClipPropertyTest, LevelsWithoutADisplayRecordAreNamedByNumber) {
  // No movie is loaded into this sprite, so it has no display record to take a name from and its
  // path falls back to the level number.
  auto* level = new (player_->collector()) Sprite(player_);
  player_->SetLevel(3, level);
  EXPECT_EQ(Path(level, '/'), "_level3");
  EXPECT_EQ(Path(level, '.'), "_level3");
  EXPECT_EQ(Read(level, kClipX), "!undefined:") << "no display record: nothing to read";
}

TEST_F(ClipPropertyTest, ReadsEveryPropertyByIndex) {
  Sprite* level0 = LoadLevel(0, 8);
  TimelineThread* a = ClipA(level0);
  ASSERT_NE(a, nullptr);
  // Indexed by property number. x is 100 / 20 = 5, and width 10 and height 5 come from the shape
  // inside a. The array takes its size from kClipPropertyCount, so a property added without a row
  // leaves a null entry here rather than a compile error.
  const char* expected[kClipPropertyCount] = {
      "number:5",     "number:0",        "number:100",  "number:100",   "number:1",
      "number:1",     "number:100",      "boolean:true", "number:10",   "number:5",
      "number:0",     "string:/a",       "number:1",    "string:a",     "string:",
      "string:",      "number:1",        "null:",       "number:5",     "string:HIGH",
      "number:-5",    "number:0",  // the pointer at the window's corner, a at x 5
  };
  for (int i = 0; i < kClipPropertyCount; ++i) {
    EXPECT_EQ(Read(a, i), expected[i]) << i << " " << ClipPropertyName(i);
  }
  EXPECT_EQ(Read(ClipB(level0), kClipTotalFrames), "number:3");
  EXPECT_EQ(Read(level0, kClipTotalFrames), "number:2");
  EXPECT_EQ(Read(level0, kClipFramesLoaded), "number:2") << "the whole movie is loaded";
  // One below the first index, one past the last, and a null clip: each is reported as unknown,
  // not as a known property that is undefined.
  EXPECT_EQ(Read(a, -1), "!undefined:");
  EXPECT_EQ(Read(a, kClipPropertyCount), "!undefined:");
  EXPECT_EQ(Read(nullptr, kClipX), "!undefined:");
}

TEST_F(ClipPropertyTest, DropTargetUrlAndTextFieldFrames) {
  Sprite* level0 = LoadLevel(0, 8);
  TimelineThread* a = ClipA(level0);
  ASSERT_NE(a, nullptr);
  char* drop = static_cast<char*>(MemAlloc(8));
  // Five bytes: four characters and the terminator.
  std::memcpy(drop, "/a/b", 5);
  a->displayObject->SetDropTargetPath(drop);
  EXPECT_EQ(Read(a, kClipDropTarget), "string:/a/b");
  level0->url = static_cast<char*>(MemAlloc(32));
  std::memcpy(level0->url, "http://host/movie.vxm", 22);
  EXPECT_EQ(Read(a, kClipUrl), "string:http://host/movie.vxm") << "the URL of the clip's movie";
  // A clip whose script object is a text field has no frames to report.
  ASSERT_TRUE(a->AttachScriptObject());
  // The class code alone makes the difference; no text field is built. The four properties stay
  // known, so they read "undefined:" without the "!".
  a->scriptObject->setClassCode(kClassTextField);
  for (int index : {kClipCurrentFrame, kClipTotalFrames, kClipFramesLoaded, kClipDropTarget}) {
    EXPECT_EQ(Read(a, index), "undefined:") << ClipPropertyName(index);
  }
  EXPECT_EQ(Read(a, kClipX), "number:5") << "geometry still reads";
  a->scriptObject->setClassCode(kClassObject);
  // Detached before drop is freed, so that the record is not left with a pointer to released
  // memory.
  a->displayObject->SetDropTargetPath(nullptr);
  MemFree(drop);
}

TEST_F(ClipPropertyTest, FocusRectByVersion) {
  struct Case {
    int version;
    // Below version 6 every clip reports the global setting as a number. In version 6 a clip
    // without a setting of its own reads null, while the root reads the global one as a boolean.
    bool root;
    const char* expected;
  } cases[] = {{5, false, "number:1"}, {5, true, "number:1"}, {6, false, "null:"}, {6, true, "boolean:true"}};
  // Each row gets a level of its own, 4 to 7, so no setting carries over; 8 and 9 are used after
  // the loop.
  int levelNumber = 4;
  for (const Case& c : cases) {
    Sprite* level = LoadLevel(levelNumber++, c.version);
    TimelineThread* clip = c.root ? level : ClipA(level);
    EXPECT_EQ(Read(clip, kClipFocusRect), c.expected) << "v" << c.version << (c.root ? " root" : " clip");
  }
  Sprite* v6 = LoadLevel(8, 6);
  TimelineThread* a = ClipA(v6);
  Write(a, kClipFocusRect, ScriptValue::Bool(false));
  EXPECT_EQ(Read(a, kClipFocusRect), "boolean:false") << "a clip's own setting";
  Write(a, kClipFocusRect, ScriptValue::Null());
  EXPECT_EQ(Read(a, kClipFocusRect), "null:") << "back to the global one";
  // The global switch shows through in two places: at the version 6 root as false, and at a
  // version 5 clip as 0.
  player_->focusRectEnabled = false;
  EXPECT_EQ(Read(v6, kClipFocusRect), "boolean:false");
  Sprite* v5 = LoadLevel(9, 5);
  EXPECT_EQ(Read(ClipA(v5), kClipFocusRect), "number:0");
}

TEST_F(ClipPropertyTest, WritesConvertAndRefuse) {
  Sprite* level0 = LoadLevel(0, 8);
  TimelineThread* a = ClipA(level0);
  ASSERT_NE(a, nullptr);
  Write(a, kClipX, Str("abc"));
  EXPECT_EQ(Read(a, kClipX), "number:5") << "NaN changes nothing";
  Write(a, kClipX, Str("12.5"));
  // 12.5 pixels times 20 is 250 twips, so the fraction must survive the conversion from text; -3
  // below gives -60.
  EXPECT_EQ(a->displayObject->matrix.tx, 250);
  EXPECT_NE(a->displayObject->flags & kObjMovedByScript, 0u);
  Write(a, kClipY, ScriptValue::InlineInt(-3));
  EXPECT_EQ(a->displayObject->matrix.ty, -60);
  Write(a, kClipAlpha, ScriptValue::InlineInt(50));
  EXPECT_EQ(Read(a, kClipAlpha), "number:50");
  Write(a, kClipVisible, ScriptValue::Bool(false));
  EXPECT_EQ(Read(a, kClipVisible), "boolean:false");
  Write(a, kClipTarget, Str("/zzz"));
  Write(a, kClipDropTarget, Str("/zzz"));
  Write(a, kClipUrl, Str("http://x/"));
  EXPECT_EQ(Read(a, kClipTarget), "string:/a") << "read-only";
  EXPECT_EQ(Read(a, kClipUrl), "string:");
  Write(a, kClipSoundBufTime, ScriptValue::InlineInt(12));
  EXPECT_EQ(Read(a, kClipSoundBufTime), "number:12");
}

TEST_F(ClipPropertyTest, ScaleRotationAndSizeRebuildTheMatrix) {
  Sprite* level0 = LoadLevel(0, 8);
  TimelineThread* a = ClipA(level0);
  ASSERT_NE(a, nullptr);
  // The rows build on each other. Scale 200 widens 10 to 20, scale 50 halves the height 5 to 2.5,
  // width 30 means x scale 300, height 10 means y scale 200, and x scale 100 brings the width back
  // to 10.
  struct Case {
    int index;
    int32_t value;
    const char* width;
    const char* height;
  } cases[] = {
      {kClipXScale, 200, "number:20", "number:5"},
      {kClipYScale, 50, "number:20", "number:2.5"},
      {kClipWidth, 30, "number:30", "number:2.5"},
      {kClipHeight, 10, "number:30", "number:10"},
      {kClipXScale, 100, "number:10", "number:10"},
  };
  for (const Case& c : cases) {
    Write(a, c.index, ScriptValue::InlineInt(c.value));
    EXPECT_EQ(Read(a, kClipWidth), c.width) << ClipPropertyName(c.index) << " = " << c.value;
    EXPECT_EQ(Read(a, kClipHeight), c.height) << ClipPropertyName(c.index) << " = " << c.value;
  }
  EXPECT_EQ(Read(a, kClipXScale), "number:100");
  // Left by the height row: 10 over the natural 5 is 200 percent, and the later x scale write must
  // not disturb it.
  EXPECT_EQ(Read(a, kClipYScale), "number:200");
  // Both sides measure 10 at this point, so the quarter turn leaves a box of 10 by 10.
  Write(a, kClipRotation, ScriptValue::InlineInt(90));
  EXPECT_EQ(Read(a, kClipRotation), "number:90");
  EXPECT_EQ(Read(a, kClipWidth), "number:10") << "the tall clip lies on its side";
  EXPECT_EQ(Read(a, kClipHeight), "number:10");
  Write(a, kClipWidth, Str("abc"));
  EXPECT_EQ(Read(a, kClipWidth), "number:10") << "NaN changes nothing";
}

TEST_F(ClipPropertyTest, RenameChangesThePathAndUndefinedKeepsTheName) {
  Sprite* level0 = LoadLevel(0, 8);
  TimelineThread* b = ClipB(level0);
  ASSERT_NE(b, nullptr);
  // Undefined is ignored here; it is not turned into a name spelled "undefined".
  Write(b, kClipName, ScriptValue::Undefined());
  EXPECT_EQ(Read(b, kClipName), "string:b");
  Write(b, kClipName, Str("renamed"));
  EXPECT_EQ(Read(b, kClipName), "string:renamed");
  EXPECT_EQ(Read(b, kClipTarget), "string:/a/renamed");
  EXPECT_EQ(Path(b, '.'), "_level0.a.renamed");
}

TEST_F(ClipPropertyTest, QualityByNameAndHighQuality) {
  Sprite* level0 = LoadLevel(0, 8);
  // Names match in either case and read back in capitals. "bogus" must follow "Best" because it is
  // expected to leave BEST in place. HIGH and BEST both store 2, so the stored number alone cannot
  // tell them apart. The AUTOHIGH row stays last because automatic quality is checked after the
  // loop.
  struct Case {
    int index;
    ScriptValue value;
    const char* quality;
    const char* high;
    int32_t stored;
  } cases[] = {
      {kClipQuality, Str("low"), "string:LOW", "number:0", 0},
      {kClipQuality, Str("Best"), "string:BEST", "number:2", 2},
      {kClipQuality, Str("bogus"), "string:BEST", "number:2", 2},
      {kClipQuality, Str("MEDIUM"), "string:MEDIUM", "number:0", 1},
      {kClipHighQuality, ScriptValue::InlineInt(1), "string:HIGH", "number:1", 2},
      {kClipHighQuality, ScriptValue::InlineInt(0), "string:LOW", "number:0", 0},
      {kClipHighQuality, ScriptValue::InlineInt(2), "string:BEST", "number:2", 2},
      {kClipQuality, Str("autohigh"), "string:HIGH", "number:1", 2},
  };
  for (const Case& c : cases) {
    Write(level0, c.index, c.value);
    EXPECT_EQ(Read(level0, kClipQuality), c.quality);
    EXPECT_EQ(Read(level0, kClipHighQuality), c.high);
    EXPECT_EQ(player_->quality, c.stored);
  }
  EXPECT_TRUE(player_->autoQuality) << "AUTOHIGH switches automatic quality on";
}

TEST_F(ClipPropertyTest, ClipsOfExactDomainsRefuseOtherContexts) {
  Sprite* level0 = LoadLevel(0, 8);
  TimelineThread* a = ClipA(level0);
  // Set on the level, yet the writes go to a: a clip is guarded by the context of the movie it
  // belongs to.
  level0->security.exactDomains = true;
  struct Case {
    SecurityContext* running;
    bool exact;
    int32_t expectedTx;
  } cases[] = {
      {nullptr, true, 20},  // no running context: written
      {&level0->security, true, 40},  // the clip's own context: written
      {nullptr, false, 60},
  };
  SecurityContext other;
  // Each row writes a new x, 1, 2 and 3 pixels for 20, 40 and 60 twips, so a refused write would
  // leave the previous number and show.
  int step = 1;
  for (const Case& c : cases) {
    level0->security.exactDomains = c.exact;
    player_->running = c.running;
    Write(a, kClipX, ScriptValue::InlineInt(step++));
    EXPECT_EQ(a->displayObject->matrix.tx, c.expectedTx);
  }
  level0->security.exactDomains = true;
  player_->running = &other;
  Write(a, kClipX, ScriptValue::InlineInt(50));
  Write(a, kClipName, Str("stolen"));
  EXPECT_EQ(a->displayObject->matrix.tx, 60) << "another context may not write";
  EXPECT_EQ(Read(a, kClipName), "string:a");
  level0->security.exactDomains = false;
  Write(a, kClipX, ScriptValue::InlineInt(50));
  EXPECT_EQ(a->displayObject->matrix.tx, 1000) << "other clips stay open to it (the known exception)";
  // other is a local of this test, and the player outlives it until TearDown.
  player_->running = nullptr;
}

}  // namespace
}  // namespace vxm::test
