// The interim settings file: carried into the settings store once, and the
// sandbox's later settings written to the store instead.
#include <gtest/gtest.h>

#include <string>

#include "core/script/conversions.h"
#include "core/memory/mem_alloc.h"
#include "net/global_settings.h"
#include "platform/system/storage_files.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/security_registry.h"
#include "server/settings/storage_services.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

// Runs several players in turn over one temporary user folder to check what passes from the
// interim settings file into the store, and what the store keeps from one player to the next. The
// tests write the file or call the sandbox, start a player, and then read the store through its
// services.
class SettingsCarryOverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folders_.path().empty()); }
  void TearDown() override { delete player_; }
  // Ends the previous player before starting the next, so two never use the folder together. The
  // returned services belong to the new player, so a pointer from an earlier call must be
  // replaced, as the tests do. The checks are EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  StorageServices* NewPlayer() {
    delete player_;
    player_ = new Player(&globals_);
    EXPECT_TRUE(player_->Init());
    const tools::Bytes movie = tools::FramesScriptMovie({"Stop\n"});
    EXPECT_TRUE(player_->PlayRootMovieBytes(movie.data(), movie.size(), "http://example.com/m.vxm"));
    return StorageServices::Of(*player_);
  }
  // The converted text is the caller's to free, so it is copied into a string first; null reads as
  // empty.
  std::string Text(StorageServices* services, const char* name) {
    char* text = ValueToCString(*player_, services->settings.store.GetSetting("", name));
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }

  test::TempUserFolders folders_;
  PlayerGlobals globals_;
  Player* player_ = nullptr;
};

TEST_F(SettingsCarryOverTest, TheOldFileIsCarriedOverOnce) {
  const std::string path = GlobalSettings::DefaultPath();
  // Makes sure the file written below lies inside the temporary folder and not in the user's own
  // configuration.
  ASSERT_EQ(path, folders_.path() + "/config/vexil/settings.ini");
  {
    // The block ends this object before a player starts and takes the file over.
    GlobalSettings old(path);
    ASSERT_TRUE(old.SetGlobalSetting("localSecPath", "/home/u/m.vxm"));
    ASSERT_TRUE(old.SetGlobalNumber("localSecPathTime", 1234.5));
  }
  StorageServices* services = NewPlayer();
  EXPECT_EQ(Text(services, "localSecPath"), "/home/u/m.vxm");
  EXPECT_EQ(ValueToNumber(*player_, services->settings.store.GetSetting("", "localSecPathTime")), 1234.5);
  EXPECT_FALSE(StorageFileSize(path.c_str(), nullptr));
  // The file is renamed, not deleted: its content stays under the ".carried" name, while the old
  // path is free again.
  EXPECT_TRUE(StorageFileSize((path + ".carried").c_str(), nullptr));
  // A later file does not overwrite what the store holds.
  {
    GlobalSettings again(path);
    ASSERT_TRUE(again.SetGlobalSetting("localSecPath", "/elsewhere.vxm"));
  }
  services = NewPlayer();
  EXPECT_EQ(Text(services, "localSecPath"), "/home/u/m.vxm");
}

TEST_F(SettingsCarryOverTest, TheSandboxWritesIntoTheStore) {
  StorageServices* services = NewPlayer();
  player_->securityRegistry()->OpenLocalSecuritySettings("/home/u/warned.vxm");
  EXPECT_EQ(Text(services, "localSecPath"), "/home/u/warned.vxm");
  // The time is taken during the call, so only its being set can be checked.
  EXPECT_GT(ValueToNumber(*player_, services->settings.store.GetSetting("", "localSecPathTime")), 0);
  EXPECT_FALSE(StorageFileSize(GlobalSettings::DefaultPath().c_str(), nullptr)) << "no new interim file";
  // Kept across players.
  services = NewPlayer();
  EXPECT_EQ(Text(services, "localSecPath"), "/home/u/warned.vxm");
}

}  // namespace
}  // namespace vxm
