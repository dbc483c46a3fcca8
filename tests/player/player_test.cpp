// The player object: process context sharing, construction, version rules
// and the frame clock on a virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/base/string_buffer.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::MovieBuilder;

using VirtualClockPlayer = RecordingHostPlayer;

// Drives a player whose clock is a plain field, so that frame timing, version rules, interned
// names and shared process state can be checked without real waiting. Most tests use a fixture
// that owns one PlayerGlobals and one player; movies are built in memory, pushed into level 0 and
// put on frame 0 before the clock starts. Timing tests then set the virtual time, call DoFrame and
// watch the count of advanced frames. The globals have to outlive the players that hold them, so
// players are deleted first. Script text is turned into UTF-16 strings for comparison, with a null
// string read as empty.
std::u16string Units(ScriptString* s) {
  std::u16string out;
  const uint16_t* u = s != nullptr ? s->Chars() : nullptr;
  for (uint32_t i = 0; u != nullptr && i < s->length(); ++i) out.push_back(static_cast<char16_t>(u[i]));
  return out;
}

// The context is counted: the first hold sets it up and the last one to go clears it, whichever
// player created it.
TEST(PlayerGlobalsTest, FirstPlayerSetsUpLastTearsDownTwoShare) {
  PlayerGlobals globals;
  EXPECT_FALSE(globals.initialised());
  auto* a = new Player(&globals);
  ASSERT_TRUE(a->Init());
  EXPECT_EQ(globals.referenceCount(), 1);
  // Kept so that later checks can compare addresses. The same pointer after the second player
  // arrives shows that the setting was shared and not rebuilt.
  LocalSandboxSetting* sandbox = globals.localSandbox;
  ASSERT_NE(sandbox, nullptr);
  auto* b = new Player(&globals);
  ASSERT_TRUE(b->Init());
  EXPECT_EQ(a->globals(), b->globals());
  EXPECT_EQ(globals.referenceCount(), 2);
  EXPECT_EQ(globals.initCount(), 1);  // the second player does not set up again
  EXPECT_EQ(globals.localSandbox, sandbox);
  // The player that did the setup goes first, which shows that the context belongs to the count
  // and not to its creator.
  delete a;
  EXPECT_TRUE(globals.initialised());
  EXPECT_EQ(globals.localSandbox, sandbox);
  delete b;
  EXPECT_FALSE(globals.initialised());
  EXPECT_EQ(globals.localSandbox, nullptr);
  EXPECT_EQ(globals.settingsSiteUrl, nullptr);
  // A later player sets it up afresh.
  Player c(&globals);
  // c is never given Init, yet the count is already 1, so the constructor takes the hold. The
  // setup count runs on from 1 to 2 because a full teardown lies between.
  EXPECT_EQ(globals.initCount(), 2);
  EXPECT_EQ(globals.referenceCount(), 1);
}

TEST(PlayerGlobalsTest, AdministratorDefaultsAndSandboxOn) {
  PlayerGlobals globals;
  // Set before Acquire so that the 0 expected below has to come from Acquire writing its defaults,
  // not from a freshly built object.
  globals.settings.scriptStuckTimeoutMs = 20000;  // left over from an earlier run
  globals.Acquire();
  const AdminSettings& s = globals.settings;
  EXPECT_EQ(s.scriptStuckTimeoutMs, 0);
  EXPECT_EQ(s.autoUpdateInterval, -1);
  EXPECT_EQ(s.allowUserLocalTrust, 1);
  EXPECT_EQ(s.localFileReadDisable, 0);
  EXPECT_EQ(s.disableIncrementalGc, 0);
  EXPECT_EQ(s.legacyDomainMatching, 0);
  EXPECT_EQ(s.autoUpdateVersionUrl, nullptr);
  EXPECT_EQ(s.settingsSubdomain, nullptr);
  ASSERT_NE(globals.localSandbox, nullptr);
  EXPECT_EQ(globals.localSandbox->value, 1);
  EXPECT_EQ(globals.localSandbox->set, 1);
  EXPECT_EQ(globals.buttonHeld, 0u);
  EXPECT_EQ(globals.random.value, 0u);
  globals.Release();
  // The count stops at 0 and does not go negative, which would upset the test for the first hold
  // on a later Acquire.
  globals.Release();  // one release too many changes nothing
  EXPECT_EQ(globals.referenceCount(), 0);
}

// Gives each test its own globals and one initialised player. Tests that need several players
// delete player_ and put a new one in its place, and TearDown deletes whichever is there last.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new VirtualClockPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  // Runs before the members are destroyed, so the player can still give back its hold on globals_.
  void TearDown() override { delete player_; }
  // Loads a movie into level 0 and shows its first frame.
  Sprite* Load(const MovieBuilder& b) {
    // The movie is handed over as a bare pointer and size, so the bytes are kept in a member that
    // lasts longer than this call and longer than the player.
    bytes_ = b.Build();
    Sprite* s = player_->levelZero();
    s->PushMovieBytes(bytes_.data(), bytes_.size());
    EXPECT_EQ(s->GotoFrame(0, false), 0);
    return s;
  }
  // Builds a movie of count empty frames. The rate is in 8.8 fixed point: 0x0C00 is 12 whole
  // frames per second and no fraction.
  static MovieBuilder Frames(int version, uint16_t rate, int count) {
    MovieBuilder b(version);
    b.FrameRate(rate);
    for (int i = 0; i < count; ++i) b.tags().FrameEnd();
    return b;
  }
  PlayerGlobals globals_;
  VirtualClockPlayer* player_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(PlayerTest, ConstructionGivesLevelZeroWithVersionString) {
  Sprite* level0 = player_->levelZero();
  ASSERT_NE(level0, nullptr);
  ASSERT_NE(level0->scriptObject, nullptr);
  PropEntry* e = level0->scriptObject->GetPropertyByName(*player_, "$version");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Units(e->value.String()), u"WIN 8,0,42,0");
  // From here on these are starting values: nothing in the fixture or in this test has set them.
  EXPECT_EQ(player_->maxRecursion, 256);
  EXPECT_EQ(player_->scriptTimeLimitMs, 15000u);
  EXPECT_EQ(player_->quality, 2);
  EXPECT_FALSE(player_->autoQuality);
  EXPECT_EQ(player_->framesSinceQualityChange, 1000);
  EXPECT_FALSE(player_->IsMovieCorrupt());
  EXPECT_FALSE(player_->playing);
}

TEST_F(PlayerTest, WellKnownNamesAreInternedInOrder) {
  struct Case {
    Player::WellKnownName name;
    const char16_t* text;
  };
  const Case cases[] = {{Player::kNameVersion, u"$version"},      {Player::kNamePrototype, u"prototype"},
                        {Player::kNameProto, u"__proto__"},       {Player::kNameEmpty, u""},
                        {Player::kNameMovieclip, u"movieclip"},   {Player::kNameConstructorHidden, u"__constructor__"},
                        {Player::kNameListeners, u"_listeners"},  {Player::kNameOnReleaseOutside, u"onReleaseOutside"},
                        {Player::kNameOnLoadInit, u"onLoadInit"}};
  for (const Case& c : cases) {
    ScriptValue v = player_->wellKnownName(c.name);
    ASSERT_TRUE(v.IsName()) << static_cast<int>(c.name);
    // The text is compared unit by unit, so a table whose entries had slipped by one place would
    // show up here even though the value is still a name.
    EXPECT_EQ(Units(v.String()), c.text);
  }
  // Interning the same text again gives the same name.
  EXPECT_EQ(player_->InternNarrow("onEnterFrame", 8).word, player_->wellKnownName(Player::kNameOnEnterFrame).word);
  // The empty name can be reached in two ways, and both must give the same word because names are
  // compared by word and not by text.
  EXPECT_EQ(player_->wellKnownName(Player::kNameEmpty).word, player_->emptyName().word);
  // Calls name what they put on activations and arguments objects by these
  // names in movies of every version: interning the text under any
  // version's decoding gives the same name.
  const struct {
    Player::WellKnownName name;
    const char* text;
  } callNames[] = {{Player::kNameThis, "this"},
                   {Player::kNameSuper, "super"},
                   {Player::kNameCallee, "callee"},
                   {Player::kNameCaller, "caller"}};
  for (int version : {4, 5, 6, 7, 8}) {
    for (const auto& c : callNames) {
      EXPECT_EQ(player_->InternNarrow(c.text, version).word, player_->wellKnownName(c.name).word)
          << c.text << " in version " << version;
    }
  }
}

// Takes the word before the collection and interns the same text after it. Equal words show that
// the name was kept and not made anew.
TEST_F(PlayerTest, NamesSurviveACollection) {
  ScriptValue before = player_->wellKnownName(Player::kNameOnDragOut);
  player_->collector()->Collect();
  EXPECT_EQ(player_->InternNarrow("onDragOut", 8).word, before.word);
  PropEntry* e = player_->levelZero()->scriptObject->GetPropertyByName(*player_, "$version");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Units(e->value.String()), u"WIN 8,0,42,0");
}

TEST_F(PlayerTest, PropertyNamesMapToTheirIndexUnderTheCaseRule) {
  struct Case {
    const char* text;
    int targetVersion;
    int index;
  };
  // "_Visible" is found at index 7 for version 6 but not for version 7, so case is ignored up to 6
  // and counts from 7 on. "x" and "_level0" are no properties in either spelling.
  const Case cases[] = {{"_x", 8, 0},          {"_ymouse", 8, 21},      {"_soundbuftime", 6, 18},
                        {"_Visible", 6, 7},    {"_Visible", 7, -1},     {"_X", 7, -1},
                        {"x", 6, -1},          {"_level0", 6, -1},      {"_droptarget", 7, 14}};
  player_->collector()->Collect();  // the map is reachable from the player
  for (const Case& c : cases) {
    player_->setTargetVersion(c.targetVersion);
    // The text is interned as version 8 in each case, so only the target version set just above
    // can change the result.
    EXPECT_EQ(player_->GetClipPropertyIndex(player_->InternNarrow(c.text, 8)), c.index) << c.text;
  }
  // A default value is not a name and gets the same -1 as an unknown name.
  EXPECT_EQ(player_->GetClipPropertyIndex(ScriptValue{}), -1);
}

// Copies the text with its terminator into a block from MemAlloc. The player frees what it is
// given to defer, so a string literal could not be passed to it.
char* MemCopy(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MemAlloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

TEST_F(PlayerTest, DeferredStringsAreFreedTogether) {
  // A null string is ignored and takes no place in the count.
  player_->DeferString(nullptr);
  EXPECT_EQ(player_->deferredStringCount(), 0);
  player_->DeferString(MemCopy("a"));
  player_->DeferString(MemCopy("b"));
  player_->DeferString(MemCopy("c"));
  EXPECT_EQ(player_->deferredStringCount(), 3);
  player_->FreeDeferredStrings();
  EXPECT_EQ(player_->deferredStringCount(), 0);
  // This one is left pending on purpose, so that deleting the player in TearDown has a string to
  // deal with.
  player_->DeferString(MemCopy("left for the destructor"));
  EXPECT_EQ(player_->deferredStringCount(), 1);
}

TEST(LevelNameTest, LevelsAndTheGlobalLevel) {
  struct Case {
    int32_t level;
    const char* text;
  };
  // Level 15999 alone is written as "_global"; 16000, right after it, has an ordinary numbered
  // name again.
  for (Case c : {Case{0, "_level0"}, Case{15, "_level15"}, Case{15999, "_global"}, Case{16000, "_level16000"}}) {
    StringBuffer out(nullptr);
    LevelName(&out, c.level);
    EXPECT_STREQ(out.Data(), c.text);
  }
}

TEST_F(PlayerTest, CurrentVersionFollowsLevelZeroMovie) {
  struct Case {
    int version;
    bool rules8;
  };
  for (Case c : {Case{5, false}, Case{7, false}, Case{8, true}}) {
    // A new player for each version means that level 0 holds only the movie under test.
    delete player_;
    player_ = new VirtualClockPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    Load(Frames(c.version, 0x0C00, 2));
    EXPECT_EQ(player_->GetCurrentVersion(), c.version);
    // The rules switch between 7 and 8: 7 still gives false and 8 gives true.
    EXPECT_EQ(player_->Version8RulesApply(), c.rules8);
  }
}

TEST_F(PlayerTest, FrameTimerTickIsATenthOfTheInterval) {
  struct Case {
    uint16_t rate;  // 8.8 frames per second
    uint32_t interval;
    uint32_t tick;
  };
  // 0x0C00 is 12 frames a second: 1000 / 12 gives 83 and a tenth of that is 8. 0x7800 is 120 a
  // second, so the interval is 8 and its tenth would be 0, which is raised to 1. A rate of 0 gives
  // an interval of 1 and not a division by zero.
  const Case cases[] = {{0x0C00, 83, 8}, {0x7800, 8, 1}, {0x0100, 1000, 100}, {0, 1, 1}};
  for (const Case& c : cases) {
    delete player_;
    player_ = new VirtualClockPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    Load(Frames(8, c.rate, 2));
    EXPECT_EQ(player_->FrameInterval(), c.interval) << c.rate;
    EXPECT_EQ(player_->RestartFrameTimer(), 0);  // not playing: nothing
    EXPECT_TRUE(player_->timerTicks.empty());
    player_->StartFrameClock();
    EXPECT_EQ(player_->RestartFrameTimer(), 1);
    ASSERT_EQ(player_->timerTicks.size(), 1u);
    EXPECT_EQ(player_->timerTicks[0], c.tick);
    EXPECT_EQ(player_->idleTick, 400u);
    // With a next frame time of 0 the next tick counts as due, whatever is left of the current
    // interval.
    EXPECT_EQ(player_->nextFrameTime, 0);
  }
}

// Ticks every millisecond from start for span ms; the frame numbers seen.
std::vector<uint32_t> FrameTimes(VirtualClockPlayer* p, uint32_t start, uint32_t span) {
  std::vector<uint32_t> times;
  p->now = start;
  p->StartFrameClock();
  // Starts from the present count and not from 0, because a caller may run this several times on
  // one player.
  uint32_t seen = p->framesAdvanced;
  // The end is included, so a span of 500 makes 501 ticks, the first of them at the start time
  // itself.
  for (uint32_t t = 0; t <= span; ++t) {
    p->now = start + t;
    p->DoFrame(true);
    if (p->framesAdvanced != seen) {
      times.push_back(t);
      seen = p->framesAdvanced;
    }
  }
  return times;
}

TEST_F(PlayerTest, TwelveFramesPerSecondAdvancesOncePer83Ms) {
  Sprite* s = Load(Frames(8, 0x0C00, 100));
  std::vector<uint32_t> times = FrameTimes(player_, 1000, 500);
  // The first tick advances at once and the others follow 83 ms apart. 6 * 83 = 498 still fits
  // into 500, which makes seven advances.
  EXPECT_EQ(times, (std::vector<uint32_t>{0, 83, 166, 249, 332, 415, 498}));
  EXPECT_EQ(s->currentFrame, 7);
}

TEST_F(PlayerTest, ClockWrapDoesNotStallFrames) {
  Load(Frames(8, 0x0C00, 100));
  // The starts place the step past 0x7FFFFFFF, where a signed 32-bit time turns negative, at
  // different points: between two frames (101 ms in), just after a frame that falls on 0x7FFFFFFF
  // itself (83 ms in), and right after the first tick.
  for (uint32_t start : {0x7FFFFFFFu - 100, 0x7FFFFFFFu - 83, 0x7FFFFFFFu}) {
    std::vector<uint32_t> times = FrameTimes(player_, start, 300);
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 83, 166, 249})) << start;
  }
}

TEST_F(PlayerTest, RestartedTimerMakesTheNextTickAdvance) {
  Load(Frames(8, 0x0C00, 100));
  player_->now = 5000;
  player_->StartFrameClock();
  player_->DoFrame(true);
  EXPECT_EQ(player_->framesAdvanced, 1u);
  // The frame at 5000 makes the next one due at 5083, so 5010 is too early.
  player_->now = 5010;
  player_->DoFrame(true);
  EXPECT_EQ(player_->framesAdvanced, 1u);
  // Restarting clears the due time. The next tick advances although the clock still reads 5010.
  player_->RestartFrameTimer();
  player_->DoFrame(true);
  EXPECT_EQ(player_->framesAdvanced, 2u);
  player_->now = 5011;
  player_->DoFrame(false);  // not waiting for frame time
  EXPECT_EQ(player_->framesAdvanced, 3u);
}

TEST_F(PlayerTest, NothingAdvancesWhileStoppedBusyOrCorrupt) {
  Load(Frames(8, 0x0C00, 100));
  player_->now = 100;
  player_->DoFrame(false);  // not playing
  EXPECT_EQ(player_->framesAdvanced, 0u);
  player_->StartFrameClock();
  // Each obstacle is set alone and cleared again before the next, and DoFrame(false) skips the
  // wait for frame time, so a missing advance can only come from the obstacle.
  player_->scriptNesting = 1;
  player_->DoFrame(false);
  player_->scriptNesting = 0;
  player_->modalQuestion = true;
  player_->DoFrame(false);
  player_->modalQuestion = false;
  EXPECT_EQ(player_->framesAdvanced, 0u);
  // Script nesting and an open question hold the frames back silently; the quit command below
  // belongs to the corrupt movie.
  EXPECT_TRUE(player_->commands.empty());
  player_->FlagCorruptMovie();
  player_->DoFrame(false);
  EXPECT_EQ(player_->framesAdvanced, 0u);
  EXPECT_EQ(player_->commands, (std::vector<std::string>{"VXCommand:quit"}));
}

}  // namespace
}  // namespace vxm::test
