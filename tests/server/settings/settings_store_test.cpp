// The settings store and the storage limits: defaults of a first run, the
// administrator's levels, answers kept across players, and the one-time
// camera and microphone answer.
#include <gtest/gtest.h>

#include <string>

#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/security/security_registry.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "platform/system/storage_files.h"
#include "player/movie/sprite.h"
#include "server/settings/storage_services.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tests/tools/run_in_process.h"

namespace vxm {
namespace {

// Each test has user folders and globals of its own, and a new player stands for a new run:
// NewPlayer replaces player_ but keeps folders_ and globals_, so what one player stored can be
// looked for with the next.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    NewPlayer();
  }
  void TearDown() override { delete player_; }

  // A player whose level 0 plays a movie from url.
  void NewPlayer(const std::string& url = "http://example.com/m.vxm") {
    // The old player goes first, so the new one starts from what it left in the user folders; on
    // the first call player_ is null and the delete does nothing. services_ is fetched again below
    // because it came from the deleted player.
    delete player_;
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    const tools::Bytes movie = tools::FramesScriptMovie({"Stop\n"});
    ASSERT_TRUE(player_->PlayRootMovieBytes(movie.data(), movie.size(), url.c_str()));
    services_ = StorageServices::Of(*player_);
    ASSERT_NE(services_, nullptr);
  }
  SecurityContext* Root() { return &player_->levelZero()->security; }
  SettingsStore& store() { return services_->settings.store; }
  double Number(const std::string& domain, const char* name) {
    return ValueToNumber(*player_, store().GetSetting(domain, name));
  }
  bool Bool(const std::string& domain, const char* name) {
    return ToBoolean(*player_, store().GetSetting(domain, name));
  }

  test::TempUserFolders folders_;
  PlayerGlobals globals_;
  Player* player_ = nullptr;
  StorageServices* services_ = nullptr;
};

TEST_F(SettingsStoreTest, FirstRunGivesTheDefaults) {
  EXPECT_EQ(SettingsStore::DomainOf(Root()), "example.com");
  // The limit is in bytes and klimit in units of 1024: 100 * 1024 = 102400.
  EXPECT_EQ(services_->settings.GetStorageLimit(Root()), 102400);
  EXPECT_FALSE(Bool("example.com", "allow"));
  EXPECT_FALSE(Bool("example.com", "always"));
  EXPECT_EQ(Number("example.com", "klimit"), 100);
  EXPECT_EQ(Number("", "gain"), 50);
  EXPECT_TRUE(Bool("", "allowThirdPartyLSOAccess"));
  EXPECT_TRUE(store().GetSetting("", "trustedPaths").IsObject());
}

TEST_F(SettingsStoreTest, AdministratorLevelsBoundTheDomainsLimit) {
  struct Case {
    int adminLevel;
    double klimit;
    int32_t expected;
  };
  // At level 0 the domain's klimit decides: 10 gives 10 * 1024 = 10240, while -1 and -2 come back
  // unscaled. Level 3 caps at 102400, so 1000 and -2 both come down to it and 10 stays 10240.
  // Level 5 caps at 10240000, which cuts 20000 * 1024. Level 1 gives 0 in both of its rows.
  const Case cases[] = {
      {0, 100, 102400}, {0, -2, -2},        {0, -1, -1},     {0, 10, 10240},   {3, -2, 102400},
      {3, 10, 10240},   {3, 1000, 102400},  {1, 100, 0},     {1, -2, 0},       {2, -1, -1},
      {5, 20000, 10240000}, {7, 5, 5120},
  };
  for (const Case& c : cases) {
    globals_.settings.localStorageLimit = c.adminLevel;
    ScriptValue v = ScriptValue::Undefined();
    v.AssignNumber(*player_, c.klimit);
    // The override flag makes each case replace the klimit of the case before; without it the
    // stored value would stay.
    store().SetSetting("example.com", "klimit", v, true);
    v.Clear();
    EXPECT_EQ(services_->settings.GetStorageLimit(Root()), c.expected) << c.adminLevel << " " << c.klimit;
  }
  // The settings site itself is bound only by the administrator.
  SecurityContext* system = player_->securityRegistry()->SystemContext();
  globals_.settings.localStorageLimit = 1;
  // Level 1 turns a domain's limit to 0 but leaves the system context at -2; level 3 brings both
  // down to 102400. The same player follows each change of level, so the level must not be kept
  // from start-up.
  EXPECT_EQ(services_->settings.GetStorageLimit(system), -2);
  globals_.settings.localStorageLimit = 3;
  EXPECT_EQ(services_->settings.GetStorageLimit(system), 102400);
  globals_.settings.localStorageLimit = 0;
  EXPECT_EQ(services_->settings.GetStorageLimit(system), -2);
}

TEST_F(SettingsStoreTest, AnswersAreKeptAcrossPlayers) {
  ScriptValue v = ScriptValue::Undefined();
  v.AssignNumber(*player_, 10);
  store().SetSetting("example.com", "klimit", v, true);
  v.Clear();
  store().SetSetting("example.com", "allow", ScriptValue::Bool(true), true);
  // Stored with the allow because an allow without always does not outlast its run.
  store().SetSetting("example.com", "always", ScriptValue::Bool(true), true);
  store().SetSetting("other.org", "allow", ScriptValue::Bool(true), true);
  NewPlayer();
  EXPECT_EQ(services_->settings.GetStorageLimit(Root()), 10240);
  EXPECT_TRUE(Bool("example.com", "allow"));
  // Set without override: a stored value stays.
  store().SetSetting("example.com", "allow", ScriptValue::Bool(false), false);
  EXPECT_TRUE(Bool("example.com", "allow"));
  // Every domain written is noted in the global object.
  ScriptValue domains = store().GetSetting("", "domains");
  ASSERT_TRUE(domains.IsObject());
  // The player before this one wrote other.org, so finding it here shows that the list of domains
  // is kept as well.
  EXPECT_NE(domains.Object()->GetPropertyByName(*player_, "other.org"), nullptr);
}

TEST_F(SettingsStoreTest, AnAllowWithoutAlwaysHoldsForOneRun) {
  store().InitDomain("example.com");
  store().SetSetting("example.com", "allow", ScriptValue::Bool(true), true);
  // A second InitDomain in the same run must leave the answer alone. It is gone after the next
  // run's InitDomain because always is still at its default of false.
  store().InitDomain("example.com");
  EXPECT_TRUE(Bool("example.com", "allow")) << "this run keeps it";
  NewPlayer();
  store().InitDomain("example.com");
  EXPECT_FALSE(Bool("example.com", "allow")) << "the next run asks again";
}

TEST_F(SettingsStoreTest, SettingsLiveInTheReservedAreaOfTheProductFolder) {
  store().InitGlobals();
  delete player_;
  // Set to null because NewPlayer and TearDown delete player_ again.
  player_ = nullptr;
  uint64_t size = 0;
  const std::string file = folders_.data() + "/vexil/vexil.invalid/support/vexilplayer/sys/settings.sol";
  EXPECT_TRUE(StorageFileSize(file.c_str(), &size)) << file;
  EXPECT_GT(size, 100u);
  NewPlayer();
}

// The local paths the user trusts (property names of the global
// "trustedPaths") make the movies at and below them localTrusted in the next
// run; a neighbouring folder and other files stay localWithFile.
TEST_F(SettingsStoreTest, TrustedPathsDecideTheSandboxOfLocalMovies) {
  const std::string base = folders_.path();
  ASSERT_EQ(std::system(("mkdir -p '" + base + "/trusted/sub' '" + base + "/trustedx'").c_str()), 0);
  ScriptValue list = ScriptValue::Undefined();
  ASSERT_TRUE(list.AssignNewObject(*player_));
  ASSERT_TRUE(list.Object()->PutBoolByName(*player_, (base + "/trusted").c_str(), true));
  // An entry may be a plain path or a file URL; this one names a single file, so /one.vxm is
  // trusted and /two.vxm beside it is not.
  ASSERT_TRUE(list.Object()->PutBoolByName(*player_, ("file://" + base + "/one.vxm").c_str(), true));
  store().SetSetting("", "trustedPaths", list, true);
  list.Clear();
  // The runs below have players of their own and learn the list from the user folders, so this
  // player is ended before they start.
  delete player_;
  player_ = nullptr;

  const tools::Bytes movie =
      tools::FramesScriptMovie({"Push \"System\"\nReadVariable\nPush \"security\"\nReadMember\n"
                         "Push \"sandboxType\"\nReadMember\nTrace\nStop\n"});
  const struct {
    const char* path;
    const char* sandbox;
  } cases[] = {
      {"/trusted/m.vxm", "localTrusted"},  {"/trusted/sub/m.vxm", "localTrusted"},
      {"/one.vxm", "localTrusted"},        {"/trustedx/m.vxm", "localWithFile"},
      {"/two.vxm", "localWithFile"},
  };
  for (const auto& c : cases) {
    const std::string path = base + c.path;
    tools::WriteBytes(path, movie);
    const tools::RunResult r = tools::RunTool({"--trace", "--frames", "2", path});
    EXPECT_EQ(r.code, 0) << r.err;
    // The movie traces once and stops, so two frames still give one line and the whole output can
    // be compared.
    EXPECT_EQ(r.out, "trace: " + std::string(c.sandbox) + "\n") << c.path;
  }
  NewPlayer();
}

}  // namespace
}  // namespace vxm
