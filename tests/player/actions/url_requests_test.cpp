/*
 * Checks how url requests are built, queued and handed over, by calling the functions directly
 * instead of running bytecode. Make builds one request from a url, flags and sandbox and returns
 * copies of its texts, so the tables can compare plain strings. The queue tests enqueue requests
 * themselves: one takes them back with TakeAll, the other lets DoFrame process them and reads what
 * the host received. The fixture supplies a player that is its own host and an object with three
 * variables, one of which must not be sent.
 */
#include "player/actions/url_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/player.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"

namespace vxm::test {
namespace {

class HostRecorder : public Player, public PlayerHost {
 public:
  explicit HostRecorder(PlayerGlobals* g) : Player(g) {}
  PlayerHost* GetHost() override { return this; }
  bool HandleHostCommand(const char* command, const char* argument) override {
    // A null argument gets its own text here, so that it cannot pass for an empty one.
    commands.push_back(std::string(command) + "|" + (argument != nullptr ? argument : "<null>"));
    return true;
  }
  PixelSurface* ConstructScreenSurface(int, int, int, int) override { return nullptr; }
  void BlitToWindow(PixelSurface*, int, int, int, int) override {}
  void InvalidateDeviceRect(const SRect&) override {}
  std::vector<std::string> commands;
};

class UrlRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new HostRecorder(&globals_);
    ASSERT_TRUE(player_->Init());
    vars_ = NewScriptObject(*player_, 4);
    ASSERT_NE(vars_, nullptr);
    // The fixture holds a reference of its own, so the object outlives requests that come and go;
    // TearDown gives it back while the player still exists.
    vars_->AddRef();
    vars_->PutStringByName(*player_, "a", "1");
    // The space checks the escaping: the value goes out as x+y.
    vars_->PutStringByName(*player_, "b", "x y");
    // A name starting with "$" is left out; none of the expected texts contains it.
    vars_->PutStringByName(*player_, "$hidden", "no");
  }
  void TearDown() override {
    vars_->Release();
    delete player_;
  }
  // Holds copies of the texts, because the request they come from is freed before Make returns.
  struct Made {
    bool made;
    std::string url;
    std::string post;
  };
  Made Make(const char* url, uint8_t flags, bool withTarget, uint8_t sandbox) {
    SecurityContext security;
    security.sandboxType = sandbox;
    UrlRequest* r = MakeScriptUrlRequest(*player_, url, "", flags, withTarget ? vars_ : nullptr, 8, &security, false);
    // Missing post data becomes an empty string, so the length check below expects 0 for a request
    // without any.
    Made m{r != nullptr, r != nullptr ? r->url : "", r != nullptr && r->postData != nullptr ? r->postData : ""};
    if (r != nullptr) {
      EXPECT_EQ(r->postLength, static_cast<int32_t>(m.post.size()));
    }
    FreeUrlRequest(r);
    return m;
  }

  PlayerGlobals globals_;
  HostRecorder* player_ = nullptr;
  ScriptObject* vars_ = nullptr;
};

// The rows vary one condition at a time. Flags 0x42 still post, so the method is read from the low
// bits whatever 0x40 says. Without a target there is nothing to append, and the url stays as it
// is. The mailto check ignores leading blanks and letter case, yet the url keeps its own spelling.
// In the local sandbox the cut comes at the first "?" or "#", whichever is earlier, and if nothing
// is left no request is made.
TEST_F(UrlRequestTest, GetAndPostCarryTheTargetVariables) {
  struct Case {
    const char* url;
    uint8_t flags;
    bool target;
    uint8_t sandbox;
    bool made;
    const char* expectedUrl;
    const char* expectedPost;
  } cases[] = {
      {"http://h/p", 1, true, kSandboxRemote, true, "http://h/p?a=1&b=x+y", ""},
      {"http://h/p?q=2", 1, true, kSandboxRemote, true, "http://h/p?q=2&a=1&b=x+y", ""},
      {"http://h", 1, true, kSandboxRemote, true, "http://h/?a=1&b=x+y", ""},
      {"http://h/p", 2, true, kSandboxRemote, true, "http://h/p", "a=1&b=x+y"},
      {"http://h/p", 0x42, true, kSandboxRemote, true, "http://h/p", "a=1&b=x+y"},
      {"http://h/p", 0, true, kSandboxRemote, true, "http://h/p", ""},
      {"http://h/p", 1, false, kSandboxRemote, true, "http://h/p", ""},
      {"mailto:x@y", 2, true, kSandboxRemote, true, "mailto:x@y", ""},
      {" \tMAILTO:x@y", 2, true, kSandboxRemote, true, " \tMAILTO:x@y", ""},
      {"file.txt?q=1#frag", 1, true, kSandboxLocalWithFile, true, "file.txt", ""},
      {"file.txt#frag?q", 2, true, kSandboxLocalWithFile, true, "file.txt", ""},
      {"?only", 0, false, kSandboxLocalWithFile, false, "", ""},
      {"#only", 0, false, kSandboxLocalWithFile, false, "", ""},
  };
  for (const Case& c : cases) {
    Made m = Make(c.url, c.flags, c.target, c.sandbox);
    EXPECT_EQ(m.made, c.made) << c.url;
    EXPECT_EQ(m.url, c.expectedUrl) << c.url;
    EXPECT_EQ(m.post, c.expectedPost) << c.url;
  }
}

// A bare host needs a scheme, "://" and at least one host character, with no "/" or "?" after it;
// a port may follow the host. This is the case in which a GET has to add the slash before its "?".
TEST_F(UrlRequestTest, BareHostsAndLocalCuts) {
  struct Case {
    const char* url;
    bool bare;
  } cases[] = {{"http://h", true}, {"https://h.example:80", true}, {"http://h/", false}, {"http://h?x", false},
               {"http://", false}, {"h", false}, {"://h", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSchemeAndHostOnly(c.url), c.bare) << c.url;
  // An array instead of a literal, because the cut is made in place.
  char text[] = "a?b#c";
  EXPECT_TRUE(CutLocalFileUrl(text));
  EXPECT_STREQ(text, "a");
}

// Whether the newer request replaces the older depends on three things: the same target object,
// the version of the level zero movie and, before version 8, the flags. The flags must equal one
// of the listed values as a whole: 0x4000 and 0x800 each qualify, but 0x4800, which has both bits,
// does not.
TEST_F(UrlRequestTest, AQueuedRequestIsReplacedOnlyForTheSameTargetObject) {
  ScriptObject* other = NewScriptObject(*player_, 4);
  ASSERT_NE(other, nullptr);
  other->AddRef();
  struct Case {
    int version;       // of the running (level-0) movie
    uint32_t flags;    // of both requests
    bool sameObject;
    bool withObject;
    const char* queued;  // the urls in the queue, in order
  };
  const Case cases[] = {
      {8, 0x40, true, true, "two"},          // version 8: the newer load replaces the older
      {8, 0x40, false, true, "one two"},     // different objects
      {8, 0x40, true, false, "one two"},     // window texts only: both go
      {6, 0x40, true, true, "one two"},      // older movies keep both, in order
      {6, 0x800, true, true, "two"},         // except for these exact flags
      {6, 0x1000, true, true, "two"},
      {6, 0x4000, true, true, "two"},
      {6, 0x4800, true, true, "one two"},
  };
  for (const Case& c : cases) {
    player_->levelZero()->version = c.version;
    UrlRequestQueue* queue = GetUrlRequestQueue(*player_);
    ASSERT_NE(queue, nullptr);
    UrlRequest* one = NewUrlRequest("one", "_level1");
    UrlRequest* two = NewUrlRequest("two", "_level1");
    one->flags = two->flags = c.flags;
    // The objects are set before Enqueue, so both requests already carry them when the second one
    // meets the first.
    if (c.withObject) {
      ASSERT_TRUE(SetUrlRequestObjects(*player_, one, vars_, nullptr));
      ASSERT_TRUE(SetUrlRequestObjects(*player_, two, c.sameObject ? vars_ : other, nullptr));
    }
    // The queue owns both requests from here on. The test does not touch either pointer again,
    // since a replaced request never comes back out of TakeAll.
    queue->Enqueue(one);
    queue->Enqueue(two);
    std::string queued;
    for (UrlRequest* all = queue->TakeAll(); all != nullptr;) {
      queued += (queued.empty() ? "" : " ") + std::string(all->url);
      UrlRequest* next = all->next;
      FreeUrlRequest(all);
      all = next;
    }
    EXPECT_EQ(queued, c.queued) << "v" << c.version << " flags " << c.flags << " same " << c.sameObject;
    // TakeAll must leave the count at zero as well, so that the next case starts afresh.
    EXPECT_EQ(queue->count(), 0);
  }
  other->Release();
}

TEST_F(UrlRequestTest, HostCommandsReachTheHostOnTheNextFrame) {
  UrlRequestQueue* queue = GetUrlRequestQueue(*player_);
  ASSERT_NE(queue, nullptr);
  queue->Enqueue(NewUrlRequest("VXCommand:fullscreen", "true"));
  // The prefix is matched without regard to case, and the command reaches the host spelled as it
  // was given. The window text travels along as the argument.
  queue->Enqueue(NewUrlRequest("vxcommand:quit", ""));
  queue->Enqueue(NewUrlRequest("http://example/page", "_blank"));
  EXPECT_TRUE(player_->commands.empty()) << "queued, not sent";
  player_->playing = true;
  player_->DoFrame(false);
  ASSERT_EQ(player_->commands.size(), 2u);
  EXPECT_EQ(player_->commands[0], "VXCommand:fullscreen|true");
  EXPECT_EQ(player_->commands[1], "vxcommand:quit|");
  // The http request leaves the queue in the same frame, though it is not passed on as a host
  // command.
  EXPECT_EQ(queue->count(), 0);
  player_->DoFrame(false);
  EXPECT_EQ(player_->commands.size(), 2u) << "each request goes once";
}

}  // namespace
}  // namespace vxm::test
