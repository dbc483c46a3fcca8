// Import libraries loaded by a real player: the library named by an import
// tag comes over a loopback HTTP server (origins a.test and b.test through
// the HTTP client's resolver map) into a hidden level, once, and its
// exports reach the importer only when the sandbox lets the importer ask
// for it and read it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "platform/net/http_fetch.h"
#include "player/movie/character.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/net/loopback_hosts.h"
#include "tests/player/loading/loopback_loads.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {
namespace {

using tools::Bytes;

class ImportLibraryLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loads_.Start());
    port_ = std::to_string(loads_.server().port());
    ResolveToLoopback(loads_.server().port(), {"a.test", "b.test"});
    FreshPlayer();
  }
  void FreshPlayer() {
    delete player_;
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 550, 0, 400};
  }
  void TearDown() override {
    delete player_;
    loads_.Stop();
    SetHttpTestOverrides(nullptr, nullptr);
  }
  std::string Url(const char* host, const std::string& path) {
    return std::string("http://") + host + ":" + port_ + path;
  }
  // Exports shape 1 as "Box".
  static Bytes Library() {
    tools::MovieBuilder b(7);
    tools::ShapeDef shape;
    shape.id = 1;
    shape.bounds = {0, 200, 0, 100, -1};
    b.tags().Tag(tools::EncodeShape(shape)).Tag(tools::EncodeExports({{1, "Box"}})).FrameEnd();
    return b.Build();
  }
  // Imports "Box" from url as character 10 and places it.
  static Bytes Importer(const std::string& url) {
    tools::MovieBuilder b(7);
    tools::Placement p;
    p.characterId = 10;
    p.depth = 1;
    b.tags().Tag(tools::EncodeImports(url, {{10, "Box"}})).Tag(tools::EncodePlacement(p)).FrameEnd().FrameEnd();
    return b.Build();
  }
  // Answers path by the host asked for (other hosts get 404).
  void Route(const std::string& path, const std::string& host, const std::string& body,
             const std::string& headers = "") {
    loads_.server().Route(path, [host, body, headers](const TestHttpRequest& request, TestHttpConnection& c) {
      const bool mine = request.Header("host").rfind(host + ":", 0) == 0;
      c.Send(mine ? TestHttpServer::Answer(200, body, headers) : TestHttpServer::Answer(404, "none"));
    });
  }
  static std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
  // Runs frames until the movie's import is settled (or the time is up).
  bool RunUntilImportSettled(Sprite* importer) {
    return LoopbackLoads::Pump(*player_, [&] {
      player_->now += 100;
      player_->DoFrame(true);
      return importer->headerRead && importer->importSource == -1 && importer->currentFrame >= 0;
    });
  }
  Sprite* OpenRoot(const std::string& url) {
    EXPECT_TRUE(player_->OpenRootMovie(url.c_str(), false));
    Sprite* root = player_->levelZero();
    EXPECT_TRUE(RunUntilImportSettled(root));
    return root;
  }
  // The movie whose export character 10 of the importer resolves to (the
  // lookup follows the placeholder), or null.
  Sprite* Library(Sprite* importer) {
    Character* found = importer->FindCharacter(10);
    if (found == nullptr || found->movie == nullptr || found->movie == static_cast<Movie*>(importer)) return nullptr;
    return static_cast<Sprite*>(found->movie);
  }

  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  LoopbackLoads loads_;
  std::string port_;
};

TEST_F(ImportLibraryLoadTest, ALibraryIsLoadedOnceIntoAHiddenLevel) {
  Route("/root.vxm", "a.test", Text(Importer("lib.vxm")));
  Route("/second.vxm", "a.test", Text(Importer("LIB.vxm")));
  Route("/lib.vxm", "a.test", Text(Library()));
  Sprite* root = OpenRoot(Url("a.test", "/root.vxm"));
  Sprite* library = Library(root);
  ASSERT_NE(library, nullptr) << "the placeholder resolves to the library's export";
  EXPECT_TRUE(library->notDisplayed);
  EXPECT_GE(library->depth, Player::kFirstImportLibraryLevel);
  EXPECT_EQ(player_->FindLevel(library->depth), nullptr) << "no level a script could name";
  EXPECT_STREQ(library->url, Url("a.test", "/lib.vxm").c_str());
  const SecurityContextRecord* record = RecordOf(&library->security);
  ASSERT_NE(record, nullptr) << "the library is bound like any loaded movie";
  EXPECT_EQ(record->SandboxType(), kSandboxRemote);
  int level = -1;
  EXPECT_EQ(player_->FindLoadedMovieByUrl("Lib.VXM", &level), library) << "resolved, ignoring case";
  EXPECT_EQ(level, library->depth);

  // A second importer of the same origin finds it: nothing is fetched again.
  ASSERT_EQ(player_->GetUrl(Url("a.test", "/second.vxm").c_str(), "_level1", nullptr, 0, nullptr, 0, nullptr), 1);
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] { return player_->FindLevel(1) != nullptr; }));
  Sprite* second = player_->FindLevel(1);
  ASSERT_TRUE(RunUntilImportSettled(second));
  EXPECT_EQ(Library(second), library);
  EXPECT_EQ(loads_.server().CountRequests("/lib.vxm"), 1);
}

TEST_F(ImportLibraryLoadTest, ALibraryOfAnotherDomainIsReadOnlyWithItsConsent) {
  struct Case {
    const char* policy;  // b.test's policy file, or null
    bool imported;
  };
  const Case cases[] = {
      {nullptr, false},
      {"<cross-domain-policy><allow-access-from domain=\"a.test\"/></cross-domain-policy>", true},
  };
  Route("/lib.vxm", "b.test", Text(Library()));
  for (const Case& c : cases) {
    FreshPlayer();
    Route("/root.vxm", "a.test", Text(Importer(Url("b.test", "/lib.vxm"))));
    Route("/crossdomain.xml", c.policy != nullptr ? "b.test" : "nobody", c.policy != nullptr ? c.policy : "",
          "Content-Type: text/xml\r\n");
    Sprite* root = OpenRoot(Url("a.test", "/root.vxm"));
    EXPECT_EQ(Library(root) != nullptr, c.imported) << (c.policy != nullptr ? "with a policy" : "without");
    EXPECT_EQ(root->importSource, -1) << "a denied import releases the timeline";
    const int32_t frame = root->currentFrame;
    for (int i = 0; i < 3; ++i) {
      player_->now += 1000;
      player_->DoFrame(true);
    }
    EXPECT_NE(root->currentFrame, frame) << "the movie plays on";
  }
}

TEST_F(ImportLibraryLoadTest, ALocalWithFileMovieMayNotImportFromTheNetwork) {
  Route("/lib.vxm", "a.test", Text(Library()));
  TempFile root("root.vxm", Importer(Url("a.test", "/lib.vxm")));
  TempFile localLibrary("lib.vxm", Library());
  Sprite* level0 = OpenRoot(root.url());
  ASSERT_EQ(RecordOf(&level0->security)->SandboxType(), kSandboxLocalWithFile);
  EXPECT_EQ(Library(level0), nullptr);
  EXPECT_EQ(loads_.server().CountRequests("/lib.vxm"), 0) << "the request filter refused it";
  // A library beside it on disk is fine.
  TempFile second("second.vxm", Importer(localLibrary.url()));
  ASSERT_EQ(player_->GetUrl(second.url().c_str(), "_level1", nullptr, 0, nullptr, 0, nullptr), 1);
  Sprite* level1 = player_->FindLevel(1);
  ASSERT_NE(level1, nullptr);
  ASSERT_TRUE(RunUntilImportSettled(level1));
  EXPECT_NE(Library(level1), nullptr);
}

}  // namespace
}  // namespace vxm::test
