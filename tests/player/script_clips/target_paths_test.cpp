// Target paths on a real player: clips named by slash and dot paths with
// levels, _root, _parent and _global under the case rules of each version;
// variables read, written and deleted by path; frame targets, set targets,
// frames run as subroutines and print URLs; malformed paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/script/conversions.h"
#include "player/interpreter/action_interpreter.h"
#include "player/script_clips/clip_mouse.h"
#include "player/script_clips/clip_object.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/interpreter_state.h"
#include "player/actions/scoped_assignment.h"
#include "player/script_clips/target_paths.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Records what a print request hands to the player.
class PrintingPlayer : public Player {
 public:
  explicit PrintingPlayer(PlayerGlobals* g) : Player(g) {}
  void PrintFrames(Sprite* clip, int flag) override {
    printed = clip;
    printFlag = flag;
    printTarget = printTargetText != nullptr ? printTargetText : "<none>";
  }
  // Gives one answer for all movies and ignores who asks. Access is open by default, so a test
  // about domains has to switch it off.
  bool CanAccessMovie(const ScriptObject*, int) override { return allowOthers; }
  // The point is written even when the result is false, so a caller has to go by the result.
  bool GetPointerPosition(SPoint* devicePixels) const override {
    *devicePixels = pointer;
    return hasPointer;
  }
  SPoint pointer;
  bool hasPointer = false;
  Sprite* printed = nullptr;
  int printFlag = -1;
  std::string printTarget;
  bool allowOthers = true;
};

// Builds movies for a chosen version, runs assembled action blocks on them and reads the outcome
// from the clips' own objects. Some tests call TearDown and SetUp themselves to get a new player
// within a loop; every clip pointer taken before that is dead afterwards, while files_ and blocks_
// carry over and only grow.
class TargetPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new PrintingPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    ASSERT_NE(GetInterpreterState(*player_), nullptr);
  }
  void TearDown() override { delete player_; }

  // Level 0 (or another level): sprite 3 "a" holding sprite 2 "b", both of
  // one frame; the root has 14 frames, "Middle" labels frame index 4, and
  // frame index 2 carries frameCode (when given) as its FrameActions.
  Sprite* Load(int version, int level = 0, const Bytes& frameCode = {}, const void* domain = nullptr) {
    tools::MovieBuilder b(version);
    tools::TagStream inner;
    inner.Tag(tools::EncodeNamedPlacement(2, 1, "b")).FrameEnd();
    b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).Tag(tools::EncodeSprite(3, inner));
    b.tags().Tag(tools::EncodeNamedPlacement(3, 1, "a")).FrameEnd().FrameEnd();
    // Two frames are closed by now, so the code lands in frame index 2. The next two FrameEnd
    // calls close indexes 2 and 3, which puts the label on 4, and the loop closes 4 to 13 for a
    // total of 14.
    if (!frameCode.empty()) b.tags().Tag(tools::EncodeFrameActions(frameCode));
    b.tags().FrameEnd().FrameEnd().Tag(tools::EncodeFrameLabel("Middle"));
    for (int i = 4; i < 14; ++i) b.tags().FrameEnd();
    files_.push_back(b.Build());
    const Bytes& file = files_.back();
    Sprite* s = level == 0 ? player_->levelZero() : new (player_->collector()) Sprite(player_);
    if (level != 0) player_->SetLevel(level, s);
    // The address itself marks the domain. Movies loaded without one all have null and so share a
    // domain.
    s->security.domain = domain;
    EXPECT_TRUE(s->PushMovieBytes(file.data(), file.size()));
    EXPECT_EQ(s->GotoFrame(0, false), 0);
    // Tests use root->scriptObject directly as the start of a path, so it is attached here if
    // loading did not do it.
    if (s->scriptObject == nullptr) {
      EXPECT_TRUE(s->AttachScriptObject());
    }
    // These three settings have to agree, and they belong to the player and not to the movie:
    // after two calls the version of the last one holds.
    player_->setTargetVersion(version);
    player_->runningVersion = version;
    player_->oldMovieMode = version < 5;
    return s;
  }
  // Looks at direct children only and compares the exact spelling, whatever the case rules of the
  // version. Records without a name are passed over.
  TimelineThread* Child(TimelineThread* parent, const char* name) {
    for (DisplayObject* o = parent->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->name.IsName() && Text(o->name) == name) return o->timeline;
    }
    return nullptr;
  }
  // Runs blocks as frame actions of a clip of level 0's movie.
  void Run(const std::vector<Bytes>& blocks, TimelineThread* target = nullptr) {
    Sprite* root = player_->levelZero();
    if (target == nullptr) target = root;
    for (const Bytes& b : blocks) {
      // The queue receives a pointer to the bytes, so the block is copied into the fixture and the
      // queue is given the copy.
      blocks_.push_back(b);
      const Bytes& kept = blocks_.back();
      // The context is that of level 0 whatever the target is, so a block aimed at another level's
      // clip still runs as level 0's code.
      ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, kept.data(), 0, target, -1,
                                                                  &root->security, static_cast<int32_t>(kept.size())));
    }
    // All blocks are queued first and then run in order by this one call, so a later block sees
    // what an earlier one wrote.
    ActionInterpreter::DoActions(*player_, false);
  }
  std::string Text(ScriptValue v) {
    char* text = ValueToCString(*player_, v);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }
  // A variable of a clip's own object, "<none>" when it has none.
  std::string Own(TimelineThread* clip, const char* name) {
    // The name is taken whole and not as a path: asking for "/nope:w" looks for a slot spelled
    // exactly so, which shows whether a failed path write left such a variable behind.
    PropEntry* e = clip->scriptObject->FindSlotForVersion(*player_, player_->InternNarrow(name, 8));
    return e != nullptr ? Text(e->value) : "<none>";
  }
  static Bytes Assign(const char* name, const char* value) {
    ActionAssembler a;
    // The name goes below the value, the order in which the write takes them. The name may be a
    // path.
    a.Push({PushItem::String(name), PushItem::String(value)}).Op(kOpWriteVariable).End();
    return a.Finish();
  }
  // name = value of the variable (path) source.
  static Bytes Copy(const char* name, const char* source) {
    ActionAssembler a;
    // The read replaces the source name on top of the stack with its value and leaves the target
    // name beneath, so the write finds a name and a value as in Assign.
    a.Push({PushItem::String(name), PushItem::String(source)}).Op(kOpReadVariable).Op(kOpWriteVariable).End();
    return a.Finish();
  }

  PlayerGlobals globals_;
  PrintingPlayer* player_ = nullptr;
  std::vector<Bytes> files_;
  std::vector<Bytes> blocks_;
};

// Clips are spelled as words because their pointers change with each version's new player; the
// test turns both from and names into pointers when it runs a row.
struct PathCase {
  int version;
  const char* from;  // "root", "a" or "b"
  const char* path;
  const char* names;  // "root", "a", "b", "level1" or "null"
};

TEST_F(TargetPathTest, ClipsByPathUnderEachVersionsRules) {
  // Version 6 ignores case, so "_ROOT.A.B" finds b, and version 7 does not. A climb is one step
  // for each "..": from b the first gives a and the second the root. Climbing above a root finds
  // nothing.
  const PathCase cases[] = {
      {6, "root", "/a/b", "b"},          {6, "root", "_root.a.b", "b"},     {6, "b", "_level0.a", "a"},
      {6, "b", "../..", "root"},         {6, "b", "_parent._parent", "root"}, {6, "b", "/", "root"},
      {6, "root", "a", "a"},             {6, "root", "A", "a"},             {6, "root", "_ROOT.A.B", "b"},
      {7, "root", "A", "null"},          {7, "root", "_ROOT.a", "null"},    {7, "root", "_root.a.b", "b"},
      {6, "root", "_level0/a/b", "b"},   {6, "root", "_level1", "level1"},  {6, "root", "_level1.nope", "null"},
      {6, "root", "_level9", "null"},    {6, "root", "/missing", "null"},   {6, "root", "/a/b/c", "null"},
      {6, "a", "_parent", "root"},       {6, "root", "_parent", "null"},    {6, "root", "..", "null"},
      {6, "root", "/a:b", "b"},          {6, "b", "../../a/b", "b"},        {6, "root", "_level0:a", "a"},
      // ".." turns dots off: the rest is one part.
      {6, "b", ".._root", "null"},      {6, "a", "..:a", "a"},
      // Old-movie mode: no dot form ("_root.a" is one name), no "_parent"
      // name and ':' is no separator.
      {4, "root", "/a/b", "b"},          {4, "root", "_root.a", "null"},    {4, "b", "../..", "root"},
      {4, "a", "_parent", "null"},       {4, "root", "a/b", "b"},           {4, "root", "/a:b", "null"},
  };
  for (int version : {4, 6, 7}) {
    SCOPED_TRACE(version);
    // SetUp has already made a player for this test, so it is deleted before SetUp puts another in
    // its place.
    TearDown();
    SetUp();
    Sprite* root = Load(version);
    Sprite* level1 = Load(version, 1);
    TimelineThread* a = Child(root, "a");
    ASSERT_NE(a, nullptr);
    TimelineThread* b = Child(a, "b");
    ASSERT_NE(b, nullptr);
    player_->setTargetVersion(version);
    player_->runningVersion = version;
    player_->oldMovieMode = version < 5;
    // A word it does not know gives nullptr, which is how "null" in the table comes to mean that
    // no clip is found.
    auto clip = [&](const std::string& n) -> TimelineThread* {
      if (n == "root") return root;
      if (n == "a") return a;
      if (n == "b") return b;
      if (n == "level1") return level1;
      return nullptr;
    };
    for (const PathCase& c : cases) {
      if (c.version != version) continue;
      EXPECT_EQ(FindClipByPath(*player_, clip(c.from), c.path), clip(c.names)) << c.from << " " << c.path;
    }
  }
}

TEST_F(TargetPathTest, GlobalAndMembersInDotPaths) {
  Sprite* root = Load(6);
  player_->currentContext = &root->security;
  ScriptObject* global = player_->GetGlobalObject(true);
  ASSERT_NE(global, nullptr);
  // With flags 0 a path may end at any object; the same call with kPathClipsOnly below refuses one
  // that is not a clip.
  EXPECT_EQ(ResolveTargetPath(*player_, root->scriptObject, "_global", 0), global);
  // A member holding an object continues the walk in object mode.
  ScriptObject* inner = NewScriptObject(*player_, 4);
  ASSERT_NE(inner, nullptr);
  ScriptValue v;
  v.SetObject(*player_, inner);
  global->PutProperty(*player_, player_->InternCString("box"), v, 0);
  EXPECT_EQ(ResolveTargetPath(*player_, root->scriptObject, "_global.box", 0), inner);
  EXPECT_EQ(ResolveTargetPath(*player_, root->scriptObject, "_global.box", kPathClipsOnly), nullptr);
  // A variable of a clip that holds another clip leads back into clip mode.
  TimelineThread* a = Child(root, "a");
  TimelineThread* b = Child(a, "b");
  ScriptValue ref;
  ref.SetObject(*player_, b->scriptObject);
  root->scriptObject->PutProperty(*player_, player_->InternCString("alias"), ref, 0);
  EXPECT_EQ(FindClipByPath(*player_, root, "alias"), b);
  // The parent is taken from b, the clip the variable holds, and not from the root where the
  // variable lives; that is why the answer is a.
  EXPECT_EQ(FindClipByPath(*player_, root, "alias._parent"), a);
  // Below version 6 "_global" is an ordinary name.
  player_->runningVersion = 5;
  EXPECT_EQ(ResolveTargetPath(*player_, root->scriptObject, "_global", kPathClipsOnly), nullptr);
}

TEST_F(TargetPathTest, MalformedAndOverlongPathsNeverCrash) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  std::string longName(300, 'x');
  // 128 characters, one more than a part can hold.
  std::string longB = std::string(127, 'q') + "b";  // cut after 127: "qqq..." then "b"
  const char* paths[] = {"", ":", "::", "/", "//", "...", "..:..", "/:x", ":/", "_level", "_level-1",
                         "_level99999999999999", "_level2130706430", "a..", ".", "/a/", "a:", "_global.",
                         "_root....a", "/a//b", "\x01\xff", longName.c_str()};
  // Each path goes through five entry points and no result is compared: the loop is there to show
  // that they return. The delete follows the write, so it also meets a variable that the write may
  // just have made.
  for (const char* p : paths) {
    TimelineThread* found = FindClipByPath(*player_, a, p);
    ScriptValue out;
    ScriptValue self;
    GetPathVariable(*player_, a, player_->InternCString(p), &out, &self, 0);
    SetScopedVariable(*player_, a, player_->InternCString(p), ScriptValue::InlineInt(1));
    DeleteVariable(*player_, a, player_->InternCString(p));
    int32_t frame = 0;
    ResolveFrameTarget(*player_, p, a, &frame);
    (void)found;
  }
  EXPECT_EQ(FindClipByPath(*player_, a, ""), nullptr);
  // An empty part after the last slash is ignored, so "/a/" names the same clip as "/a".
  EXPECT_EQ(FindClipByPath(*player_, a, "/a/"), a);
  EXPECT_EQ(FindClipByPath(*player_, a, "_level2130706430"), nullptr) << "reserved level";
  EXPECT_EQ(FindClipByPath(*player_, root, longName.c_str()), nullptr);
  // An overlong part is cut after 127 characters and the rest is the next
  // part: with a variable of that name holding clip a, the path names a's b.
  EXPECT_EQ(FindClipByPath(*player_, root, longB.c_str()), nullptr);
  ScriptValue named;
  named.SetObject(*player_, a->scriptObject);
  root->scriptObject->PutProperty(*player_, player_->InternCString(std::string(127, 'q').c_str()), named, 0);
  EXPECT_EQ(FindClipByPath(*player_, root, longB.c_str()), Child(a, "b"));
}

TEST_F(TargetPathTest, VariablePathsReadWriteAndDeleteBySlashAndDotForms) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  TimelineThread* b = Child(a, "b");
  // Each variable is read in the other form from the one it was written in: x goes in by slash and
  // comes out by dot, y the reverse. The copies work because their blocks run after the
  // assignments.
  Run({Assign("/a/b:x", "slash"), Assign("_level0.a.b.y", "dot"), Assign("_root.a.z", "za"),
       Copy("r1", "_root.a.b.x"), Copy("r2", "/a/b:y"), Copy("r3", "/a/b"), Copy("r4", "/nope:x"),
       Assign("/nope:w", "lost")},
      root);
  EXPECT_EQ(Own(b, "x"), "slash");
  EXPECT_EQ(Own(b, "y"), "dot");
  EXPECT_EQ(Own(a, "z"), "za");
  EXPECT_EQ(Own(root, "r1"), "slash");
  EXPECT_EQ(Own(root, "r2"), "dot");
  EXPECT_EQ(Own(root, "r3"), "_level0.a.b") << "a slash path alone names the clip";
  EXPECT_EQ(Own(root, "r4"), "") << "undefined, as text of version 6";
  EXPECT_EQ(Own(root, "w"), "<none>");
  EXPECT_EQ(Own(root, "/nope:w"), "<none>");
  // Relative paths resolve from the target; _x-style names set properties.
  Run({Assign("../:z2", "up"), Assign("_parent._x", "12")}, b);
  EXPECT_EQ(Own(a, "z2"), "up");
  ActionAssembler del;
  // The result name is pushed first, so the boolean that the delete leaves ends up above it as the
  // value to write. The first delete finds x and gives true, the second finds nothing and gives
  // false.
  del.Push({PushItem::String("d1"), PushItem::String("/a/b:x")}).Op(kOpDeleteVariable).Op(kOpWriteVariable);
  del.Push({PushItem::String("d2"), PushItem::String("/a/b:x")}).Op(kOpDeleteVariable).Op(kOpWriteVariable).End();
  Run({del.Finish()}, root);
  EXPECT_EQ(Own(b, "x"), "<none>");
  EXPECT_EQ(Own(root, "d1"), "true");
  EXPECT_EQ(Own(root, "d2"), "false");
  ScriptValue x;
  ASSERT_EQ(GetMemberByCName(*player_, a->scriptObject, "_x", &x, 0, nullptr), 1);
  EXPECT_EQ(Text(x), "12");
}

TEST_F(TargetPathTest, OldMoviesReadOnlyTheSlashFormAndSplitAtScroll) {
  Sprite* root = Load(4);
  TimelineThread* a = Child(root, "a");
  TimelineThread* b = Child(a, "b");
  Run({Assign("/a/b:x", "slash"), Assign("_root.a.b.y", "dot"), Copy("r", "/a/b:x")}, root);
  EXPECT_EQ(Own(b, "x"), "slash");
  EXPECT_EQ(Own(b, "y"), "<none>");
  // The whole text became the name of one variable on the root, dots included, and b was not
  // touched.
  EXPECT_EQ(Own(root, "_root.a.b.y"), "dot") << "no dot syntax: one plain name";
  EXPECT_EQ(Own(root, "r"), "slash");
  // ".scroll" splits at its dot: the variable "scroll" of /a.
  Run({Assign("/a.scroll", "3"), Assign("/a.other", "4")}, root);
  EXPECT_EQ(Own(a, "scroll"), "3");
  // The split at a dot is special to ".scroll"; with another ending the text stays one name on the
  // root.
  EXPECT_EQ(Own(root, "/a.other"), "4");
}

TEST_F(TargetPathTest, AbsoluteVariablePaths) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  // The result is in slash form with a colon even when the input used a dot, as "b.y" from a
  // shows. The variable need not exist, but its clip must: "/nope:x" gives null.
  struct Case {
    TimelineThread* from;
    const char* path;
    const char* absolute;
  } cases[] = {{root, "/a/b:x", "_level0/a/b:x"}, {a, "b.y", "_level0/a/b:y"}, {a, "v", "_level0/a:v"},
               {root, "v", "_level0:v"},        {root, "/nope:x", nullptr}};
  for (const Case& c : cases) {
    char* text = GetAbsoluteVariablePath(*player_, c.from, c.path);
    if (c.absolute == nullptr) {
      EXPECT_EQ(text, nullptr) << c.path;
    } else {
      EXPECT_STREQ(text, c.absolute) << c.path;
    }
    // The returned text belongs to the caller.
    MemFree(text);
  }
}

TEST_F(TargetPathTest, VariablesOfAnotherDomainsClipsAreOutOfReach) {
  // Static, so the address that marks the domain stays valid for as long as the level holds it.
  static const int otherDomain = 0;
  Sprite* root = Load(6);
  Sprite* level1 = Load(6, 1, {}, &otherDomain);
  TimelineThread* other = Child(level1, "a");
  ASSERT_NE(other, nullptr);
  // Written straight to the object and before access is closed, so the value is there for the
  // reads that follow.
  other->scriptObject->PutProperty(*player_, player_->InternCString("secret"), ScriptValue::InlineInt(7), 0);
  player_->allowOthers = false;
  Run({Copy("r1", "_level1.a.secret"), Copy("r2", "_level1/a:secret"), Assign("_level1.a.w", "x")}, root);
  EXPECT_EQ(Own(root, "r1"), "");
  EXPECT_EQ(Own(root, "r2"), "");
  EXPECT_EQ(Own(other, "w"), "<none>");
  // The same path is read again with access open. Getting 7 shows that the earlier empty results
  // came from the refusal and not from a wrong path.
  player_->allowOthers = true;
  Run({Copy("r3", "_level1/a:secret")}, root);
  EXPECT_EQ(Own(root, "r3"), "7");
}

TEST_F(TargetPathTest, FrameTargets) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  // Frame numbers in text count from 1 and results from 0, so "3" gives 2 and "/:12" gives 11. The
  // label is found in either case under version 6, and "0" names no frame.
  struct Case {
    const char* text;
    TimelineThread* clip;
    int32_t frame;
  } cases[] = {{"3", root, 2},         {"Middle", root, 4},      {"middle", root, 4},  {"/:12", root, 11},
               {"_root:Middle", root, 4}, {"/a:1", a, 0},       {"a:1", a, 0},        {"0", nullptr, 0},
               {"nolabel", nullptr, 0}, {"/nope:1", nullptr, 0}, {"_level0.a:1", a, 0}};
  for (const Case& c : cases) {
    // A value no row expects, so a frame that was left unset cannot pass for a right answer. It is
    // compared only when a clip was found.
    int32_t frame = -99;
    EXPECT_EQ(ResolveFrameTarget(*player_, c.text, root, &frame), c.clip) << c.text;
    if (c.clip != nullptr) {
      EXPECT_EQ(frame, c.frame) << c.text;
    }
  }
}

TEST_F(TargetPathTest, GotoAndFrameLoadedFromTheStack) {
  Sprite* root = Load(6);
  // The rows share one root, so order matters: "nolabel" must leave it on 4, where "Middle" took
  // it. A bias of -1 adds nothing, and a bias of 10 turns "3" into 2 + 10 = 12.
  struct Case {
    const char* frame;
    bool play;
    int bias;
    int32_t current;
    bool playing;
  } cases[] = {{"3", false, -1, 2, false}, {"3", true, 10, 12, true}, {"Middle", false, -1, 4, false},
               {"nolabel", false, -1, 4, false}};
  for (const Case& c : cases) {
    ActionAssembler a;
    a.Push(PushItem::String(c.frame)).GotoFrameFromStack(c.play, c.bias).End();
    Run({a.Finish()}, root);
    EXPECT_EQ(root->currentFrame, c.current) << c.frame;
    EXPECT_EQ((root->flags & kTlPlaying) != 0, c.playing) << c.frame;
    // Needed after the row that starts playing, since the rows after it expect a stopped clip.
    root->StopPlaying();
  }
  // A complete movie counts as loaded up to the frame limit: only a frame
  // past it skips the next record.
  ActionAssembler skip;
  // One record is skipped, and that is the push of both strings. The write after it still runs but
  // finds neither name nor value, so s1 is not made.
  skip.Push(PushItem::String("16001")).IfFrameLoadedFromStack(1);
  skip.Push({PushItem::String("s1"), PushItem::String("ran")}).Op(kOpWriteVariable);
  skip.Push(PushItem::String("5")).IfFrameLoadedFromStack(1);
  skip.Push({PushItem::String("s2"), PushItem::String("ran")}).Op(kOpWriteVariable).End();
  Run({skip.Finish()}, root);
  EXPECT_EQ(Own(root, "s1"), "<none>");
  EXPECT_EQ(Own(root, "s2"), "ran");
}

TEST_F(TargetPathTest, SetTargetAndTargetFromStack) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  TimelineThread* b = Child(a, "b");
  ActionAssembler code;
  code.SetTarget("a");
  code.Push({PushItem::String("t1"), PushItem::String("on a")}).Op(kOpWriteVariable);
  // Resolved from the record's own target, not from the set one.
  code.SetTarget("a/b");
  code.Push({PushItem::String("t2"), PushItem::String("on b")}).Op(kOpWriteVariable);
  // An empty target goes back to the clip the block was queued for, here the root.
  code.SetTarget("");
  code.Push({PushItem::String("t3"), PushItem::String("on root")}).Op(kOpWriteVariable);
  code.Push(PushItem::String("_root.a")).Op(kOpTargetFromStack);
  code.Push({PushItem::String("t4"), PushItem::String("on a")}).Op(kOpWriteVariable);
  // Leaves the code without a target clip, so the goto that follows has nothing to act on until
  // SetTarget("") restores the root; "2" then gives frame index 1.
  code.Push(PushItem::String("/nope")).Op(kOpTargetFromStack);
  code.Push(PushItem::String("3")).GotoFrameFromStack(false);
  code.SetTarget("");
  code.Push(PushItem::String("2")).GotoFrameFromStack(false);
  code.End();
  Run({code.Finish()}, root);
  EXPECT_EQ(Own(a, "t1"), "on a");
  EXPECT_EQ(Own(b, "t2"), "on b");
  EXPECT_EQ(Own(root, "t3"), "on root");
  EXPECT_EQ(Own(a, "t4"), "on a");
  EXPECT_EQ(root->currentFrame, 1) << "no target: goto did nothing until the target was cleared";
}

// Inside a function a set target stands in for the function's own timeline
// in its scope, whether or not the call made an activation object.
TEST_F(TargetPathTest, AFunctionUnderASetTargetUsesTheTargetsVariables) {
  struct Case {
    const char* label;
    uint8_t parameterRegister;  // 0: a named parameter (the call needs an activation)
  } cases[] = {{"registers only", 1}, {"named parameter", 0}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Sprite* root = Load(7);
    TimelineThread* a = Child(root, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->scriptObject != nullptr || a->AttachScriptObject());
    // function f(n) { setTarget("a"); v = n; w = seen; setTarget("") }  f("3")
    ActionAssembler code;
    // this, arguments and super are suppressed, so the parameter is all the call has to supply and
    // its register alone decides whether an activation is needed.
    code.BeginFunctionEx("f", 2, kSuppressThis | kSuppressArguments | kSuppressSuper,
                         {tools::FunctionParam{"n", c.parameterRegister}});
    code.SetTarget("a");
    code.Push(PushItem::String("v"));
    if (c.parameterRegister != 0) {
      code.Push(PushItem::Register(1));
    } else {
      // The target is already a here, yet n must still come from the activation: the set target
      // replaces the timeline in the scope and leaves what lies in front of it.
      code.Push(PushItem::String("n")).Op(kOpReadVariable);
    }
    code.Op(kOpWriteVariable);
    code.Push({PushItem::String("w"), PushItem::String("seen")}).Op(kOpReadVariable).Op(kOpWriteVariable);
    code.SetTarget("").EndFunction();
    // A call takes the function name from the top, then the argument count, then the arguments.
    // The drop removes the unused result.
    code.Push({PushItem::String("3"), PushItem::Integer(1), PushItem::String("f")}).Op(kOpCallNamed).Op(kOpDrop);
    code.End();
    // seen exists on a alone, so reading it inside the function proves that the lookup went
    // through the set target.
    ASSERT_TRUE(a->scriptObject->PutByName(*player_, "seen", player_->InternNarrow("on a", 8), 0));
    Run({code.Finish()}, root);
    EXPECT_EQ(Own(a, "v"), "3") << c.label;
    EXPECT_EQ(Own(a, "w"), "on a") << c.label;
    // The function was defined on the root, and its write must not have reached that timeline.
    EXPECT_EQ(Own(root, "v"), "<none>") << c.label;
  }
}

TEST_F(TargetPathTest, RunFrameRunsAFramesActionsThenResumes) {
  ActionAssembler frameCode;
  // The name is pushed twice: the upper one is replaced by the current value, the lower one stays
  // for the final write. Each run appends one letter, so seq records the order of events.
  frameCode.Push({PushItem::String("seq"), PushItem::String("seq")}).Op(kOpReadVariable);
  frameCode.Push(PushItem::String("f")).Op(kOpTextConcat).Op(kOpWriteVariable).End();
  Sprite* root = Load(6, 0, frameCode.Finish());
  ActionAssembler caller;
  // seq starts empty. Frame 3 is index 2, whose code makes it "f", and the caller adds "c". The
  // unknown label and frame 2, which has no actions, add nothing, and the last write gives "fce".
  caller.Push({PushItem::String("seq"), PushItem::String("")}).Op(kOpWriteVariable);
  caller.Push(PushItem::String("_root:3")).Op(kOpRunFrame);
  caller.Push({PushItem::String("seq"), PushItem::String("seq")}).Op(kOpReadVariable);
  caller.Push(PushItem::String("c")).Op(kOpTextConcat).Op(kOpWriteVariable);
  caller.Push(PushItem::String("nolabel")).Op(kOpRunFrame);
  caller.Push(PushItem::String("2")).Op(kOpRunFrame);
  caller.Push({PushItem::String("seq"), PushItem::String("seq")}).Op(kOpReadVariable);
  caller.Push(PushItem::String("e")).Op(kOpTextConcat).Op(kOpWriteVariable).End();
  Run({caller.Finish()}, root);
  EXPECT_EQ(Own(root, "seq"), "fce") << "frame 3's actions ran once, then the caller resumed";
  // The playhead stays where it was: running a frame's actions does not go to that frame.
  EXPECT_EQ(root->currentFrame, 0);
}

TEST_F(TargetPathTest, RunFrameRecursionStopsAtTheLimit) {
  ActionAssembler frameCode;
  // "3" names the frame that holds this very code, so each run starts another and only the
  // recursion limit can end it.
  frameCode.Push(PushItem::String("3")).Op(kOpRunFrame).End();
  Sprite* root = Load(6, 0, frameCode.Finish());
  player_->maxRecursion = 20;
  ActionAssembler caller;
  caller.Push(PushItem::String("3")).Op(kOpRunFrame).End();
  Run({caller.Finish()}, root);
  EXPECT_TRUE(player_->abortFlag);
  // Aborting must also unwind the nested runs; a context left on the list would still be there for
  // the next block.
  EXPECT_EQ(player_->displayList().contextTop, nullptr);
}

TEST_F(TargetPathTest, PrintUrlsChooseTheirClipAndMode) {
  Sprite* root = Load(6);
  auto* a = static_cast<Sprite*>(Child(root, "a"));
  // In these rows the flag adds up from parts: 1 for a print request, 16 more for "#bframe", 8 for
  // "#bmax" and 32 for the bitmap form, so 41 is 1 + 8 + 32. The scheme has to stand at the start
  // of the URL and may be in either case. An empty or unknown target is still handled, but with a
  // null clip.
  struct Case {
    const char* url;
    const char* target;
    bool handled;
    Sprite* clip;
    int flag;
    const char* targetText;
  } cases[] = {{"Print:#bframe", "/a", true, a, 17, "<none>"},
               {"PrintAsBitmap:#bmax", "", true, nullptr, 41, "<none>"},
               {"print:", "_root.a", true, a, 1, "_root.a"},
               {"PRINTASBITMAP:", "/", true, root, 33, "<none>"},
               {"Print:#bmax", "/nope", true, nullptr, 9, "<none>"},
               {"http://host/Print:", "/a", false, nullptr, -1, ""}};
  for (const Case& c : cases) {
    // PrintFrames writes these fields only when it is called, so without the reset the row that is
    // not handled would show the values of the row before.
    player_->printed = nullptr;
    player_->printFlag = -1;
    player_->printTarget.clear();
    EXPECT_EQ(HandlePrintUrl(*player_, c.url, c.target), c.handled) << c.url;
    EXPECT_EQ(player_->printed, c.clip) << c.url;
    EXPECT_EQ(player_->printFlag, c.flag) << c.url;
    EXPECT_EQ(player_->printTarget, c.targetText) << c.url;
    EXPECT_EQ(player_->printTargetText, nullptr);
  }
}


// The requests queued since the last call, as "url|window".
std::vector<std::string> TakeRequests(Player& player) {
  std::vector<std::string> out;
  // Empties the queue and hands the whole list to this function, which has to free each request.
  UrlRequest* all = GetUrlRequestQueue(player)->TakeAll();
  for (UrlRequest* r = all; r != nullptr; r = r->next) out.push_back(std::string(r->url) + "|" + r->window);
  while (all != nullptr) {
    // Read before the request is freed, since the link lives inside it.
    UrlRequest* next = all->next;
    FreeUrlRequest(all);
    all = next;
  }
  return out;
}

TEST_F(TargetPathTest, UrlRequestsNameTheirClipsByPath) {
  Sprite* root = Load(6);
  // The window field carries the clip as an absolute slash path, however it was written: "a"
  // becomes "/a" and "_root.a.b" becomes "/a/b". A load into a clip that does not exist queues
  // nothing.
  struct Case {
    Bytes code;
    std::vector<std::string> queued;
  };
  std::vector<Case> cases;
  cases.push_back({ActionAssembler().OpenUrl("Print:", "a").End().Finish(), {"Print:|/a"}});
  cases.push_back({ActionAssembler()
                       .Push({PushItem::String("PrintAsBitmap:#bmax"), PushItem::String("_root.a.b")})
                       .OpenUrlFromStack(0)
                       .End()
                       .Finish(),
                   {"PrintAsBitmap:#bmax|/a/b"}});
  cases.push_back({ActionAssembler()
                       .Push({PushItem::String("m.vxm"), PushItem::String("_root.a")})
                       .OpenUrlFromStack(0x40)
                       .End()
                       .Finish(),
                   {"m.vxm|/a"}});
  cases.push_back({ActionAssembler()
                       .Push({PushItem::String("m.vxm"), PushItem::String("/nope")})
                       .OpenUrlFromStack(0x40)
                       .End()
                       .Finish(),
                   {}});
  for (const Case& c : cases) {
    Run({c.code}, root);
    EXPECT_EQ(TakeRequests(*player_), c.queued);
  }
}

TEST_F(TargetPathTest, TextWrittenIntoAVariableByPath) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  TimelineThread* b = Child(a, "b");
  // The result is the object that received the variable: b's for "b:t", the starting clip's for a
  // bare name, and null when the path leads nowhere.
  EXPECT_EQ(SetVariableFromText(*player_, a, "b:t", "hello"), b->scriptObject);
  EXPECT_EQ(SetVariableFromText(*player_, a, "v", "plain"), a->scriptObject);
  EXPECT_EQ(SetVariableFromText(*player_, a, "/nope:v", "lost"), nullptr);
  EXPECT_EQ(Own(b, "t"), "hello");
  EXPECT_EQ(Own(a, "v"), "plain");
  ScriptValue t = ScriptValue::Undefined();
  ASSERT_EQ(GetMemberByCName(*player_, b->scriptObject, "t", &t, 0, nullptr), 1);
  EXPECT_TRUE(t.IsStringOrName());
}

TEST_F(TargetPathTest, TargetPathsAreKeptUntilTheClipIsRenamed) {
  for (int version : {6, 8}) {
    SCOPED_TRACE(version);
    TearDown();
    SetUp();
    Sprite* root = Load(version);
    TimelineThread* a = Child(root, "a");
    TimelineThread* b = Child(a, "b");
    // Reads the property anew on each call, so the comparisons below see whatever path is kept at
    // that moment.
    auto target = [&](TimelineThread* clip) {
      ScriptValue v;
      EXPECT_TRUE(GetClipProperty(*player_, clip, kClipTarget, &v));
      return Text(v);
    };
    // More than a check of the first path: this read lets the path be kept, so the renames below
    // have something out of date to drop.
    EXPECT_EQ(target(b), "/a/b");
    SetClipPropertyFromValue(*player_, b, kClipName, player_->InternCString("z"));
    EXPECT_EQ(target(b), "/a/z");
    SetClipPropertyFromValue(*player_, a, kClipName, player_->InternCString("c"));
    // A rename drops the kept paths of every clip below the renamed one.
    EXPECT_EQ(target(b), "/c/z");
    EXPECT_EQ(target(a), "/c");
    // Lookup has to follow the new names as well, not just the text of the path.
    EXPECT_EQ(FindClipByPath(*player_, root, "c.z"), b);
  }
}

TEST_F(TargetPathTest, ShortUnderscoreNamesOnClips) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  ScriptValue v;
  // Each starts like a property or level name but is too short, lacks its number or has a letter
  // after it. They must come back as not found, and not as a level or property that resembles
  // them.
  for (const char* name : {"_", "_a", "_ab", "_level", "_level1x"}) {
    EXPECT_EQ(GetMemberByCName(*player_, a->scriptObject, name, &v, 0, nullptr), 0) << name;
  }
  ASSERT_EQ(GetMemberByCName(*player_, a->scriptObject, "_level0", &v, 0, nullptr), 1);
  EXPECT_EQ(ClipOf(v.Object() != nullptr ? player_->ClipRefObject(v) : nullptr), root);
}


TEST_F(TargetPathTest, SplitPathsAndVariableText) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  TimelineThread* b = Child(a, "b");
  b->scriptObject->PutStringByName(*player_, "v", "in b");
  // The last separator divides the clip's path from the variable. Without one, or with just a
  // colon in front, the starting clip is meant. For "/nope:v" the clip is null but rest is still
  // set, so a caller has to check the clip.
  struct Case {
    const char* path;
    TimelineThread* clip;
    const char* rest;
  } cases[] = {{"/a/b:v", b, "v"}, {"b.v", b, "v"}, {"v", a, "v"}, {":v", a, "v"}, {"/nope:v", nullptr, "v"}};
  for (const Case& c : cases) {
    const char* rest = nullptr;
    EXPECT_EQ(SplitTargetPath(*player_, c.path, a, &rest), c.clip) << c.path;
    ASSERT_NE(rest, nullptr) << c.path;
    EXPECT_STREQ(rest, c.rest) << c.path;
  }
  char* text = GetVariableAsCStringByCName(*player_, root, "_root.a.b.v");
  EXPECT_STREQ(text, "in b");
  MemFree(text);
  // A variable that does not exist gives null and not a text such as "undefined".
  EXPECT_EQ(GetVariableAsCStringByCName(*player_, root, "/a/b:missing"), nullptr);
  // The object a path variable was found on comes back as its this.
  ScriptValue value;
  ScriptValue self;
  ASSERT_EQ(GetPathVariable(*player_, root, player_->InternCString("/a/b:v"), &value, &self, 0), 1);
  EXPECT_EQ(player_->ClipRefObject(self), b->scriptObject);
  // self still holds b from the call before. This path names the clip itself, so there is no
  // object it was found on, and the call must put undefined in its place.
  ASSERT_EQ(GetPathVariable(*player_, root, player_->InternCString("/a/b"), &value, &self, 0), 1);
  EXPECT_TRUE(self.IsUndefined());
  EXPECT_EQ(player_->ClipRefObject(value), b->scriptObject);
}
TEST_F(TargetPathTest, PointerInAClipsCoordinates) {
  Sprite* root = Load(6);
  TimelineThread* a = Child(root, "a");
  // 550 x 400 pixels shown one to one.
  player_->displayList().SetStageView(SRect{0, 550 * 20, 0, 400 * 20}, SRect{0, 550, 0, 400}, 0, 0);
  // Moves a to 10, 4 pixels, which is 200, 80 twips. The point 15, 5 is 300, 100 twips on the
  // stage, and the difference, 100, 20, is the point inside a.
  SetClipNumericProperty(*player_, a, kClipX, 10);
  SetClipNumericProperty(*player_, a, kClipY, 4);
  SPoint local;
  PointToClipTwips(*player_, a->displayObject, SPoint{15, 5}, &local);
  EXPECT_EQ(local.x, 100);
  EXPECT_EQ(local.y, 20);
  ScriptValue none;
  // Passes both when the property is reported as unknown and when it is known but undefined.
  EXPECT_FALSE(GetClipProperty(*player_, a, kClipXMouse, &none) && !none.IsUndefined()) << "no pointer yet";
  player_->pointer = SPoint{15, 5};
  player_->hasPointer = true;
  ScriptValue x;
  ScriptValue y;
  ASSERT_TRUE(GetClipProperty(*player_, a, kClipXMouse, &x));
  ASSERT_TRUE(GetClipProperty(*player_, a, kClipYMouse, &y));
  // The same point read as properties comes back in pixels: 100 / 20 = 5 and 20 / 20 = 1.
  EXPECT_EQ(Text(x), "5");
  EXPECT_EQ(Text(y), "1");
}

TEST_F(TargetPathTest, RunFrameStopsAtATagThatRunsPastTheData) {
  // Frame index 1 holds a FrameActions tag whose header claims 4000 bytes
  // where the movie ends after a few.
  tools::MovieBuilder b(6);
  Bytes header = tools::TagHeader(12, 4000, tools::HeaderForm::kLong);
  // The first FrameEnd closes index 0, so the raw tag belongs to index 1, which the caller names
  // as "2".
  b.tags().FrameEnd().Raw(header).Raw({0x96, 0x02, 0x00});
  files_.push_back(b.Build());
  Sprite* root = player_->levelZero();
  ASSERT_TRUE(root->PushMovieBytes(files_.back().data(), files_.back().size()));
  root->GotoFrame(0, false);
  ActionAssembler caller;
  caller.Push(PushItem::String("2")).Op(kOpRunFrame);
  caller.Push({PushItem::String("after"), PushItem::String("yes")}).Op(kOpWriteVariable).End();
  Run({caller.Finish()}, root);
  EXPECT_EQ(Own(root, "after"), "yes") << "the caller went on; nothing was read past the movie's bytes";
}
}  // namespace
}  // namespace vxm::test
