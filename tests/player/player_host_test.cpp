// The host interface of the player: neutral defaults, host commands, the
// offscreen surface, painting dirty rectangles, URL resolution and the
// corrupt-movie quit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_map.h"
#include "core/script/script_object.h"
#include "net/url_string.h"
#include "player/display/display_list.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "render/display/display_surface.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

// Calls the player's host-facing methods and checks what reaches a RecordingHostPlayer, which
// keeps blits, fills, invalidated rectangles and commands in lists that the tests read and clear.
// Painting runs from the view rectangle to an offscreen surface of that size and from there to a
// blit, or to a plain fill of the window when the surface cannot be used. The view therefore has
// to be set before the surface is made. The URL tests need only a plain Player, while the
// corrupt-movie tests load a built movie into level 0 and start the frame clock before they tick.
TEST(PlayerHostDefaultsTest, BasePlayerAnswersNeutrally) {
  PlayerGlobals globals;
  Player p(&globals);
  ASSERT_TRUE(p.Init());
  EXPECT_EQ(p.GetHost(), nullptr);
  EXPECT_FALSE(p.HasFocus());
  EXPECT_FALSE(p.IsImeInstalled());
  EXPECT_EQ(p.StartFrameTimer(8, 400), 0);
  EXPECT_FALSE(p.AskYesNo());
  EXPECT_EQ(p.SetCursorKind(2), 0);
  EXPECT_EQ(p.CanUseOffscreenSurface(), 1);
  EXPECT_EQ(p.OffscreenSurfaceReady(), 1);
  EXPECT_EQ(p.ReservedHookE(7), 1);
  int none = 0;
  // Both outputs start with values the call has to overwrite, so a default that left them alone
  // would fail.
  const char* url = "left over";
  p.GetPageUrl(&none, &url);
  EXPECT_EQ(none, 1);
  EXPECT_EQ(url, nullptr);
  none = 0;
  url = "left over";
  p.GetPageUrlForDomain(&none, &url);
  EXPECT_EQ(none, 1);
  EXPECT_EQ(url, nullptr);
  char* text = nullptr;
  EXPECT_EQ(p.LoadResString(2, &text), 0);
  EXPECT_EQ(text, nullptr);
  // No host: commands go nowhere and painting has no surface to make.
  EXPECT_FALSE(p.SendHostCommand("VXCommand:quit", nullptr));
  EXPECT_EQ(p.EnsureOffscreenSurface(true), 1);  // no view rectangle: nothing to make
  EXPECT_EQ(p.offscreenSurface(), nullptr);
}

class PlayerScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    // SRect lists xmin, xmax, ymin, ymax: this view is 64 wide and 48 high.
    player_->view = SRect{0, 64, 0, 48};
  }
  void TearDown() override { delete player_; }
  // The pixel at (x, y) of the offscreen surface as 0xRRGGBB.
  uint32_t PixelAt(int x, int y) {
    PixelSurface* s = player_->offscreenSurface();
    // The mask drops the top byte, so only the colour is compared. A surface must exist by now,
    // which is why the tests paint before they read.
    return *reinterpret_cast<uint32_t*>(PixelAddress(*s, x, y)) & 0xFFFFFF;
  }
  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
};

TEST_F(PlayerScreenTest, FirstPaintMakesTheSurfaceAndCopiesTheWholeStage) {
  // The fixture's size at another place: 74 - 10 = 64 wide and 68 - 20 = 48 high. The offset is
  // handed over when the surface is made, while the blit below counts from the surface's own
  // corner and starts at 0, 0.
  player_->view = SRect{10, 74, 20, 68};
  EXPECT_EQ(player_->EnsureOffscreenSurface(false), 1);
  PixelSurface* s = player_->offscreenSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 64);
  EXPECT_EQ(s->height, 48);
  ASSERT_EQ(player_->surfaceOrigins.size(), 1u);
  EXPECT_EQ(player_->surfaceOrigins[0].x, 10);
  EXPECT_EQ(player_->surfaceOrigins[0].y, 20);
  EXPECT_EQ(player_->displayList().stage->pixels, s);

  EXPECT_EQ(player_->UpdateScreen(), 1);
  ASSERT_EQ(player_->blits.size(), 1u);
  EXPECT_EQ(player_->blits[0].x, 0);
  EXPECT_EQ(player_->blits[0].y, 0);
  EXPECT_EQ(player_->blits[0].width, 64);
  EXPECT_EQ(player_->blits[0].height, 48);
  EXPECT_TRUE(player_->lockedDuringBlit);
  // The surface is locked while the host copies from it, and the count has to be back at 0
  // afterwards.
  EXPECT_EQ(s->lockCount, 0);
  EXPECT_TRUE(player_->fills.empty());
  // Nothing dirty any more: nothing painted.
  EXPECT_EQ(player_->UpdateScreen(), 0);
  EXPECT_EQ(player_->blits.size(), 1u);
  // The same surface stays.
  EXPECT_EQ(player_->EnsureOffscreenSurface(true), 1);
  // The pointer alone would not prove it, as a new surface could land at the old address; the
  // single recorded origin shows that none was made again.
  EXPECT_EQ(player_->offscreenSurface(), s);
  EXPECT_EQ(player_->surfaceOrigins.size(), 1u);
}

TEST_F(PlayerScreenTest, DirtyStageShowsTheBackgroundColour) {
  player_->displayList().SetBackgroundColor(0xFF336699u, 1);  // red 0x99, green 0x66, blue 0x33
  player_->UpdateScreen();
  ASSERT_NE(player_->offscreenSurface(), nullptr);
  EXPECT_EQ(PixelAt(0, 0), 0x996633u);
  // The last pixel of the 64 by 48 surface: together with the first it shows that the fill reaches
  // both corners.
  EXPECT_EQ(PixelAt(63, 47), 0x996633u);
  // A later colour repaints only after the stage was invalidated by it.
  player_->displayList().SetBackgroundColor(0xFF0000FFu, 2);
  EXPECT_EQ(player_->UpdateScreen(), 1);
  // Red is the lowest byte of the colour passed in but the highest of the three read back, so
  // 0xFF0000FF gives 0xFF0000.
  EXPECT_EQ(PixelAt(31, 20), 0xFF0000u);
}

TEST_F(PlayerScreenTest, RenderToClipsTheRectangleToTheSurface) {
  ASSERT_EQ(player_->EnsureOffscreenSurface(true), 1);
  struct Case {
    SRect rect;
    bool blits;
    RecordingHostPlayer::Blit expected;
  };
  // The rectangle is xmin, xmax, ymin, ymax, the expected blit x, y, width, height. The maximum is
  // exclusive: 50..100 by 40..90 is cut to 50..64 by 40..48, which leaves 14 by 8, and -10..10 by
  // -5..5 keeps 10 by 5. The last two rows leave nothing: 70 is past the width, and row 48 is one
  // past the last.
  const Case cases[] = {
      {SRect{4, 20, 6, 16}, true, {4, 6, 16, 10}},
      {SRect{-10, 10, -5, 5}, true, {0, 0, 10, 5}},
      {SRect{50, 100, 40, 90}, true, {50, 40, 14, 8}},
      {SRect{70, 90, 0, 10}, false, {}},
      {SRect{0, 10, 48, 60}, false, {}},
  };
  for (const Case& c : cases) {
    player_->blits.clear();
    player_->RenderTo(&c.rect);
    ASSERT_EQ(player_->blits.size(), c.blits ? 1u : 0u) << c.rect.xmin;
    if (c.blits) {
      EXPECT_EQ(player_->blits[0].x, c.expected.x);
      EXPECT_EQ(player_->blits[0].y, c.expected.y);
      EXPECT_EQ(player_->blits[0].width, c.expected.width);
      EXPECT_EQ(player_->blits[0].height, c.expected.height);
    }
    // Holds for the rectangles that clip to nothing as well: no path may keep the lock.
    EXPECT_EQ(player_->offscreenSurface()->lockCount, 0);
  }
  player_->blits.clear();
  // A null rectangle stands for the whole surface.
  player_->RenderTo(nullptr);
  ASSERT_EQ(player_->blits.size(), 1u);
  EXPECT_EQ(player_->blits[0].width, 64);
  EXPECT_TRUE(player_->fills.empty());
}

TEST_F(PlayerScreenTest, WithoutAUsableSurfaceTheWindowIsFilled) {
  struct Case {
    const char* what;
    bool failSurface, emptySurface, hasHost;
    int ready;
    bool surfaceKept;
  };
  // Each row spoils one thing. Only the surface that exists but is not ready stays with the
  // player; in the other three rows it ends up holding none.
  const Case cases[] = {{"surface cannot be made", true, false, true, 1, false},
                        {"surface without pixels", false, true, true, 1, false},
                        {"no host", false, false, false, 1, false},
                        {"surface not ready", false, false, true, 0, true}};
  for (const Case& c : cases) {
    // A new player for each row, because a kept surface and the recorded fills would carry over
    // into the next. TearDown deletes the last one.
    delete player_;
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 32, 0, 32};
    player_->failSurface = c.failSurface;
    player_->emptySurface = c.emptySurface;
    player_->hasHost = c.hasHost;
    player_->surfaceReady = c.ready;
    player_->displayList().SetBackgroundColor(0xFF112233u, 1);
    EXPECT_EQ(player_->EnsureOffscreenSurface(true), 0) << c.what;
    EXPECT_EQ(player_->offscreenSurface() != nullptr, c.surfaceKept) << c.what;
    SRect r{0, 8, 0, 8};
    player_->RenderTo(&r);
    EXPECT_TRUE(player_->blits.empty()) << c.what;
    ASSERT_EQ(player_->fills.size(), 1u) << c.what;
    // The fill colour has its bytes turned round like the pixels: 0xFF112233 is red 0x33, green
    // 0x22, blue 0x11 and arrives as 0x332211.
    EXPECT_EQ(player_->fills[0], 0x332211u) << c.what;
  }
}

TEST_F(PlayerScreenTest, PaintDirtyNowHasTheHostInvalidateAndClearsTheList) {
  // Making the surface also marks the stage dirty, which gives PaintDirtyNow the full 64 by 48 to
  // pass on.
  ASSERT_EQ(player_->EnsureOffscreenSurface(false), 1);
  player_->PaintDirtyNow();
  ASSERT_EQ(player_->invalidated.size(), 1u);
  EXPECT_EQ(player_->invalidated[0].xmin, 0);
  EXPECT_EQ(player_->invalidated[0].xmax, 64);
  EXPECT_EQ(player_->invalidated[0].ymax, 48);
  EXPECT_EQ(player_->displayList().screen.count, 0);
  EXPECT_TRUE(player_->blits.empty());  // the window repaints later
}

TEST_F(PlayerScreenTest, ResetSurfacesFreesTheSurfaceAndRedrawsAll) {
  EXPECT_EQ(player_->UpdateScreen(), 0);  // nothing dirty yet: no surface either
  EXPECT_EQ(player_->offscreenSurface(), nullptr);
  // Unlike UpdateScreen with an empty dirty list, RenderTo makes the surface when there is none.
  player_->RenderTo(nullptr);  // the host's paint message
  ASSERT_NE(player_->offscreenSurface(), nullptr);
  player_->ResetSurfaces();
  EXPECT_EQ(player_->offscreenSurface(), nullptr);
  // The stage draws through its own pointer to the surface, so that has to be cleared along with
  // it.
  EXPECT_EQ(player_->displayList().stage->pixels, nullptr);
  // The next surface takes its size from the view at that time, hence 16 instead of 64 below.
  player_->view = SRect{0, 16, 0, 16};  // the window was resized

  player_->blits.clear();
  EXPECT_EQ(player_->UpdateScreen(), 1);
  ASSERT_NE(player_->offscreenSurface(), nullptr);
  EXPECT_EQ(player_->offscreenSurface()->width, 16);
  ASSERT_EQ(player_->blits.size(), 1u);
  EXPECT_EQ(player_->blits[0].width, 16);
}

TEST(PlayerUrlTest, ResolvesAgainstTheBaseUrl) {
  PlayerGlobals globals;
  Player p(&globals);
  ASSERT_TRUE(p.Init());
  struct Case {
    const char* base;
    const char* url;
    const char* resolved;
    const char* resolvedIfBase;
  };
  const Case cases[] = {
      {nullptr, "a.vxm", "a.vxm", "a.vxm"},
      {"http://h.test/dir/movie.vxm", "b.vxm", "http://h.test/dir/b.vxm", "http://h.test/dir/b.vxm"},
      {"http://h.test/dir/movie.vxm?x=1", "sub/c.txt", "http://h.test/dir/sub/c.txt", "http://h.test/dir/sub/c.txt"},
      {"http://h.test/dir/movie.vxm", "/top.xml", "http://h.test/top.xml", "http://h.test/top.xml"},
      {"http://h.test/dir/movie.vxm", "https://o.test/x", "https://o.test/x", "https://o.test/x"},
      {"file:///home/u/m.vxm", "data.txt", "file:///home/u/data.txt", "file:///home/u/data.txt"},
      {"http://h.test/a/b.vxm?x=1", "../c.vxm", "http://h.test/c.vxm", "http://h.test/c.vxm"},
      {"http://h.test", "e.vxm", "http://h.test/e.vxm", "http://h.test/e.vxm"},
      // A base that is not absolute is not cut back to its folder.
      {"movie.vxm", "data.txt", "movie.vxm/data.txt", "movie.vxm/data.txt"},
  };
  for (const Case& c : cases) {
    p.SetBaseUrl(c.base);
    // Level 0 has no movie URL here to fall back on, so the three calls agree even without a base.
    // The next test shows where they part.
    char* r = p.ResolveUrlText(c.url);
    char* a = p.ResolveLoadUrlText(c.url);
    char* b = p.ResolveUrlTextIfBased(c.url);
    EXPECT_STREQ(r, c.resolved) << c.url;
    EXPECT_STREQ(a, c.resolved) << c.url;
    EXPECT_STREQ(b, c.resolvedIfBase) << c.url;
    // The returned text belongs to the caller, who gives it back with MemFree.
    MemFree(r);
    MemFree(a);
    MemFree(b);
  }
  p.ClearBaseUrl();
  EXPECT_EQ(p.baseUrl(), nullptr);
  EXPECT_EQ(p.ResolveUrlText(nullptr), nullptr);
}

TEST(PlayerUrlTest, WithoutABaseTextOrWithTheDotTheMovieUrlIsTheBase) {
  PlayerGlobals globals;
  Player p(&globals);
  ASSERT_TRUE(p.Init());
  Sprite* root = p.levelZero();
  ASSERT_NE(root, nullptr);
  root->url = StrDup("http://m.test/dir/movie.vxm");
  struct Case {
    const char* base;
    const char* resolved;
    const char* resolvedIfBased;
  };
  // The dot means the folder of the movie's own URL: movie.vxm is cut off and x.txt joined to
  // /dir/. The last base ends in a slash and is used whole, and the movie's URL plays no part.
  const Case cases[] = {
      {nullptr, "http://m.test/dir/x.txt", "x.txt"},  // no base text: only ResolveUrl joins
      {".", "http://m.test/dir/x.txt", "http://m.test/dir/x.txt"},
      {"http://o.test/other/", "http://o.test/other/x.txt", "http://o.test/other/x.txt"},
  };
  for (const Case& c : cases) {
    p.SetBaseUrl(c.base);
    UrlString out;
    p.ResolveUrl(&out, "x.txt");
    EXPECT_STREQ(out.text.Data(), c.resolved) << (c.base != nullptr ? c.base : "(none)");
    // Checked before the second call reuses the same UrlString, whose result may be the bare
    // relative name.
    EXPECT_EQ(out.kind, kUrlHttp);
    p.ResolveUrlIfBased(&out, "x.txt");
    EXPECT_STREQ(out.text.Data(), c.resolvedIfBased) << (c.base != nullptr ? c.base : "(none)");
  }
}

// Start may be called again within a test: it deletes the player there is, if any, and sets up a
// fresh one with the movie on frame 0 and the clock running. The movie's bytes are a member, and
// are replaced or destroyed only after the player that was given them is gone.
class PlayerCorruptTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void Start() {
    delete player_;
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::MovieBuilder b(8);
    b.FrameRate(0x0C00);
    for (int i = 0; i < 5; ++i) b.tags().FrameEnd();
    bytes_ = b.Build();
    Sprite* s = player_->levelZero();
    ASSERT_TRUE(s->PushMovieBytes(bytes_.data(), bytes_.size()));
    ASSERT_EQ(s->GotoFrame(0, false), 0);
    player_->StartFrameClock();
  }
  void TearDown() override { delete player_; }
  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(PlayerCorruptTest, CorruptFlagQuitsThroughTheHostAndResets) {
  for (bool handles : {true, false}) {
    Start();
    player_->handlesCommands = handles;
    player_->FlagCorruptMovie();
    // Moves the time on so that the tick has cause to advance; framesAdvanced staying 0 shows that
    // it quit instead of playing.
    player_->now = 5000;
    player_->DoFrame(true);
    // One command and the same reset in both rounds: the player does not rely on the host having
    // handled the quit.
    EXPECT_EQ(player_->commands, (std::vector<std::string>{"VXCommand:quit"}));
    EXPECT_FALSE(player_->playing);
    EXPECT_EQ(player_->framesAdvanced, 0u);
    Sprite* level0 = player_->levelZero();
    EXPECT_EQ(level0->frameCount, 0);  // unloaded
    // "$version" is put back for the next movie.
    PropEntry* e = level0->scriptObject->GetPropertyByName(*player_, "$version");
    EXPECT_NE(e, nullptr);
    // The flag stays: the next tick asks the host to quit again.
    EXPECT_TRUE(player_->IsMovieCorrupt());
  }
}

TEST_F(PlayerCorruptTest, ResetDropsHigherLevels) {
  auto* level3 = new (player_->collector()) Sprite(player_);
  player_->SetLevel(3, level3);
  ScriptValue name = player_->InternNarrow("score", 8);
  ASSERT_TRUE(player_->changedVariables()->Insert(name.String(), ScriptValue::Bool(true), true));
  // The binding links this local itself, and the player lives on until TearDown, so the reset has
  // to let go of it before the test returns.
  BoundTextField field;
  ASSERT_TRUE(player_->textBindings.Add("score", &field));
  player_->Reset();
  ScriptValue found;
  EXPECT_FALSE(player_->changedVariables()->Find(name.String(), &found, true));
  EXPECT_EQ(player_->textBindings.First("score"), nullptr);
  EXPECT_EQ(player_->level(3), nullptr);
  EXPECT_NE(player_->levelZero(), nullptr);
  EXPECT_FALSE(player_->playing);
  // The flag may be up only while Reset runs.
  EXPECT_FALSE(player_->resetting);
}

}  // namespace
}  // namespace vxm::test
