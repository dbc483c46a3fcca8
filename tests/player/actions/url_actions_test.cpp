// getURL and getURL2 as bytecode: requests are queued, host commands reach
// the host on the next frame, variables go by GET or POST.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "player/interpreter/interpreter_state.h"
#include "player/actions/url_requests.h"
#include "core/script/script_object.h"
#include "tests/player/interpreter/block_runner.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "tools/lib/action_assembler.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Player and host in one object: GetHost returns the player itself, so commands sent to the host
// end up in a list the test can read.
class HostPlayer : public Player, public PlayerHost {
 public:
  explicit HostPlayer(PlayerGlobals* g) : Player(g) {}
  PlayerHost* GetHost() override { return this; }
  bool HandleHostCommand(const char* command, const char* argument) override {
    // A null argument is written as empty text, so these tests do not tell the two apart.
    commands.push_back(std::string(command) + "|" + (argument != nullptr ? argument : ""));
    return true;
  }
  PixelSurface* ConstructScreenSurface(int, int, int, int) override { return nullptr; }
  void BlitToWindow(PixelSurface*, int, int, int, int) override {}
  void InvalidateDeviceRect(const SRect&) override {}
  std::vector<std::string> commands;
};

class UrlActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new HostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    ASSERT_NE(state_, nullptr);
    pins_ = new TestPins(player_->collector());
    context_ = pins_->Keep(new (player_->collector()) ScriptContext(player_));
    target_ = player_->levelZero();
    // The variables to be sent live on the script object of level zero, so it must exist before a
    // and b are put there.
    ASSERT_TRUE(target_->AttachScriptObject());
    target_->scriptObject->PutStringByName(*player_, "a", "1");
    target_->scriptObject->PutStringByName(*player_, "b", "2");
  }
  // The context and the pins were made with the player's collector, so the player is deleted last.
  void TearDown() override {
    delete context_;
    delete pins_;
    delete player_;
  }
  void Run(const Bytes& block) {
    // Registers are made anew for each run, so nothing passes from one block to the next through
    // them.
    ScriptValue regs[kFrameRegisterCount] = {ScriptValue::Undefined(), ScriptValue::Undefined(),
                                             ScriptValue::Undefined(), ScriptValue::Undefined()};
    RunBlock(*player_, *state_, context_, block, target_, RegisterFile{regs, kFrameRegisterCount, nullptr});
  }
  // The queued requests as "url|window|post".
  std::vector<std::string> Queued() {
    std::vector<std::string> out;
    UrlRequestQueue* queue = GetUrlRequestQueue(*player_);
    // TakeAll empties the queue and hands the list to the caller. Each case in a loop thus starts
    // with an empty queue, and the requests have to be freed here.
    UrlRequest* all = queue->TakeAll();
    for (UrlRequest* r = all; r != nullptr; r = r->next) {
      out.push_back(std::string(r->url) + "|" + r->window + "|" + (r->postData != nullptr ? r->postData : ""));
    }
    while (all != nullptr) {
      // The link is read before the request that holds it is freed.
      UrlRequest* next = all->next;
      FreeUrlRequest(all);
      all = next;
    }
    return out;
  }
  // The url is pushed first and the window last, so the window is on top when the action runs.
  Bytes FromStack(const char* url, const char* window, uint8_t flags) {
    return ActionAssembler()
        .Push({PushItem::String(url), PushItem::String(window)})
        .OpenUrlFromStack(flags)
        .End()
        .Finish();
  }

  PlayerGlobals globals_;
  HostPlayer* player_ = nullptr;
  InterpreterState* state_ = nullptr;
  TestPins* pins_ = nullptr;
  ScriptContext* context_ = nullptr;
  Sprite* target_ = nullptr;
};

TEST_F(UrlActionsTest, HostCommandsGoToTheHostOnTheNextFrame) {
  Run(ActionAssembler().OpenUrl("VXCommand:quit", "").End().Finish());
  EXPECT_TRUE(player_->commands.empty()) << "queued for the next frame";
  // No movie was started in this test, so the playing state is set by hand before the frame is
  // run.
  player_->playing = true;
  player_->DoFrame(false);
  EXPECT_EQ(player_->commands, (std::vector<std::string>{"VXCommand:quit|"}));
}

TEST_F(UrlActionsTest, VariablesGoByGetOrPost) {
  struct Case {
    const char* url;
    uint8_t flags;
    const char* expected;
  } cases[] = {
      {"http://h/p", 1, "http://h/p?a=1&b=2|_blank|"},
      {"http://h/p?x=0", 1, "http://h/p?x=0&a=1&b=2|_blank|"},
      {"http://h", 1, "http://h/?a=1&b=2|_blank|"},
      {"http://h/p", 2, "http://h/p|_blank|a=1&b=2"},
      {"http://h/p", 0, "http://h/p|_blank|"},
      {"mailto:me@h", 2, "mailto:me@h|_blank|"},
  };
  for (const Case& c : cases) {
    Run(FromStack(c.url, "_blank", c.flags));
    EXPECT_EQ(Queued(), (std::vector<std::string>{c.expected})) << c.url << " flags " << int(c.flags);
  }
}

TEST_F(UrlActionsTest, LocalWithFileMoviesSendNoQueryOrVariables) {
  SecurityContext local;
  local.sandboxType = kSandboxLocalWithFile;
  // Points at a local of this test, so it is set back to null before the test ends and TearDown
  // deletes the player.
  player_->effectiveContext = &local;
  Run(ActionAssembler().OpenUrl("page.html?q=1#top", "_self").End().Finish());
  // Flag 1 would normally append a=1&b=2; in this sandbox both the url's own query and the
  // variables are left off.
  Run(FromStack("data.txt?x=1", "w", 1));
  // Cutting at the "?" leaves an empty url, so no request is queued and the list below has two
  // entries, not three.
  Run(ActionAssembler().OpenUrl("?only", "other").End().Finish());
  EXPECT_EQ(Queued(), (std::vector<std::string>{"page.html|_self|", "data.txt|w|"}));
  player_->effectiveContext = nullptr;
}

TEST_F(UrlActionsTest, LevelLoadTargetsKeepTheirNameAndDropTheClipFlag) {
  Run(FromStack("movie.vxm", "_level3", 0x40));
  UrlRequest* r = GetUrlRequestQueue(*player_)->TakeAll();
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->window, "_level3");
  EXPECT_EQ(r->flags & 0x40, 0) << "a level load";
  // Each Run here queues a single request, so freeing the head frees the whole list.
  FreeUrlRequest(r);
  // The path "/" names the root, which comes out as the level name _level0 and is treated as a
  // level load too.
  Run(FromStack("movie.vxm", "/", 0x40));
  r = GetUrlRequestQueue(*player_)->TakeAll();
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->window, "_level0");
  EXPECT_EQ(r->flags & 0x40, 0);
  FreeUrlRequest(r);
}

TEST_F(UrlActionsTest, RequestsForTheSameWindowAreQueuedInOrder) {
  // Only a request with a target object replaces a queued one.
  Run(ActionAssembler().OpenUrl("http://one", "w").OpenUrl("http://two", "w").End().Finish());
  // The window text is the same in both, which shows that equal text alone does not make one
  // request replace the other.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"http://one|w|", "http://two|w|"}));
}

}  // namespace
}  // namespace vxm::test
