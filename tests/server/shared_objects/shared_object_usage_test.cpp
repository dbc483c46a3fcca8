// A domain's usage and its deletion (getDiskUsage and deleteAll of the
// settings): files counted at least 1 KB each, the settings' own folder
// never counted or emptied, live objects written again after a deletion.
#include <gtest/gtest.h>

#include <string>

#include "core/script/script_object.h"
#include "platform/system/storage_files.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/security_registry.h"
#include "server/shared_objects/shared_object_usage.h"
#include "server/settings/storage_services.h"
#include "tests/server/served_movie_test.h"

namespace vxm {
namespace {

// Each test starts from the served movie that the base fixture sets up and reaches shared objects
// through the storage services of its player.
class SharedObjectUsageTest : public test::ServedMovieTest {
 protected:
  void SetUp() override {
    ServedMovieTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    player_->currentContext = context_;
    services_ = StorageServices::Of(*player_);
    ASSERT_NE(services_, nullptr);
  }

  // A live object of the root movie holding one number, written.
  SharedObject* Stored(const char* name) {
    // The request takes its context from the root movie, so the object lands in that movie's
    // domain, the one the tests query as example.com.
    SharedObjectPathRequest request;
    request.context = static_cast<SecurityContextRecord*>(player_->levelZero()->security.record);
    request.name = name;
    request.lookup = true;
    SharedObjectPaths paths;
    EXPECT_TRUE(services_->BuildPaths(request, &paths));
    SharedObject* so = services_->CreateLocalObject(nullptr, paths, name, false, &player_->levelZero()->security);
    EXPECT_NE(so, nullptr);
    // ASSERT macros need a void function, so a null object is reported by EXPECT and handed back;
    // callers that use the result check it themselves.
    if (so == nullptr) return nullptr;
    so->data()->PutNumberByName(*player_, "v", 1);
    so->needsSave = true;
    // Flushing here puts the file on disk before the caller measures or deletes anything.
    EXPECT_EQ(so->Flush(false, 0), kFlushDone);
    return so;
  }

  StorageServices* services_ = nullptr;
};

TEST_F(SharedObjectUsageTest, UsageCountsEachFileAtLeastOneKilobyte) {
  EXPECT_EQ(GetDomainUsage(*services_, nullptr, "http://example.com/"), 0u);
  Stored("a");
  Stored("b");
  // Each object holds one small number, yet each file counts as 1024 bytes, so two files give
  // 2048.
  EXPECT_EQ(GetDomainUsage(*services_, nullptr, "http://example.com/"), 2048u);
  // The domain can be named by a security context instead of a URL; both ways must give the same
  // total.
  EXPECT_EQ(GetDomainUsage(*services_, &player_->levelZero()->security, nullptr), 2048u);
  EXPECT_EQ(GetDomainUsage(*services_, nullptr, "http://example.org/"), 0u);
}

TEST_F(SharedObjectUsageTest, DeletingADomainRemovesItsFilesAndLiveObjectsWriteAgain) {
  SharedObject* a = Stored("a");
  ASSERT_NE(a, nullptr);
  // The path is kept in a local string so that the checks before and after the deletion look at
  // the same file.
  const std::string file = a->currentFile;
  ASSERT_TRUE(StorageFileSize(file.c_str(), nullptr));
  DeleteDomainObjects(*services_, nullptr, "http://example.com/");
  EXPECT_FALSE(StorageFileSize(file.c_str(), nullptr));
  EXPECT_EQ(GetDomainUsage(*services_, nullptr, "http://example.com/"), 0u);
  // The live object must be marked unsaved once its file is gone; the flush below then brings the
  // file back at the same path.
  EXPECT_TRUE(a->needsSave);
  EXPECT_EQ(a->Flush(false, 0), kFlushDone);
  EXPECT_TRUE(StorageFileSize(file.c_str(), nullptr));
}

TEST_F(SharedObjectUsageTest, TheSettingsFolderIsNeitherCountedNorEmptied) {
  services_->settings.store.InitGlobals();
  SecurityContextRecord* system = player_->securityRegistry()->SystemContext();
  SharedObjectPathRequest request;
  request.context = system;
  request.name = "dummy";
  SharedObjectPaths paths;
  ASSERT_TRUE(services_->BuildPaths(request, &paths));
  // Two cuts at the last slash climb from the file to its folder's parent: a/b/c.sol gives a/b,
  // then a.
  const std::string folder = paths.productPath.substr(0, paths.productPath.rfind('/'));
  const std::string settingsFolder = folder.substr(0, folder.rfind('/'));
  EXPECT_TRUE(IsProtectedFolder(*services_, settingsFolder));
  EXPECT_EQ(GetFolderUsage(*services_, settingsFolder, std::string(), true), 0u);
  EXPECT_FALSE(DeleteFolderContents(*services_, settingsFolder, true));
  const std::string settingsFile = folders_.data() + "/vexil/vexil.invalid/support/vexilplayer/sys/settings.sol";
  // Checked after the refused deletion, this shows that the settings file is still on disk.
  EXPECT_TRUE(StorageFileSize(settingsFile.c_str(), nullptr)) << settingsFile;
  EXPECT_FALSE(IsProtectedFolder(*services_, services_->roots().objectRoot + "/example.com"));
  EXPECT_TRUE(IsProtectedFolder(*services_, services_->roots().objectRoot + "/vexil.invalid/pub/vorla/x"));
}

}  // namespace
}  // namespace vxm
