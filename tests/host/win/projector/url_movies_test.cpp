// Movies named by URL on the command line play through the player's load
// path; the stream workers' results reach the player as the window's
// messages 1026-1035 through its message loop.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "host/win/desktop/message_loop.h"
#include "host/win/projector/projector_app.h"
#include "host/win/services/recent_movies.h"
#include "platform/system/key_store.h"
#include "platform/system/clock.h"
#include "player/movie/sprite.h"
#include "net/stream_registry.h"
#include "tests/net/test_http_server.h"
#include "tests/platform/system/temp_folder.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm {
namespace {

using tools::Bytes;

// Builds a movie of empty frames over a background colour. The frame rectangle is in twentieths of
// a pixel, so 240 * 20 by 120 * 20 gives the 240 by 120 client area checked later.
Bytes TestMovie(int frames) {
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, 240 * 20, 0, 120 * 20, -1});
  movie.FrameRate(0x1E00);
  movie.tags().Tag(tools::EncodeBackgroundColor({0x20, 0x40, 0x60, 255}));
  for (int i = 0; i < frames; ++i) movie.tags().FrameEnd();
  return movie.Build();
}

class UrlMoviesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform_.Init());
    ASSERT_TRUE(server_.Start(false));
    const Bytes movie = TestMovie(5);
    // The movie in two halves: the second once the first has been taken.
    server_.Route("/movie.vxm", [this, movie](const test::TestHttpRequest&, test::TestHttpConnection& c) {
      const size_t half = movie.size() / 2;
      // Content-Length covers both halves, so the client goes on waiting after the first one.
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(movie.size()) + "\r\nConnection: close\r\n\r\n" +
             std::string(movie.begin(), movie.begin() + long(half)));
      const uint32_t start = timeGetTime();
      // The second half is held back until the message loop has seen bytes arrive, so the player
      // has to take a partial movie. The wait also ends after 5 s or when the server stops, so a
      // failed load cannot hang the handler.
      while (!firstHalfTaken_.load() && !c.Stopping() && timeGetTime() - start < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      c.Send(std::string(movie.begin() + long(half), movie.end()));
    });
    server_.Route("/text.txt", [](const test::TestHttpRequest&, test::TestHttpConnection& c) {
      c.Send(test::TestHttpServer::Answer(200, "just some text, not a movie"));
    });
    server_.Route("/empty.vxm", [](const test::TestHttpRequest&, test::TestHttpConnection& c) {
      c.Send(test::TestHttpServer::Answer(200, ""));
    });
  }
  // The app goes first because it works on platform_, which must still be up while it is deleted.
  // Stopping the server also ends a handler that is still waiting to send its second half.
  void TearDown() override {
    delete app_;
    server_.Stop();
    platform_.Shutdown();
  }
  // Gives each round of a looping test a fresh app. The headless backend is put in before the
  // tests call CreateMainWindow, which needs it. A failed ASSERT returns from here only, not from
  // the test.
  void NewApp() {
    delete app_;
    app_ = new ProjectorApp(&platform_);
    ASSERT_TRUE(app_->Init());
    ASSERT_TRUE(app_->RegisterWindowClass());
    app_->UseWindowBackend(CreateHeadlessWindow());
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }

  // Runs the message loop until done() or 5 s; counts the stream messages
  // that went through the window procedure.
  struct Run {
    int streamMessages = 0;
    bool done = false;
  };
  // The procedure captures nothing and gets its state through the context pointer. done() and the
  // time limit are looked at only after a message has been handled, so without the timer an idle
  // queue would never reach the limit.
  Run RunLoop(const std::function<bool()>& done) {
    struct Probe {
      ProjectorApp* app;
      const std::function<bool()>* done;
      UrlMoviesTest* test;
      Run run;
      uint32_t start;
    } probe{app_, &done, this, Run{}, timeGetTime()};
    // A timer keeps the loop turning while nothing else arrives.
    app_->events().SetTimer(9, 10);
    auto procedure = [](const WindowMessage& message, void* context) -> intptr_t {
      auto* p = static_cast<Probe*>(context);
      if (message.code >= kMsgWorkerFirst && message.code <= kMsgWorkerLast) ++p->run.streamMessages;
      // The app handles the message first, so done() sees its effects.
      const intptr_t result = p->app->WindowProc(message);
      Sprite* level0 = p->app->levelZero();
      // The first bytes that reach level 0 release the server's second half.
      if (level0 != nullptr && level0->load.received > 0) p->test->firstHalfTaken_ = true;
      // Once done() has held, messages still in the queue do not post a second quit.
      if (!p->run.done && ((*p->done)() || timeGetTime() - p->start > 5000)) {
        // Asked again so that running out of time leaves done false, which is how a caller tells
        // the two endings apart.
        p->run.done = (*p->done)();
        p->app->events().PostQuitMessage(0);
      }
      return result;
    };
    RunMessageLoop(&app_->events(), app_->trapAllKeysFlag(), procedure, &probe);
    app_->events().KillTimer(9);
    return probe.run;
  }

  PlatformGlobals platform_;
  ProjectorApp* app_ = nullptr;
  test::TestHttpServer server_;
  // Set by the message loop and read by the server's handler while it waits, hence atomic.
  std::atomic<bool> firstHalfTaken_{false};
};

// All three tails must load the same URL. In the third, the Z is the last character and goes with
// the opening quote, just as the closing quote does in the second.
TEST_F(UrlMoviesTest, AUrlOnTheCommandLinePlaysThroughTheWindowsMessages) {
  const std::string url = Url("/movie.vxm");
  // Quoted tails lose the opening quote and the last character, whatever it is.
  const std::vector<std::string> tails = {url, "\"" + url + "\"", "\"" + url + "Z"};
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    // Reset before CreateMainWindow starts the load; left true from the round before, it would let
    // the server send both halves at once.
    firstHalfTaken_ = false;
    NewApp();
    const char* argv[] = {"vexil", tail.c_str()};
    ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
    EXPECT_FALSE(app_->levelZero()->headerRead) << "the movie arrives later";
    EXPECT_FALSE(app_->playing);
    // Both conditions are needed: playing alone does not show that the last frame has arrived.
    const Run run = RunLoop([&] { return app_->playing && app_->levelZero()->framesLoaded == Movie::kAllFramesLoaded; });
    ASSERT_TRUE(run.done);
    // length, status, headers, opened, final URL, two data chunks, complete
    EXPECT_GE(run.streamMessages, 7) << "the workers' results came as window messages";
    EXPECT_EQ(app_->levelZero()->frameCount, 5);
    EXPECT_STREQ(app_->baseUrl(), url.c_str()) << "relative loads resolve against the movie";
    int width = 0, height = 0;
    app_->window()->GetClientSize(&width, &height);
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 120);
    EXPECT_TRUE(app_->frameTimer()->periodic()) << "the movie's frames are driven by the timer";
    EXPECT_EQ(app_->globals()->localSandbox->value, 1);
    EXPECT_EQ(app_->globals()->localSandbox->locked, 1);
  }
}

// One answer is text and the other URL has no route on the server. In both cases the header is
// never read, no frame timer starts, and the window stays open.
TEST_F(UrlMoviesTest, UrlsThatNameNoMoviePlayNothing) {
  const std::vector<std::string> urls = {Url("/text.txt"), Url("/missing.vxm")};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    NewApp();
    const char* argv[] = {"vexil", url.c_str()};
    ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
    StreamRegistry* streams = app_->globals()->streams;
    RunLoop([&] {
      Sprite* level0 = app_->levelZero();
      // The load is over when level 0 was given a stream id that the registry no longer knows.
      // Acquire takes a reference, so a task that is found is released at once; after that its
      // pointer is only compared with null.
      StreamTask* task = level0->load.streamId != 0 ? streams->Acquire(level0->load.streamId) : nullptr;
      if (task != nullptr) task->Release();
      return level0->load.streamId != 0 && task == nullptr;
    });
    EXPECT_FALSE(app_->levelZero()->headerRead);
    EXPECT_FALSE(app_->playing);
    EXPECT_FALSE(app_->frameTimer()->periodic());
    EXPECT_TRUE(app_->windowOpen());
  }
}

// A loopback port where nothing listens: one a socket had, closed again.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The port in the zeroed address is 0, which lets the system pick a free one; getsockname then
  // tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Stays 0 if a step fails, which the caller checks for.
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (s >= 0) close(s);
  return port;
}

// A URL that plays no movie says why on the standard error and stays out of
// the recent movies; the window stays for another movie. One that plays
// goes in, and nothing is said.
TEST_F(UrlMoviesTest, UrlsThatNameNoMovieSayWhyAndStayOutOfTheRecentMovies) {
  const int closed = ClosedPort();
  ASSERT_GT(closed, 0);
  struct Case {
    std::string url;
    std::string reason;  // what the line says after the URL; empty: the movie plays
  };
  const Case cases[] = {
      {Url("/text.txt"), "cannot open the movie: it is not a movie\n"},
      {Url("/missing.vxm"), "cannot open the movie: HTTP status 404\n"},
      {Url("/empty.vxm"), "cannot open the movie: it is empty\n"},
      {"http://127.0.0.1:" + std::to_string(closed) + "/movie.vxm", "cannot open the movie: Connection refused\n"},
      {"gopher://127.0.0.1/movie.vxm",
       "cannot open the movie: its scheme is not one the player fetches (file, http, https, ftp)\n"},
      {Url("/movie.vxm"), ""},
  };
  // All cases share this folder and its keys.ini, so a URL stored in one case would show up in the
  // lists of later ones. The case that plays therefore has to stay last.
  const test::TempFolder folder("vxm_recent_");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // This test is not about partial loads, so the server may send the second half without
    // waiting.
    firstHalfTaken_ = true;
    NewApp();
    // Put in before the load starts, so that the recent movies are written to the temporary file.
    app_->UseKeyStore(std::make_unique<KeyStore>(folder.path() + "/keys.ini"));
    const char* argv[] = {"vexil", c.url.c_str()};
    // Capturing begins before the window is created, so a refusal reported before the loop runs is
    // caught as well.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
    // Loading ends for a movie that plays as well as for one that fails, so one condition serves
    // all cases.
    RunLoop([&] { return !app_->rootMovieLoading; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app_->rootMovieLoading);
    // The whole output is compared, so an extra line fails the test as much as a missing one.
    EXPECT_EQ(said, c.reason.empty() ? std::string() : "vexil: " + c.url + ": " + c.reason);
    const std::vector<std::string> recent = RecentMovies(app_->keyStore()).List();
    EXPECT_EQ(recent, c.reason.empty() ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    EXPECT_TRUE(app_->windowOpen());
  }
}

TEST_F(UrlMoviesTest, StreamMessagesOfGoneStreamsAreDroppedAndFreed) {
  NewApp();
  const char* argv[] = {"vexil"};
  ASSERT_TRUE(app_->CreateMainWindow(1, argv, nullptr));
  // Records for a stream id nobody has: handled without effect; one left in
  // the queue is freed with it (the ASan run shows no leak).
  for (uint32_t code : {uint32_t(kMsgStreamData), uint32_t(kMsgStreamFinalUrl), uint32_t(kMsgStreamComplete)}) {
    // The window procedure takes over the record and its bytes, even for an unknown stream. Both
    // come from MemAlloc to match the MemFree calls that release them, and the test must not free
    // them itself.
    auto* record = static_cast<StreamMessage*>(MemAlloc(sizeof(StreamMessage)));
    *record = StreamMessage{};
    record->code = code;
    record->id = 0x7FFFFFF0u;
    record->bytes = static_cast<uint8_t*>(MemAlloc(4));
    record->value = 4;
    WindowMessage message;
    message.code = code;
    message.wParam = record->id;
    message.data = record;
    EXPECT_EQ(app_->WindowProc(message), 0);
  }
  auto* kept = static_cast<StreamMessage*>(MemAlloc(sizeof(StreamMessage)));
  *kept = StreamMessage{};
  kept->bytes = static_cast<uint8_t*>(MemAlloc(16));
  // The loop does not run again, so this message is still queued when TearDown deletes the app,
  // and the function passed here has to free it. The bytes go before the record that holds their
  // pointer.
  app_->events().Post(kMsgStreamData, 1, 16, kept, [](void* data) {
    auto* record = static_cast<StreamMessage*>(data);
    MemFree(record->bytes);
    MemFree(record);
  });
}

}  // namespace
}  // namespace vxm
