// Loaded movies under the sandbox: a movie's context is bound to the
// registry's record once its URL and version are known, and the request
// queue judges what it asks for by that record. Movies come from files and
// from a loopback HTTP server that stands for two origins, a.test and
// b.test (a resolver map of the HTTP client), so nothing leaves loopback.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
#include "platform/net/http_fetch.h"
#include "player/loading/clip_loader_record.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/loading/url_request_queue.h"
#include "tests/net/loopback_hosts.h"
#include "tests/player/loading/loopback_loads.h"
#include "tests/player/recording_host_player.h"
#include "tests/render/image_writers.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::Bytes;

constexpr uint32_t kUseNetwork = 0x1;  // MovieAttributes: a local movie asks for the network

// Global because the native is a plain function pointer and cannot carry a reference to the
// fixture. SetUp and FreshPlayer empty it; a test that makes two requests on one player must clear
// it in between, or the second wait ends at once.
std::vector<std::string> g_calls;

// Joins the arguments of one call with spaces, so a listener told of a failed load leaves
// "onLoadError <undefined> IllegalRequest 0". Numbers lose their fraction. A call without
// arguments adds an empty line, which still counts as a call.
void RecordCall(NativeCall* call) {
  std::string line;
  for (int32_t i = 0; i < call->argc; ++i) {
    ScriptValue v = call->argv[i].LookThrough();
    // Each branch yields a heap copy, so the one MemFree below serves them all. Undefined gets its
    // own mark, which keeps a refused load's onData(undefined) apart from a call with an empty
    // string.
    char* text = v.IsUndefined() ? StrDup("<undefined>")
                 : v.IsNumber()  ? StrDup(std::to_string(static_cast<int64_t>(v.NumberValue())).c_str())
                                 : v.GetStringCopy(*call->player);
    line += std::string(i == 0 ? "" : " ") + (text != nullptr ? text : "?");
    MemFree(text);
  }
  g_calls.push_back(line);
}

// Holds one server for the whole test and one player at a time. Tests with a table call
// FreshPlayer for each case, so levels, streams and recorded calls of one case cannot colour the
// next, while routes and request counts on the server carry over.
class LoadedMovieSecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    ASSERT_TRUE(loads_.Start());
    port_ = std::to_string(loads_.server().port());
    ResolveToLoopback(loads_.server().port(), {"a.test", "b.test"});
    FreshPlayer();
  }
  // A new player for the next case of a table (the server stays).
  void FreshPlayer() {
    // The held objects were made in the old player, so their references are given up while it
    // still exists.
    ReleaseHeld();
    // Null on the first call from SetUp, where delete does nothing.
    delete player_;
    g_calls.clear();
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 550, 0, 400};
  }
  void TearDown() override {
    ReleaseHeld();
    delete player_;
    loads_.Stop();
    SetHttpTestOverrides(nullptr, nullptr);
  }

  std::string Url(const char* host, const std::string& path) {
    return std::string("http://") + host + ":" + port_ + path;
  }
  // Builds a movie of two empty frames. The attributes count only when withAttributes is true:
  // Movie(8, kUseNetwork) alone would write no attributes tag and lose the flag, whereas Movie(8,
  // 0, true) writes a tag with no flag set.
  static Bytes Movie(int version, uint32_t attributes = 0, bool withAttributes = false) {
    tools::MovieBuilder b(version);
    if (withAttributes) b.tags().Tag(tools::EncodeMovieAttributes(attributes));
    b.tags().FrameEnd().FrameEnd();
    return b.Build();
  }
  // The host is given without a port; Route adds the colon when it compares.
  struct Answer {
    std::string host, body, headers;
  };
  // Answers path by the host asked for (other hosts get 404).
  void Route(const std::string& path, const std::vector<Answer>& answers) {
    // The list is captured by value, since the handler runs long after the caller's list is gone.
    // An empty list makes the path a 404 for every host.
    loads_.server().Route(path, [answers](const TestHttpRequest& request, TestHttpConnection& c) {
      const std::string asked = request.Header("host");
      for (const auto& a : answers) {
        // The colon ends the name, so "a.test" matches "a.test:8123" but not
        // "a.test.example:8123".
        if (asked.rfind(a.host + ":", 0) == 0) {
          c.Send(TestHttpServer::Answer(200, a.body, a.headers));
          return;
        }
      }
      c.Send(TestHttpServer::Answer(404, "none"));
    });
  }
  // The qualified name is needed because this member hides the free function of the same name.
  bool StreamEnded(uint32_t id) { return test::StreamEnded(globals_, id); }
  // Opens the root movie and waits until all of it has come.
  Sprite* OpenRoot(const std::string& url) {
    EXPECT_TRUE(player_->OpenRootMovie(url.c_str(), false));
    Sprite* root = player_->levelZero();
    // Waits for the header as well as the end of the stream, because callers go on to read the
    // record that depends on the movie's version.
    EXPECT_TRUE(LoopbackLoads::Pump(*player_, [&] { return root->headerRead && StreamEnded(root->load.streamId); }));
    return root;
  }
  // A queued request of the root movie, run by the next frames; waits
  // until done() holds (or the time is up).
  void Request(const std::string& url, const char* window, uint32_t flags, ScriptObject* target,
               ClipLoaderRecord* loader, const std::function<bool()>& done) {
    UrlRequest* r = NewUrlRequest(url.c_str(), window);
    ASSERT_NE(r, nullptr);
    r->flags = flags;
    // The request is judged by the context of the root movie, so OpenRoot has to come first; the
    // sprite must also outlive the request, which holds a pointer into it.
    r->security = &player_->levelZero()->security;
    ASSERT_TRUE(SetUrlRequestObjects(*player_, r, target, nullptr));
    if (loader != nullptr) SetUrlRequestLoader(r, loader);
    ASSERT_TRUE(EnqueueUrlRequest(*player_, r));
    // The result of the wait is not checked here: when time runs out, the caller's own
    // expectations on calls and levels fail instead.
    LoopbackLoads::Pump(*player_, [&] {
      // The player's clock moves only by hand. Each turn advances it by 100 and runs a frame, as
      // the queue is worked off by frames, and only then asks whether the caller has seen enough.
      player_->now += 100;
      player_->DoFrame(true);
      return done();
    });
  }
  // An object whose member is a native that records its calls.
  ScriptObject* Recording(const char* member, uint8_t classCode) {
    // Data loads are heard through "onData" and clip loader listeners through "broadcastMessage",
    // whose first argument is the event's name.
    ScriptObject* o = NewScriptObject(*player_, 4);
    EXPECT_NE(o, nullptr);
    o->setClassCode(classCode);
    EXPECT_NE(DefineNativeFunction(*player_, o, member, &RecordCall, 0), nullptr);
    // The fixture's own reference keeps the object alive after the request has let go of it;
    // ReleaseHeld gives it back.
    o->AddRef();
    held_.push_back(o);
    return o;
  }
  static int32_t SandboxOf(const Sprite* s) {
    const SecurityContextRecord* record = RecordOf(&s->security);
    // -1 stands for a context not bound to a record, so comparing it with an expected sandbox
    // fails cleanly and reads no null record.
    return record != nullptr ? record->SandboxType() : -1;
  }
  void ReleaseHeld() {
    for (ScriptObject* o : held_) o->Release();
    held_.clear();
  }

  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  LoopbackLoads loads_;
  std::string port_;
  std::vector<ScriptObject*> held_;
};

constexpr uint8_t kClassLoadVars = 25;

TEST_F(LoadedMovieSecurityTest, ALoadedMovieIsBoundToTheRecordOfItsUrlAndVersion) {
  loads_.Serve("/m6.vxm", Movie(6), 4096, false);
  Sprite* root = OpenRoot(Url("a.test", "/m6.vxm"));
  const SecurityContextRecord* record = RecordOf(&root->security);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->url.text.Data(), Url("a.test", "/m6.vxm"));
  EXPECT_EQ(record->version, 6);
  EXPECT_EQ(record->SandboxType(), kSandboxRemote);
  // Compares addresses: the script object must point at the sprite's own context, not at an equal
  // one.
  EXPECT_EQ(root->scriptObject->securityContext(), &root->security);
  EXPECT_EQ(root->security.domain, record->domain);
  // A second movie of the same origin and version stands for the same record.
  loads_.Serve("/other6.vxm", Movie(6), 4096, false);
  ASSERT_EQ(player_->GetUrl(Url("a.test", "/other6.vxm").c_str(), "_level1", nullptr, 0, nullptr, 0, nullptr), 1);
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] {
    Sprite* s = player_->FindLevel(1);
    return s != nullptr && StreamEnded(s->load.streamId);
  }));
  Sprite* level1 = player_->FindLevel(1);
  ASSERT_NE(RecordOf(&level1->security), nullptr);
  // Again the same address, not just equal contents: the two movies differ in path but share host,
  // port and version.
  EXPECT_EQ(level1->security.domain, root->security.domain) << "one domain record for one origin";
  EXPECT_TRUE(CanAccessContext(*player_, &root->security, &level1->security, true));
}

TEST_F(LoadedMovieSecurityTest, ALocalWithFileMovieIsRefusedTheNetwork) {
  // Without an attributes tag a local movie falls into the local-with-file sandbox, which the
  // assertion below confirms before anything is asked for.
  TempFile rootFile("root.vxm", Movie(8));
  Sprite* root = OpenRoot(rootFile.url());
  ASSERT_EQ(SandboxOf(root), kSandboxLocalWithFile);
  // Both files really are on the server, so the zero counts at the end show that no request was
  // sent, not that something was missing.
  loads_.Serve("/data.txt", Bytes{'k', '=', 'v'}, 4096, false);
  loads_.Serve("/m.vxm", Movie(8), 4096, false);

  ScriptObject* data = Recording("onData", kClassLoadVars);
  data->SetSecurityContext(&root->security);
  Request(Url("a.test", "/data.txt"), "", 0x80, data, nullptr, [] { return !g_calls.empty(); });
  EXPECT_EQ(g_calls, (std::vector<std::string>{"<undefined>"}));

  // A clip loader's listener hears why its load never began.
  g_calls.clear();
  ScriptObject* listener = Recording("broadcastMessage", 0);
  ScriptValue level;
  // The same level as the "_level2" of the request, so that the record and the window name one
  // target.
  level.SetInt(*player_, 2);
  Request(Url("a.test", "/m.vxm"), "_level2", 0, nullptr, NewClipLoaderRecord(*player_, level, listener),
          [] { return !g_calls.empty(); });
  EXPECT_EQ(g_calls, (std::vector<std::string>{"onLoadError <undefined> IllegalRequest 0"}));
  // The refusal came before the load began, so the level was never created.
  EXPECT_EQ(player_->FindLevel(2), nullptr);
  EXPECT_EQ(loads_.server().CountRequests("/data.txt"), 0);
  EXPECT_EQ(loads_.server().CountRequests("/m.vxm"), 0);
}

TEST_F(LoadedMovieSecurityTest, ALocalMovieThatAsksForTheNetworkMayLoadFromIt) {
  TempFile rootFile("root.vxm", Movie(8, kUseNetwork, true));
  Sprite* root = OpenRoot(rootFile.url());
  ASSERT_EQ(SandboxOf(root), kSandboxLocalWithNetwork);
  loads_.Serve("/m.vxm", Movie(8), 4096, false);
  Request(Url("a.test", "/m.vxm"), "_level2", 0, nullptr, nullptr, [&] {
    Sprite* s = player_->FindLevel(2);
    return s != nullptr && s->headerRead && StreamEnded(s->load.streamId);
  });
  Sprite* level2 = player_->FindLevel(2);
  ASSERT_NE(level2, nullptr);
  // The loaded movie is judged by where it came from and does not inherit its loader's local
  // sandbox.
  EXPECT_EQ(SandboxOf(level2), kSandboxRemote);
  EXPECT_EQ(loads_.server().CountRequests("/m.vxm"), 1);
  // The remote movie may not touch the local one, nor the local one it.
  EXPECT_FALSE(CanAccessContext(*player_, &level2->security, &root->security, true));
  EXPECT_FALSE(CanAccessContext(*player_, &root->security, &level2->security, true));
}

TEST_F(LoadedMovieSecurityTest, ALocalMovieOfTheOtherLocalSandboxIsRefusedAtItsLookAhead) {
  struct Case {
    bool rootAsksForNetwork;
    bool loadedAsksForNetwork;
    bool refused;
  };
  // A movie is refused exactly when the two flags differ; the two mixed rows check that neither
  // direction is let through.
  const Case cases[] = {
      {false, false, false},
      {false, true, true},
      {true, false, true},
      {true, true, false},
  };
  for (const Case& c : cases) {
    FreshPlayer();
    // The attributes tag is written in both cases, so the roots differ by the flag and not by the
    // presence of the tag.
    TempFile rootFile("root.vxm", Movie(8, c.rootAsksForNetwork ? kUseNetwork : 0, true));
    // Big enough that the look-ahead comes before the last chunk of the file.
    tools::MovieBuilder b(8);
    b.tags().Tag(tools::EncodeMovieAttributes(c.loadedAsksForNetwork ? kUseNetwork : 0));
    for (int i = 0; i < 3000; ++i) b.tags().Tag(tools::EncodeBackgroundColor(tools::Rgba{1, 2, 3, 255})).FrameEnd();
    TempFile loadedFile("loaded.vxm", b.Build());
    Sprite* root = OpenRoot(rootFile.url());
    const int32_t rootSandbox = SandboxOf(root);
    ASSERT_EQ(rootSandbox, c.rootAsksForNetwork ? kSandboxLocalWithNetwork : kSandboxLocalWithFile);
    Request(loadedFile.url(), "_level2", 0, nullptr, nullptr, [&] {
      Sprite* s = player_->FindLevel(2);
      return s != nullptr && StreamEnded(s->load.streamId);
    });
    Sprite* level2 = player_->FindLevel(2);
    // The level exists even in the refused cases: the sandbox of a local movie is known only from
    // its own attributes, after its load has started.
    ASSERT_NE(level2, nullptr);
    const std::string label = std::string(c.rootAsksForNetwork ? "network" : "file") + " root loads a " +
                              (c.loadedAsksForNetwork ? "network" : "file") + " movie";
    if (c.refused) {
      EXPECT_EQ(level2->loadError, -1) << label;
      EXPECT_LT(level2->bytesLoaded, 65536 * 2) << label << ": the stream stopped";
      // A refused movie is never bound: its script object does not point at the sprite's own
      // context, as it does for a movie that loaded well.
      EXPECT_NE(level2->scriptObject->securityContext(), &level2->security) << label;
      EXPECT_NE(level2->GotoFrame(0, true), 0) << label << ": nothing of it plays";
    } else {
      EXPECT_EQ(level2->loadError, 0) << label;
      EXPECT_EQ(level2->framesLoaded, Movie::kAllFramesLoaded) << label;
      EXPECT_EQ(SandboxOf(level2), rootSandbox) << label;
      EXPECT_EQ(level2->security.domain, root->security.domain) << label << ": all local files share a record";
    }
  }
}

TEST_F(LoadedMovieSecurityTest, ARemoteMovieNeedsAPolicyFileForAnotherDomainsData) {
  struct Case {
    const char* dataHost;
    const char* policy;  // served by b.test, or null
    bool allowed;
  };
  const Case cases[] = {
      {"a.test", nullptr, true},  // its own domain
      {"b.test", nullptr, false},
      {"b.test", "<cross-domain-policy><allow-access-from domain=\"a.test\"/></cross-domain-policy>", true},
      {"b.test", "<cross-domain-policy><allow-access-from domain=\"c.test\"/></cross-domain-policy>", false},
  };
  const Bytes movie = Movie(8);
  // Built from a range because the movie is binary: a C string would end at its first zero byte.
  // The route is set once, as the server outlives the players.
  Route("/root.vxm", {{"a.test", std::string(movie.begin(), movie.end()), ""}});
  for (const Case& c : cases) {
    FreshPlayer();
    // The server counts over the whole test, so each case compares against the count it started
    // with.
    const int before = loads_.server().CountRequests("/data.txt");
    // Replaces the previous case's route; the host that does not own the data answers 404.
    Route("/data.txt", {{c.dataHost, "k=v", ""}});
    std::vector<Answer> policies;
    // With no policy the list stays empty and b.test answers 404 for its policy file, the plain
    // case of a site that publishes none.
    if (c.policy != nullptr) policies.push_back({"b.test", c.policy, "Content-Type: text/xml\r\n"});
    Route("/crossdomain.xml", policies);
    Sprite* root = OpenRoot(Url("a.test", "/root.vxm"));
    ASSERT_EQ(SandboxOf(root), kSandboxRemote);
    ScriptObject* data = Recording("onData", kClassLoadVars);
    data->SetSecurityContext(&root->security);  // a LoadVars of the root movie
    Request(Url(c.dataHost, "/data.txt"), "", 0x80, data, nullptr, [] { return !g_calls.empty(); });
    const std::string label = std::string(c.dataHost) + (c.policy != nullptr ? " with a policy" : "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{c.allowed ? "k=v" : "<undefined>"})) << label;
    // A denied load must not even ask for the data: the policy is settled first, so the count
    // stays where it was.
    EXPECT_EQ(loads_.server().CountRequests("/data.txt") - before, c.allowed ? 1 : 0) << label;
  }
}

TEST_F(LoadedMovieSecurityTest, AnImageGetsAProvisionalContextOfItsUrl) {
  loads_.Serve("/root.vxm", Movie(8), 4096, false);
  imgtest::JpegSpec spec;
  spec.width = 8;
  spec.height = 8;
  // Three bytes for each pixel, 192 in all.
  spec.pixels = Bytes(8 * 8 * 3, 0x40);
  loads_.Serve("/pic.jpg", imgtest::WriteJpeg(spec), 4096, false);
  OpenRoot(Url("a.test", "/root.vxm"));
  // The picture lies on another domain that serves no policy file, and it is still loaded: showing
  // an image is not judged like reading data.
  ASSERT_EQ(player_->GetUrl(Url("b.test", "/pic.jpg").c_str(), "_level3", nullptr, 0, nullptr, 0, nullptr), 1);
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] {
    Sprite* s = player_->FindLevel(3);
    return s != nullptr && StreamEnded(s->load.streamId);
  }));
  Sprite* level3 = player_->FindLevel(3);
  ASSERT_EQ(level3->load.kind, kLoadJpeg);
  // Read through the script object, because the sprite's own context stays unbound for an image,
  // as the last check shows.
  const SecurityContextRecord* record = RecordOf(level3->scriptObject->securityContext());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->url.text.Data(), Url("b.test", "/pic.jpg"));
  EXPECT_TRUE(record->provisional);
  EXPECT_EQ(record->SandboxType(), kSandboxRemote);
  EXPECT_EQ(RecordOf(&level3->security), nullptr) << "the generated movie is not bound as a movie of its own";
}

// Local files are for local-with-file movies: a local-with-network movie and
// a remote one are refused them, for data (onData(undefined)) and for a clip
// loader's movie (onLoadError "IllegalRequest"); nothing of the file is read.
TEST_F(LoadedMovieSecurityTest, OnlyALocalWithFileMovieMayReadLocalFiles) {
  enum Root { kFileRoot, kNetworkRoot, kRemoteRoot };
  struct Case {
    Root root;
    bool withLoader;  // a movie into a level with a listener, else a data load
    // The whole call for a data load, but only the beginning of the first call for a movie, since
    // more may follow "onLoadStart".
    std::string heard;
  };
  const Case cases[] = {
      {kFileRoot, false, "k=v"},
      {kNetworkRoot, false, "<undefined>"},
      {kRemoteRoot, false, "<undefined>"},
      {kFileRoot, true, "onLoadStart"},
      {kRemoteRoot, true, "onLoadError <undefined> IllegalRequest 0"},
  };
  loads_.Serve("/root.vxm", Movie(8), 4096, false);
  TempFile dataFile("data.txt", Bytes{'k', '=', 'v'});
  TempFile movieFile("m.vxm", Movie(8));
  for (const Case& c : cases) {
    FreshPlayer();
    TempFile fileRoot("root.vxm", Movie(8, c.root == kNetworkRoot ? kUseNetwork : 0, true));
    Sprite* root = OpenRoot(c.root == kRemoteRoot ? Url("a.test", "/root.vxm") : fileRoot.url());
    const int32_t sandbox = c.root == kFileRoot      ? kSandboxLocalWithFile
                            : c.root == kNetworkRoot ? kSandboxLocalWithNetwork
                                                     : kSandboxRemote;
    ASSERT_EQ(SandboxOf(root), sandbox);
    const std::string label = std::string(SandboxTypeName(sandbox)) + (c.withLoader ? " movie" : " data");
    if (c.withLoader) {
      ScriptObject* listener = Recording("broadcastMessage", 0);
      ScriptValue level;
      level.SetInt(*player_, 2);
      Request(movieFile.url(), "_level2", 0, nullptr, NewClipLoaderRecord(*player_, level, listener),
              [] { return !g_calls.empty(); });
      // Stops here when nothing was heard, because front() of an empty vector is undefined.
      ASSERT_FALSE(g_calls.empty()) << label;
      EXPECT_EQ(g_calls.front().substr(0, c.heard.size()), c.heard) << label;
      // Only the file root gets a level; the refused request ends before one is made.
      EXPECT_EQ(player_->FindLevel(2) != nullptr, c.root == kFileRoot) << label;
    } else {
      ScriptObject* data = Recording("onData", kClassLoadVars);
      data->SetSecurityContext(&root->security);
      Request(dataFile.url(), "", 0x80, data, nullptr, [] { return !g_calls.empty(); });
      EXPECT_EQ(g_calls, (std::vector<std::string>{c.heard})) << label;
    }
  }
}

// A data load refused after its fetch began (another domain's data without
// its policy) tells its object once, whichever way the load went: judged
// before the fetch (an object of the movie) or only at the fetch's final
// URL (an object of no context).
TEST_F(LoadedMovieSecurityTest, ARefusedDataLoadTellsItsObjectOnce) {
  struct Case {
    int version;
    bool objectOfTheMovie;
  };
  const Case cases[] = {{6, false}, {7, false}, {8, false}, {7, true}, {8, true}};
  // The data is there to be had on b.test, so a refusal that let it slip through would show as
  // "k=v".
  Route("/data.txt", {{"b.test", "k=v", ""}});
  // No host publishes a policy in any of the cases.
  Route("/crossdomain.xml", {});
  for (const Case& c : cases) {
    FreshPlayer();
    const Bytes movie = Movie(c.version);
    Route("/root.vxm", {{"a.test", std::string(movie.begin(), movie.end()), ""}});
    Sprite* root = OpenRoot(Url("a.test", "/root.vxm"));
    ASSERT_EQ(SandboxOf(root), kSandboxRemote);
    ScriptObject* data = Recording("onData", kClassLoadVars);
    if (c.objectOfTheMovie) data->SetSecurityContext(&root->security);
    // Makes sure the two kinds of case really differ; if objects without a context had an owner,
    // both kinds would take the same way and the table would prove less than it seems to.
    ASSERT_EQ(data->GetSecurityOwner() == nullptr, !c.objectOfTheMovie);
    // Returns at the first recorded call, so a second one could not be seen yet; the rounds below
    // give it the chance to arrive.
    Request(Url("b.test", "/data.txt"), "", 0x80, data, nullptr, [] { return !g_calls.empty(); });
    // Later frames and stream messages bring nothing more.
    for (int i = 0; i < 5; ++i) {
      globals_.streams->WaitForMessage(20);
      player_->DispatchStreamMessages();
      player_->now += 100;
      player_->DoFrame(true);
    }
    // Compares the whole list, so a repeated onData fails just as a missing one does.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"<undefined>"}))
        << "version " << c.version << (c.objectOfTheMovie ? ", object of the movie" : ", object of no context");
  }
}

}  // namespace
}  // namespace vxm::test
