// Absolute target paths worked out from names: the clip's level and
// ancestors, "..", "_parent", "_root", "/", "_levelN", "_vexilN" and
// "_global" under the case rules of each version, the limits on names, and
// the bound-variable keys that both a text field and a script write use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_string.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

// Each test gets its own player over globals_. TearDown deletes it before the fixture's members
// are destroyed, so globals_ and the movie bytes in files_ outlive it.
class AbsoluteTargetPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override { delete player_; }

  // A movie of the version on a level: clip "a" holding clip "b".
  Sprite* Load(int version, int level = 0) {
    // Character 2 is an empty clip, character 3 holds it under the name "b", and the main timeline
    // places 3 as "a". Each definition comes before the placement that uses it.
    tools::MovieBuilder b(version);
    tools::TagStream inner;
    inner.Tag(tools::EncodeNamedPlacement(2, 1, "b")).FrameEnd();
    b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).Tag(tools::EncodeSprite(3, inner));
    b.tags().Tag(tools::EncodeNamedPlacement(3, 1, "a")).FrameEnd();
    files_.push_back(b.Build());
    const tools::Bytes& file = files_.back();
    // Level 0 uses the sprite the player already has. Another level gets a new one allocated on
    // the player's collector and is set as that level before its movie is pushed, so nothing here
    // deletes it.
    Sprite* s = level == 0 ? player_->levelZero() : new (player_->collector()) Sprite(player_);
    if (level != 0) player_->SetLevel(level, s);
    EXPECT_TRUE(s->PushMovieBytes(file.data(), file.size()));
    // The placements belong to frame 0, so Child can find the clips only once that frame has been
    // entered.
    EXPECT_EQ(s->GotoFrame(0, false), 0);
    if (s->scriptObject == nullptr) {
      EXPECT_TRUE(s->AttachScriptObject());
    }
    return s;
  }
  // Looks at direct children only and compares names with exact case; nested clips take nested
  // calls. The parent is dereferenced at once, so it must not be null.
  static TimelineThread* Child(TimelineThread* parent, const char* name) {
    for (DisplayObject* o = parent->displayObject->firstChild; o != nullptr; o = o->next) {
      if (!o->name.IsName()) continue;
      char* text = o->name.String()->ToNarrowCopy();
      const bool same = text != nullptr && std::string(text) == name;
      MemFree(text);
      if (same) return o->timeline;
    }
    return nullptr;
  }
  // Keeps a null result apart from an empty text, since the empty text is the expected answer when
  // a path names nothing.
  std::string Absolute(TimelineThread* clip, const std::string& path) {
    char* text = player_->MakeAbsoluteTargetPath(clip, path.c_str());
    std::string out = text != nullptr ? text : "<null>";
    MemFree(text);
    return out;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  // Holds the bytes of each movie past the end of Load, which passes only a pointer and a size to
  // the sprite.
  std::vector<tools::Bytes> files_;
};

struct PathCase {
  const char* path;
  const char* v6;  // from _level0/a/b in a movie of version 6
  const char* v7;  // the same in version 7
};

TEST_F(AbsoluteTargetPathTest, PathsFromANestedClipByVersion) {
  // The last name becomes the variable after ":", and the names before it are joined by "/". From
  // a/b, "../../../../x" drops b, then a, then stays at the level, giving "_level0:x"; "../.."
  // leaves no name at all. A level name in the middle starts over, so "c/_level12/d/x" loses a, b
  // and c. Clip c and level 3 are never created, yet their paths are still spelled out: the text
  // is worked out without finding the clips.
  const PathCase cases[] = {
      {"x", "_level0/a/b:x", "_level0/a/b:x"},
      {"c/x", "_level0/a/b/c:x", "_level0/a/b/c:x"},
      {"c:x", "_level0/a/b/c:x", "_level0/a/b/c:x"},
      {"../x", "_level0/a:x", "_level0/a:x"},
      {"_parent/x", "_level0/a:x", "_level0/a:x"},
      {"../../../../x", "_level0:x", "_level0:x"},
      {"/x", "_level0:x", "_level0:x"},
      {"/:x", "_level0:x", "_level0:x"},
      {"/a/b:x", "_level0/a/b:x", "_level0/a/b:x"},
      {"_root/x", "_level0:x", "_level0:x"},
      {"_level3/c:x", "_level3/c:x", "_level3/c:x"},
      {"_vexil2/x", "_level2:x", "_level2:x"},
      {"c/_level12/d/x", "_level12/d:x", "_level12/d:x"},
      {"_global/o:x", "_global/o:x", "_global/o:x"},
      {"c//d:x", "_level0/a/b/c/d:x", "_level0/a/b/c/d:x"},
      {"_level/x", "_level0/a/b/_level:x", "_level0/a/b/_level:x"},
      {"_level1a/x", "_level0/a/b/_level1a:x", "_level0/a/b/_level1a:x"},
      // The special names ignore case below version 7 only.
      {"_LEVEL3/x", "_level3:x", "_level0/a/b/_LEVEL3:x"},
      {"_Vexil4/x", "_level4:x", "_level0/a/b/_Vexil4:x"},
      {"_Root/x", "_level0:x", "_level0/a/b/_Root:x"},
      {"_PARENT/x", "_level0/a:x", "_level0/a/b/_PARENT:x"},
      {"_Global/x", "_global:x", "_level0/a/b/_Global:x"},
      // Nothing named gives the empty text.
      {"", "", ""},
      {"/", "", ""},
      {"../..", "", ""},
  };
  for (int version : {6, 7}) {
    // A fresh player for each version.
    TearDown();
    // The player must be deleted first, because SetUp overwrites player_. The one made in the last
    // round is left to the fixture's own TearDown.
    SetUp();
    Sprite* root = Load(version);
    TimelineThread* b = Child(Child(root, "a"), "b");
    ASSERT_NE(b, nullptr);
    for (const PathCase& c : cases) {
      EXPECT_EQ(Absolute(b, c.path), version == 6 ? c.v6 : c.v7) << "v" << version << " " << c.path;
    }
  }
}

TEST_F(AbsoluteTargetPathTest, GlobalIsANameBelowVersionSix) {
  Sprite* root = Load(5);
  TimelineThread* a = Child(root, "a");
  // In version 5 "_global" is an ordinary name placed below the clip, while "_level1" on the next
  // line still switches level.
  EXPECT_EQ(Absolute(a, "_global/x"), "_level0/a/_global:x");
  EXPECT_EQ(Absolute(a, "_level1/x"), "_level1:x");
  EXPECT_EQ(Absolute(nullptr, "x"), "_level0:x") << "no clip: level 0";
}

TEST_F(AbsoluteTargetPathTest, AClipOfAnotherLevelStartsFromItsLevel) {
  Load(7);
  Sprite* level4 = Load(7, 4);
  TimelineThread* a = Child(level4, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Absolute(a, "x"), "_level4/a:x");
  EXPECT_EQ(Absolute(level4, "x"), "_level4:x");
  // A leading "/" goes to the root of the clip's own level, here 4; level 0 has to be named.
  EXPECT_EQ(Absolute(a, "/x"), "_level4:x");
  EXPECT_EQ(Absolute(a, "_level0/x"), "_level0:x");
}

TEST_F(AbsoluteTargetPathTest, NamesOfMoreThan127BytesGoOnAsTheNextName) {
  Load(7);
  const std::string n127(127, 'n');
  EXPECT_EQ(Absolute(nullptr, "/" + n127 + ":x"), "_level0/" + n127 + ":x");
  // The name is 128 bytes long, so its last byte "m" becomes a clip name of its own.
  EXPECT_EQ(Absolute(nullptr, "/" + n127 + "m:x"), "_level0/" + n127 + "/m:x");
  // No separator is given, yet 254 bytes make two names of 127, and the second one becomes the
  // variable.
  EXPECT_EQ(Absolute(nullptr, std::string(254, 'q')), "_level0/" + std::string(127, 'q') + ":" + std::string(127, 'q'));
}

TEST_F(AbsoluteTargetPathTest, AtMost256Names) {
  Sprite* root = Load(7);
  TimelineThread* a = Child(root, "a");
  auto names = [](int n) {
    std::string path;
    // The separator goes before each name but the first, so the path holds exactly n names with no
    // empty one at the end.
    for (int i = 0; i < n; ++i) path += (i == 0 ? "" : "/") + std::string("p");
    return path;
  };
  std::string expect256 = "_level0";
  for (int i = 0; i < 256; ++i) expect256 += (i == 255 ? ":p" : "/p");
  EXPECT_EQ(Absolute(root, names(256)), expect256);
  EXPECT_EQ(Absolute(root, names(257)), "");
  // The clip's own ancestor counts: a and 255 more make 256, one more is too many.
  EXPECT_EQ(Absolute(a, names(255)).substr(0, 12), "_level0/a/p/");
  EXPECT_EQ(Absolute(a, names(256)), "");
  // The ".." would bring the count back to 256, but the limit applies while names are being added,
  // so the result is still empty.
  EXPECT_EQ(Absolute(root, names(257) + "/.."), "") << "the path needed one name too many";
}

// A script write can reach a bound text field only if both sides produce the same key text, so the
// two routes are compared with the same literals.
TEST_F(AbsoluteTargetPathTest, ATextFieldsKeyAndAScriptWriteSpellAVariableAlike) {
  Sprite* root = Load(7);
  TimelineThread* a = Child(root, "a");
  auto key = [&](TimelineThread* from, const char* path) {
    char* text = GetAbsoluteVariablePath(*player_, from, path);
    std::string out = text != nullptr ? text : "<null>";
    MemFree(text);
    return out;
  };
  auto written = [&](TimelineThread* clip, const char* name) {
    // This route starts from the clip's script object rather than its timeline, which is why Load
    // makes sure the root has one.
    ScriptValue path = player_->ValueVariablePath(clip->scriptObject, player_->InternCString(name));
    if (!path.IsName()) return std::string("<none>");
    char* text = path.String()->ToNarrowCopy();
    std::string out = text != nullptr ? text : "<null>";
    MemFree(text);
    return out;
  };
  EXPECT_EQ(key(root, "score"), "_level0:score");
  EXPECT_EQ(key(a, "/:score"), "_level0:score");
  EXPECT_EQ(written(root, "score"), "_level0:score");
  EXPECT_EQ(key(root, "/a:x"), "_level0/a:x");
  EXPECT_EQ(key(a, "x"), "_level0/a:x");
  EXPECT_EQ(written(a, "x"), "_level0/a:x");
  // Unlike MakeAbsoluteTargetPath, this lookup needs the clip to exist and gives null when it does
  // not.
  EXPECT_EQ(key(root, "/nope:x"), "<null>") << "no such clip";
}

}  // namespace
}  // namespace vxm::test
