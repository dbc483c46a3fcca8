/*
 * Binds movies to the security registry's records and checks what they may reach of each other.
 * Movie() puts a URL and version on a level's sprite and binds it; the tests then read the domain,
 * sandbox type and record behind the sprite's context, or pass two contexts to CanAccessContext
 * with the requester first and the target second. The records hang on the player, so state built
 * up by one set of movies lasts until that player is deleted.
 */
#include "player/security/movie_security.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/security/security_registry.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"

namespace vxm::test {
namespace {

// The player keeps a pointer to globals_, which therefore has to outlive it: TearDown deletes the
// player while the fixture's members still exist. A test that wants an empty registry calls
// TearDown and SetUp itself, in that order, and must not use player_ or old sprites in between.
class MovieSecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    globals_.localSandbox->value = 1;
  }
  void TearDown() override { delete player_; }

  // Level n carrying a movie of url and version, bound to its record.
  Sprite* Movie(int32_t level, const char* url, int version, int localRequest = kLocalFileAccess) {
    Sprite* s = player_->GetOrCreateLevel(level, true, false);
    EXPECT_NE(s, nullptr);
    // The sprite owns its URL as a heap string, so the previous one is released before a fresh
    // copy takes its place.
    MemFree(s->url);
    s->url = StrDup(url);
    s->version = version;
    // Binding receives no URL or version of its own, so both have to be on the sprite before this
    // call.
    BindMovieSecurity(*player_, s, localRequest);
    return s;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
};

TEST_F(MovieSecurityTest, MoviesStandForTheRegistryRecordsOfTheirUrlAndVersion) {
  Sprite* a = Movie(0, "http://w.a.example/one.vxm", 8);
  Sprite* b = Movie(1, "http://w.a.example/two.vxm", 8);
  Sprite* c = Movie(2, "http://x.a.example/three.vxm", 8);
  Sprite* d = Movie(3, "file:///tmp/local.vxm", 8);
  SecurityContextRecord* ra = RecordOf(&a->security);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(RecordOf(&b->security), nullptr);
  EXPECT_NE(ra, RecordOf(&b->security));  // one context per movie URL
  EXPECT_EQ(a->security.domain, b->security.domain);  // one domain record per exact domain
  EXPECT_NE(a->security.domain, c->security.domain);
  // The movie's context and its record share one domain pointer; comparing addresses is enough to
  // tell whether two movies are of the same domain.
  EXPECT_EQ(a->security.domain, ra->Domain(0));
  EXPECT_EQ(a->security.version, 8);
  EXPECT_EQ(d->security.sandboxType, kSandboxLocalWithFile);
  EXPECT_TRUE(d->security.fileUrl);
  EXPECT_EQ(a->security.sandboxType, kSandboxRemote);
  // The movie's script object points at the movie's own context, which now
  // stands for the record.
  ASSERT_NE(a->scriptObject, nullptr);
  EXPECT_EQ(RecordOf(a->scriptObject->securityContext()), ra);
}

// At version 6 the hosts w.a.b.example and x.a.b.example fall to one domain record, because
// exactDomains is false. Version 7 matches whole hosts, so y.a.b.example gets a record apart from
// theirs.
TEST_F(MovieSecurityTest, OldMoviesShareTheirSuperdomainRecord) {
  Sprite* a = Movie(0, "http://w.a.b.example/one.vxm", 6);
  Sprite* b = Movie(1, "http://x.a.b.example/two.vxm", 6);
  EXPECT_EQ(a->security.domain, b->security.domain);
  EXPECT_FALSE(a->security.exactDomains);
  Sprite* c = Movie(2, "http://y.a.b.example/three.vxm", 7);
  EXPECT_NE(c->security.domain, a->security.domain);
  EXPECT_TRUE(c->security.exactDomains);
}

TEST_F(MovieSecurityTest, AccessBetweenMovies) {
  struct Case {
    const char* requester;
    int requesterVersion;
    const char* target;
    int targetVersion;
    bool allowed;
  };
  // Rows three and four differ only in the target's version: 5 reaching 5 passes across domains, 5
  // reaching 6 does not, so both sides have to be old.
  const Case cases[] = {
      {"http://a.example/1.vxm", 8, "http://a.example/2.vxm", 8, true},
      {"http://a.example/1.vxm", 8, "http://b.example/2.vxm", 8, false},
      {"http://a.example/1.vxm", 5, "http://b.example/2.vxm", 5, true},   // both below 6
      {"http://a.example/1.vxm", 5, "http://b.example/2.vxm", 6, false},
      {"file:///tmp/1.vxm", 8, "http://b.example/2.vxm", 8, false},      // localWithFile -> remote
      {"http://a.example/1.vxm", 8, "file:///tmp/2.vxm", 8, false},
  };
  for (const Case& c : cases) {
    // Every case reuses levels 0 and 1, so a new player keeps the sprites and records of one row
    // from deciding the next.
    TearDown();
    SetUp();
    Sprite* r = Movie(0, c.requester, c.requesterVersion);
    Sprite* t = Movie(1, c.target, c.targetVersion);
    EXPECT_EQ(CanAccessContext(*player_, &r->security, &t->security, true), c.allowed)
        << c.requester << " v" << c.requesterVersion << " -> " << c.target << " v" << c.targetVersion;
  }
}

TEST_F(MovieSecurityTest, AllowDomainOnTheTargetsRecordLetsAnotherDomainIn) {
  Sprite* r = Movie(0, "http://a.example/1.vxm", 8);
  Sprite* t = Movie(1, "http://b.example/2.vxm", 8);
  EXPECT_FALSE(CanAccessContext(*player_, &r->security, &t->security, true));
  // The grant goes on the target's record after both movies were bound. The next check passes
  // without binding again, so access follows the record's present state.
  player_->securityRegistry()->AllowDomain(RecordOf(&t->security), "a.example", false);
  EXPECT_TRUE(CanAccessContext(*player_, &r->security, &t->security, true));
  EXPECT_FALSE(CanAccessContext(*player_, &t->security, &r->security, true));  // one way only
}

TEST_F(MovieSecurityTest, ContextForLoadedContentIsProvisionalUntilTheMovieIsKnown) {
  SecurityContextRecord* early = ContextForLoadedContent(*player_, "http://c.example/pic.jpg", 0);
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(early->provisional);
  // Asked for with version 0, the content gets a record of version 5 that is marked provisional.
  EXPECT_EQ(early->version, 5);
  Sprite* known = Movie(0, "http://c.example/m.vxm", 8);
  EXPECT_EQ(ContextForLoadedContent(*player_, "http://c.example/m.vxm", 8), RecordOf(&known->security));
  EXPECT_FALSE(RecordOf(&known->security)->provisional);
  // A provisional target is reachable only when the caller trusts it.
  Sprite* other = Movie(1, "http://d.example/m.vxm", 8);
  EXPECT_TRUE(CanAccessContext(*player_, &other->security, early, true));
  EXPECT_FALSE(CanAccessContext(*player_, &other->security, early, false));
}

TEST_F(MovieSecurityTest, GlobalObjectsOfEveryDomainInRegistryOrder) {
  Sprite* a = Movie(0, "http://a.example/1.vxm", 8);
  Sprite* b = Movie(1, "http://b.example/2.vxm", 8);
  Movie(2, "http://a.example/3.vxm", 8);  // same record as the first
  ScriptObject* globals[2] = {};
  Sprite* movies[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    // GetGlobalObject takes no context and answers for the current one, so each movie's context is
    // made current first.
    player_->SetCurrentSecurityContext(&movies[i]->security);
    globals[i] = player_->GetGlobalObject(true);
    ASSERT_NE(globals[i], nullptr);
  }
  player_->SetCurrentSecurityContext(nullptr);
  EXPECT_NE(globals[0], globals[1]);
  std::vector<ScriptObject*> all;
  CollectGlobalObjects(*player_, &all);
  // Three movies give two objects, since the third shares the a.example domain with the first.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], globals[0]);
  EXPECT_EQ(all[1], globals[1]);
}

}  // namespace
}  // namespace vxm::test
