/*
 * Puts URL requests in the player's queue, runs a frame to carry them out, and checks what comes
 * of them: a browser launch, a warning dialog or a call into script. BrowserRecorder overrides the
 * two platform calls, so nothing really opens, and RecordCall notes native calls in a global list.
 * Some tests skip the queue and ask AllowScriptUrl directly. Tests with a table rebuild the player
 * for each row through TearDown and SetUp, but globals_ stays the same object, so a row must set
 * the settings it depends on.
 */
#include "player/loading/url_request_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/language/native_table.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/native_call.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "tests/player/security/temp_config_folder.h"

namespace vxm::test {
namespace {

// Records what reaches the system browser and the warning dialog.
class BrowserRecorder : public Player {
 public:
  using Player::Player;
  int OpenUrlInBrowser(const char* url, const char* target, const uint8_t*, int32_t, int, int) override {
    opened.push_back(std::string(url) + " " + (target != nullptr ? target : ""));
    return 1;
  }
  // The integer arguments carry C strings here. Both must be non-null, because they are turned
  // into std::string unchecked.
  int RunPlatformDialog(uintptr_t movie, uintptr_t other, uintptr_t) override {
    dialogs.push_back(std::string(reinterpret_cast<const char*>(movie)) + " | " +
                      reinterpret_cast<const char*>(other));
    return dialogAnswer;
  }
  std::vector<std::string> opened;
  std::vector<std::string> dialogs;
  // Returned for every dialog; a test that wants the settings page sets 2 before the warning is
  // raised.
  int dialogAnswer = 1;
};

// RecordCall is a plain function without access to the fixture, so its lines go into a global;
// SetUp clears it to keep tests and rows apart.
std::vector<std::string> g_calls;

void RecordCall(NativeCall* call) {
  std::string line = "called";
  for (int32_t i = 0; i < call->argc; ++i) {
    // Undefined gets a marker of its own, so it can be told from a real string. It is duplicated
    // rather than used as a literal because both branches end in the same MemFree.
    char* text = call->argv[i].IsUndefined() ? StrDup("<undefined>") : call->argv[i].GetStringCopy(*call->player);
    line += std::string(" ") + (text != nullptr ? text : "?");
    MemFree(text);
  }
  g_calls.push_back(line);
}

class UrlRequestQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    player_ = new BrowserRecorder(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->playing = true;
  }
  void TearDown() override { delete player_; }

  // The context comes from the current player's registry, so a loop that rebuilds the player has
  // to ask for a new one after SetUp.
  SecurityContext* Context(const char* url, int version, int localRequest = kLocalFileAccess) {
    UrlString parsed;
    parsed.text.SetText(url);
    parsed.Parse();
    return player_->securityRegistry()->ContextForVersion(parsed, version, localRequest);
  }
  // Fills in the request completely before enqueuing it and doesn't touch it afterwards. A failed
  // ASSERT only leaves this helper; the calling test carries on.
  void Queue(const char* url, const char* window, const SecurityContext* context, uint32_t flags = 0,
             ScriptObject* target = nullptr, ScriptObject* link = nullptr, bool click = false) {
    UrlRequest* r = NewUrlRequest(url, window);
    ASSERT_NE(r, nullptr);
    r->flags = flags;
    r->security = context;
    r->linkClick = click;
    ASSERT_TRUE(SetUrlRequestObjects(*player_, r, target, link));
    EXPECT_TRUE(EnqueueUrlRequest(*player_, r));
  }
  void Frame() { player_->DoFrame(false); }
  // An object whose named member is a native that records its calls.
  ScriptObject* Recording(const char* member, uint8_t classCode) {
    // The class code decides whether a refused load is reported to the object: the tests use 25
    // for one that is told and 0 for one that is not.
    ScriptObject* o = NewScriptObject(*player_, 4);
    EXPECT_NE(o, nullptr);
    o->setClassCode(classCode);
    EXPECT_NE(DefineNativeFunction(*player_, o, member, &RecordCall, 0), nullptr);
    return o;
  }

  PlayerGlobals globals_;
  BrowserRecorder* player_ = nullptr;
};

TEST_F(UrlRequestQueueTest, WhatReachesTheSystemBrowser) {
  globals_.localSandbox->value = 1;
  struct Case {
    const char* movie;
    int version;
    const char* url;
    const char* window;
    bool opened;
  };
  // All rows but the last use the same remote movie, so the URL alone decides. The last repeats
  // the first row's URL and window from a local movie, which shows that the refusal comes from the
  // movie's context.
  const Case cases[] = {
      {"http://m.example/m.vxm", 8, "http://x.example/page", "_blank", true},
      {"http://m.example/m.vxm", 8, "mailto:someone@x.example", "_blank", true},
      {"http://m.example/m.vxm", 8, "javascript:alert(1)", "_blank", false},  // our safe form
      {"http://m.example/m.vxm", 8, "javascript:alert(1)", "_level0", false},
      {"http://m.example/m.vxm", 8, "custom-app:run", "_blank", false},
      {"http://m.example/m.vxm", 8, "file:///etc/passwd", "_blank", false},
      {"http://m.example/m.vxm", 8, "http://x.example:25/", "_blank", false},  // refused port
      {"http://m.example/m.vxm", 8, "shell:startup", "_blank", false},
      {"file:///tmp/t.vxm", 8, "http://x.example/page", "_blank", false},     // localWithFile: no network
  };
  for (const Case& c : cases) {
    // A new player starts with empty records, so the count of 1 or 0 below belongs to this row
    // alone.
    TearDown();
    SetUp();
    globals_.localSandbox->value = 1;
    Queue(c.url, c.window, Context(c.movie, c.version));
    Frame();
    EXPECT_EQ(player_->opened.size(), c.opened ? 1u : 0u) << c.movie << " -> " << c.url << " in " << c.window;
  }
}

// Uses the port 25 URL that the table above sees refused for a remote movie.
TEST_F(UrlRequestQueueTest, ATrustedLocalMovieMayUseAnyPort) {
  globals_.localSandbox->value = 0;  // no sandbox: local files are trusted
  Queue("http://x.example:25/", "_blank", Context("file:///tmp/t.vxm", 8));
  Frame();
  EXPECT_EQ(player_->opened, (std::vector<std::string>{"http://x.example:25/ _blank"}));
}

// The text up to the comma names a function on the link object and the rest is its argument. Of
// the four requests, the one without a click and the one naming a missing function leave no line;
// "f,abc" gives "called abc" and a bare "f" gives "called".
TEST_F(UrlRequestQueueTest, ScriptLinksRunOnlyOnAUsersClick) {
  Sprite* root = player_->levelZero();
  ASSERT_NE(root, nullptr);
  ASSERT_NE(DefineNativeFunction(*player_, root->scriptObject, "f", &RecordCall, 0), nullptr);
  Queue("xsfunction:f,abc", "", nullptr, 0, nullptr, root->scriptObject, false);
  Frame();
  EXPECT_TRUE(g_calls.empty());
  Queue("xsfunction:f,abc", "", nullptr, 0, nullptr, root->scriptObject, true);
  Frame();
  Queue("xsfunction:f", "", nullptr, 0, nullptr, root->scriptObject, true);
  Frame();
  Queue("xsfunction:missing,x", "", nullptr, 0, nullptr, root->scriptObject, true);
  Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"called abc", "called"}));
}

TEST_F(UrlRequestQueueTest, ARefusedDataLoadTellsItsObject) {
  globals_.localSandbox->value = 1;
  ScriptObject* data = Recording("onData", 25);
  // The test holds its own reference, so the object outlives the request that names it. It is
  // released at the end, before TearDown deletes the player.
  data->AddRef();
  SecurityContext* remote = Context("http://m.example/m.vxm", 8);
  Queue("file:///etc/passwd", "", remote, 0x80, data);
  Frame();
  // The handler is called with one undefined argument, not without arguments, which would read
  // just "called".
  EXPECT_EQ(g_calls, (std::vector<std::string>{"called <undefined>"}));
  // An object that is not a data object hears nothing.
  g_calls.clear();
  ScriptObject* plain = Recording("onData", 0);
  plain->AddRef();
  Queue("file:///etc/passwd", "", remote, 0x80, plain);
  Frame();
  EXPECT_TRUE(g_calls.empty());
  data->Release();
  plain->Release();
}

TEST_F(UrlRequestQueueTest, LocalFileReadDisableDropsLocalRequests) {
  globals_.settings.localFileReadDisable = 1;
  // Built directly because the Queue helper expects every request to be accepted. The local one is
  // turned down on enqueuing, without a frame, so the count of 1 is the remote request.
  UrlRequest* local = NewUrlRequest("file:///tmp/x.txt", "_blank");
  EXPECT_FALSE(EnqueueUrlRequest(*player_, local));
  UrlRequest* remote = NewUrlRequest("http://x.example/", "_blank");
  EXPECT_TRUE(EnqueueUrlRequest(*player_, remote));
  EXPECT_EQ(GetUrlRequestQueue(*player_)->count(), 1);
}

TEST_F(UrlRequestQueueTest, ScriptUrlsAndTheHostPage) {
  globals_.localSandbox->value = 1;
  globals_.settings.localFileLegacyAction = 0;
  struct Case {
    const char* movie;
    int version;
    int mode;  // allowScriptAccess
    bool allowed;
    bool warned;
  };
  // The standalone player has no embedding page.
  const Case cases[] = {
      {"http://m.example/m.vxm", 8, 0, true, false},
      {"http://m.example/m.vxm", 8, 2, false, false},  // never
      {"file:///tmp/l.vxm", 7, 0, false, true},        // localWithFile: refused and warned once
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    globals_.localSandbox->value = 1;
    SecurityContext* context = Context(c.movie, c.version);
    EXPECT_EQ(AllowScriptUrl(*player_, context, c.mode), c.allowed) << c.movie << " mode " << c.mode;
    EXPECT_EQ(player_->dialogs.size(), c.warned ? 1u : 0u) << c.movie;
    if (c.warned) {
      EXPECT_EQ(player_->dialogs[0], "/tmp/l.vxm | <unknown>");
      // The second refusal on the same player must add no dialog, so the count stays at 1.
      AllowScriptUrl(*player_, context, c.mode);
      EXPECT_EQ(player_->dialogs.size(), 1u);  // once per player
    }
  }
}

// Answering the warning with 2 doesn't change the refusal. The settings page goes through the
// request queue, so the browser is checked only after a frame has run.
TEST_F(UrlRequestQueueTest, TheWarningCanLeadToTheSettingsPage) {
  TempConfigFolder config;  // the settings page's way keeps the path in the settings
  globals_.localSandbox->value = 1;
  player_->dialogAnswer = 2;  // the user chose the settings
  SecurityContext* local = Context("file:///tmp/l.vxm", 7);
  EXPECT_FALSE(AllowScriptUrl(*player_, local, 0));
  EXPECT_EQ(player_->securityRegistry()->warningState(), 2);
  Frame();
  ASSERT_EQ(player_->opened.size(), 1u);
  EXPECT_EQ(player_->opened[0], "http://www.vexil.invalid/go/settmgr_locsecy_en_user _blank");
}

TEST_F(UrlRequestQueueTest, VersionEightMoviesAndADenyingAdministratorGetNoDialog) {
  struct Case {
    int version;
    int32_t legacyAction;
  };
  // Each row has its own reason for silence. Version 8 gets no dialog even with action 0, and the
  // warning state stays 0. Version 7 with action 0 would be warned, as the table above shows, but
  // action 2 suppresses the dialog and moves the state to 2.
  const Case cases[] = {{8, 0}, {7, 2}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    globals_.localSandbox->value = 1;
    globals_.settings.localFileLegacyAction = c.legacyAction;
    EXPECT_FALSE(AllowScriptUrl(*player_, Context("file:///tmp/l.vxm", c.version), 0));
    EXPECT_TRUE(player_->dialogs.empty()) << c.version;
    EXPECT_EQ(player_->securityRegistry()->warningState(), c.legacyAction == 2 ? 2 : 0) << c.version;
  }
  globals_.settings.localFileLegacyAction = 0;
}

}  // namespace
}  // namespace vxm::test
