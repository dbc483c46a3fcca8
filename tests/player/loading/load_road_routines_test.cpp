// Player routines beside the load road: whether a clip's movie has come
// whole, running one frame's actions of a clip, and the states of the
// host's menu commands.
#include <gtest/gtest.h>

#include <string>

#include "player/interpreter/action_interpreter.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "player/timeline/action_queue.h"
#include "player/input/context_menu.h"
#include "player/display/display_list.h"
#include "player/input/menu_command_states.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/player/loading/loopback_loads.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::Bytes;
using tools::PushItem;

// Movies built here write to a script variable, "log", and the tests read that string back from
// level 0 to learn which actions ran and in what order. Open loads a movie from a temporary file,
// and frame 0 has run by the time it returns, so no pumping is needed.
class LoadRoadRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 550, 0, 400};
  }
  void TearDown() override { delete player_; }
  // Frame n sets "log" to log + n (frames 0 to count - 1).
  static Bytes Movie(int frames, bool printLabel = false) {
    tools::MovieBuilder b(8);
    for (int i = 0; i < frames; ++i) {
      // The name is pushed twice: OpReadVariable uses up one copy, and the other stays below the
      // value for OpWriteVariable. In frame 0 log is still undefined, so adding "0" gives
      // "undefined0". OpStop then holds the playhead, so later frames add nothing unless a test
      // runs them.
      tools::ActionAssembler a;
      a.Push({PushItem::String("log"), PushItem::String("log")})
          .Op("OpReadVariable")
          .Push({PushItem::String(std::to_string(i))})
          .Op("OpAdd")
          .Op("OpWriteVariable")
          .Op("OpStop")
          .End();
      if (printLabel && i == 0) b.tags().Tag(tools::EncodeFrameLabel("!#p"));
      b.tags().Tag(tools::EncodeFrameActions(a.Finish())).FrameEnd();
    }
    return b.Build();
  }
  std::string Log() {
    ScriptValue v = ScriptValue::Undefined();
    // A missing variable gets its own marker, so that it can be told apart from an empty string.
    if (GetMemberByCName(*player_, player_->levelZero()->scriptObject, "log", &v, 0, nullptr) == 0) return "<none>";
    // The copy belongs to the caller and has to be released with MemFree after it has been put in
    // the std::string.
    char* text = v.LookThrough().GetUtf8Copy(*player_);
    std::string out = text != nullptr ? text : "";
    MemFree(text);
    return out;
  }
  void Open(const Bytes& movie) {
    file_ = std::make_unique<TempFile>("m.vxm", movie);
    ASSERT_TRUE(player_->OpenRootMovie(file_->url().c_str(), false));
  }

  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  std::unique_ptr<TempFile> file_;
};

// Frame numbers count from 0, and frames may be run in any order: 2 and then 1 turn "undefined0"
// into "undefined021". A frame out of range or a null clip is ignored and does not mark the movie
// corrupt.
TEST_F(LoadRoadRoutinesTest, RunFrameActionsRunsOneFramesActionsWithoutMovingThePlayhead) {
  Open(Movie(3));
  Sprite* root = player_->levelZero();
  ASSERT_EQ(Log(), "undefined0");
  player_->RunFrameActions(root, 2);
  EXPECT_EQ(Log(), "undefined02");
  player_->RunFrameActions(root, 1);
  EXPECT_EQ(Log(), "undefined021");
  EXPECT_EQ(root->currentFrame, 0);
  player_->RunFrameActions(root, 7);  // past the end: nothing
  player_->RunFrameActions(root, -1);
  player_->RunFrameActions(nullptr, 0);
  EXPECT_EQ(Log(), "undefined021");
  EXPECT_FALSE(player_->IsMovieCorrupt());
}

TEST_F(LoadRoadRoutinesTest, AMovieIsCompleteOnceAllItsBytesHaveCome) {
  LoopbackLoads loads;
  ASSERT_TRUE(loads.Start());
  const Bytes movie = Movie(2);
  loads.Serve("/m.vxm", movie, 8, true);
  // Level 0 exists before anything is opened, and the root movie loads into that same sprite, so
  // this pointer stays good throughout the test.
  Sprite* root = player_->levelZero();
  EXPECT_FALSE(root->IsLoadComplete()) << "no data";
  ASSERT_TRUE(player_->OpenRootMovie(loads.Url("/m.vxm").c_str(), false));
  loads.ResetAcknowledged();
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] { return root->load.received >= 8; }));
  EXPECT_FALSE(root->IsLoadComplete()) << "the first piece only";
  // Completion is judged by bytesLoaded reaching the full size of the movie. This pump is also
  // given the server helper and a reader for load.received, so that the rest can follow the first
  // piece.
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] { return root->bytesLoaded == int32_t(movie.size()); }, &loads,
                                  [&] { return root->load.received; }));
  EXPECT_TRUE(root->IsLoadComplete());
  loads.Stop();
}

// One states struct is filled again after each change, so every check reads values from the latest
// call. The steps go from no movie, to a stopped three-frame movie, to its last frame with quality
// and zoom changed, and then to a one-frame movie.
TEST_F(LoadRoadRoutinesTest, MenuCommandStatesFollowTheMovie) {
  MenuCommandStates states;
  player_->GetMenuCommandStates(&states);
  EXPECT_EQ(states.commands[kCommandPlay].enabled, 0) << "nothing playable";
  EXPECT_EQ(states.commands[kCommandQualityHigh].enabled, 1);
  EXPECT_EQ(states.commands[kCommandQualityHigh].checked, 1);
  EXPECT_EQ(states.commands[kCommandPrint].enabled, 0);

  Open(Movie(3));
  Sprite* root = player_->levelZero();
  player_->GetMenuCommandStates(&states);
  EXPECT_EQ(states.commands[kCommandShowAll].enabled, 1);
  EXPECT_EQ(states.commands[kCommandShowAll].checked, 1);
  EXPECT_EQ(states.commands[kCommandZoomOut].enabled, 0) << "not zoomed";
  EXPECT_EQ(states.commands[kCommandPlay].enabled, 1);
  EXPECT_EQ(states.commands[kCommandPlay].checked, 0) << "the movie stopped itself";
  EXPECT_EQ(states.commands[kCommandRewind].enabled, 0) << "at frame 0";
  EXPECT_EQ(states.commands[kCommandForward].enabled, 1);
  EXPECT_EQ(states.commands[kCommandPrint].enabled, 1);
  EXPECT_EQ(states.commands[kCommandReserved].enabled, 0);
  // Frame 2 is the last of three, so Rewind becomes available and Forward does not, the reverse of
  // the states at frame 0.
  root->GotoFrame(2, true);
  player_->quality = 0;
  player_->ZoomByFactor(0x8000, nullptr);
  player_->GetMenuCommandStates(&states);
  EXPECT_EQ(states.commands[kCommandRewind].enabled, 1);
  EXPECT_EQ(states.commands[kCommandForward].enabled, 0) << "at the end";
  EXPECT_EQ(states.commands[kCommandQualityLow].checked, 1);
  EXPECT_EQ(states.commands[kCommandQualityHigh].checked, 0);
  EXPECT_EQ(states.commands[kCommandZoomOut].enabled, 1);
  EXPECT_EQ(states.commands[kCommandShowAll].checked, 0) << "zoomed";

  // A movie with a "!#p" frame label may not be printed.
  Open(Movie(1, true));
  player_->GetMenuCommandStates(&states);
  EXPECT_EQ(states.commands[kCommandPrint].enabled, 0);
  EXPECT_EQ(states.commands[kCommandPlay].enabled, 0) << "one frame";
  EXPECT_EQ(states.commands[kCommandShowAll].enabled, 1);
}

// Actions that append the text to "log".
Bytes AppendToLog(const std::string& text) {
  // The same read, add and write sequence as in Movie, but without OpStop, so running it does not
  // stop the clip.
  tools::ActionAssembler a;
  a.Push({PushItem::String("log"), PushItem::String("log")})
      .Op("OpReadVariable")
      .Push({PushItem::String(text)})
      .Op("OpAdd")
      .Op("OpWriteVariable")
      .End();
  return a.Finish();
}

TEST_F(LoadRoadRoutinesTest, QueueClipActionsQueuesAnActionListWithoutAHandler) {
  Open(Movie(1));
  Sprite* root = player_->levelZero();
  const Bytes actions = AppendToLog("q");
  ActionQueue* frame = player_->displayList().queues[kQueueFrame];
  ActionQueue* loading = player_->displayList().queues[kQueueLoading];
  // The tests below compare against these counts rather than zero, as opening the movie may have
  // left entries in the queues.
  const int frameBefore = frame->Count(), loadingBefore = loading->Count();
  ASSERT_TRUE(player_->QueueClipActions(actions.data(), int32_t(actions.size()), root, 0));
  ASSERT_EQ(frame->Count(), frameBefore + 1);
  EXPECT_EQ(frame->tail()->handler, -1);
  EXPECT_EQ(frame->tail()->target, root);
  EXPECT_EQ(frame->tail()->limit, int32_t(actions.size()));
  // Queueing alone leaves log unchanged. The entry runs here and appends its "q".
  ActionInterpreter::DoActions(*player_, false);
  EXPECT_EQ(Log(), "undefined0q");
  // Unbounded without a length; the loading queue on request.
  ASSERT_TRUE(player_->QueueClipActions(actions.data(), 0, root, Player::kClipActionsFromLoading));
  EXPECT_EQ(loading->Count(), loadingBefore + 1);
  EXPECT_EQ(loading->tail()->limit, kUnboundedActions);
  EXPECT_FALSE(player_->QueueClipActions(nullptr, 4, root, 0));
  EXPECT_FALSE(player_->QueueClipActions(actions.data(), 4, nullptr, 0));
}

// For version 5, RunPendingActionsV6 leaves the entry queued, so log does not exist until
// DoActions runs it. For version 6 the entry has already run by then.
TEST_F(LoadRoadRoutinesTest, PendingActionsRunFromVersionSix) {
  const Bytes actions = AppendToLog("p");
  for (int version : {5, 6}) {
    tools::MovieBuilder b(version);
    b.tags().FrameEnd();
    Open(b.Build());
    Sprite* root = player_->levelZero();
    ASSERT_TRUE(player_->QueueClipActions(actions.data(), int32_t(actions.size()), root, 0));
    player_->RunPendingActionsV6();
    EXPECT_EQ(Log() != "<none>", version >= 6) << version;
    ActionInterpreter::DoActions(*player_, false);
    // Comparing the last character is enough: it is 'p' whatever log held before, while the marker
    // for a missing variable ends differently.
    EXPECT_EQ(Log().back(), 'p') << version;
  }
}

// A custom menu item that counts its destruction.
struct CountedMenuItem : ContextMenuItem {
  // The counter is borrowed, so it must outlive the item. The test below frees its items before
  // its local counter goes away.
  CountedMenuItem(GarbageCollector* gc, int* gone) : ContextMenuItem(gc), gone_(gone) {}
  ~CountedMenuItem() override { ++*gone_; }
  int* gone_;
};

// The player owns the whole chain behind the head it is given. Replacing the two-item list brings
// the count to 2, and freeing the single item left brings it to 3. Passing the current head again
// must free nothing, or menuItems would be left pointing at destroyed items.
TEST_F(LoadRoadRoutinesTest, SetContextMenuItemsFreesTheListItReplaces) {
  int gone = 0;
  auto* first = new CountedMenuItem(player_->collector(), &gone);
  first->next = new CountedMenuItem(player_->collector(), &gone);
  player_->SetContextMenuItems(first);
  EXPECT_EQ(player_->input.menuItems, first);
  player_->SetContextMenuItems(first);
  EXPECT_EQ(gone, 0) << "the same list stays";
  auto* second = new CountedMenuItem(player_->collector(), &gone);
  player_->SetContextMenuItems(second);
  EXPECT_EQ(gone, 2);
  EXPECT_EQ(player_->input.menuItems, second);
  player_->FreeContextMenuItems();
  EXPECT_EQ(gone, 3);
  EXPECT_EQ(player_->input.menuItems, nullptr);
}

// Every ampersand is dropped, and a doubled one is not an escape for a literal one: "&&x&" becomes
// "x".
TEST_F(LoadRoadRoutinesTest, MenuCaptionsLoseTheirAmpersands) {
  Open(Movie(1));
  struct Case {
    std::u16string caption;
    // Expected text in UTF-8, while the caption is UTF-16. The last literal is split after \x9C
    // because the "be" that follows would otherwise be read as more hex digits of the escape.
    const char* text;
  } cases[] = {{u"Cu&t", "Cut"}, {u"Select &All", "Select All"}, {u"&&x&", "x"}, {u"", ""},
               {u"\u00DCber &\u00E4", "\xC3\x9C" "ber \xC3\xA4"}};
  for (const Case& c : cases) {
    ScriptValue out = ScriptValue::Undefined();
    ASSERT_TRUE(MenuCaptionToScriptString(*player_, &out, reinterpret_cast<const uint16_t*>(c.caption.c_str())));
    char* text = out.GetUtf8Copy(*player_);
    EXPECT_STREQ(text != nullptr ? text : "", c.text);
    MemFree(text);
  }
  // A null caption is refused and leaves the output value undefined, whereas an empty caption
  // succeeds and gives an empty string.
  ScriptValue none = ScriptValue::Undefined();
  EXPECT_FALSE(MenuCaptionToScriptString(*player_, &none, nullptr));
  EXPECT_TRUE(none.IsUndefined());
}

}  // namespace
}  // namespace vxm::test
