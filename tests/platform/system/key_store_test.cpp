/*
 * Writes keys and values through one store and reads them back through another on the same path,
 * so that what is checked has been through the file. The fixture gives each test a fresh folder;
 * the tests then cover refused names, a write that fails, and several stores changing one file in
 * turn.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system/key_store.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

class KeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
  }
  void TearDown() override {
    chmod(root_.c_str(), 0755);  // so that the folder can be removed
  }
  test::TempFolder temp_{"vxm_keys_"};
  std::string root_;
};

constexpr char kRecent[] = "HKEY_CURRENT_USER\\Software\\Corvanta\\VexilPlayer";

TEST_F(KeyStoreTest, ValuesPersistAndCompareWithoutCase) {
  const std::string path = root_ + "/cfg/vexil/keys.ini";
  {
    // The inner scope ends this store before the next one opens. The folders cfg and vexil do not
    // exist yet, so the first successful SetValue also depends on their being made.
    KeyStore store(path);
    EXPECT_FALSE(store.HasKey(kRecent));
    ASSERT_TRUE(store.SetValue(kRecent, "RecentMovie1", "/home/u/a.vxm"));
    // Line breaks and a backslash could be taken for the end of an entry or for an escape; they
    // must come back unchanged.
    ASSERT_TRUE(store.SetValue(kRecent, "RecentMovie2", "line1\nline2\\end\r"));
    // An empty value name is allowed, unlike an empty key.
    ASSERT_TRUE(store.SetValue("HKEY_CLASSES_ROOT\\.vxm", "", "TremlorVexil.TremlorVexil"));
  }
  KeyStore again(path);
  std::string value;
  ASSERT_TRUE(again.GetValue("hkey_current_user\\software\\corvanta\\vexilplayer", "recentmovie1", &value));
  EXPECT_EQ(value, "/home/u/a.vxm");
  ASSERT_TRUE(again.GetValue(kRecent, "RecentMovie2", &value));
  EXPECT_EQ(value, "line1\nline2\\end\r");
  ASSERT_TRUE(again.GetValue("HKEY_CLASSES_ROOT\\.VXM", "", &value));
  EXPECT_EQ(value, "TremlorVexil.TremlorVexil");
  EXPECT_FALSE(again.GetValue(kRecent, "RecentMovie3", &value));
  EXPECT_TRUE(again.DeleteValue(kRecent, "RecentMovie1"));
  EXPECT_FALSE(again.DeleteValue(kRecent, "RecentMovie1"));
  // A third store shows that the deletion reached the file, not only the memory of `again`, and
  // that the neighbouring value survived.
  KeyStore third(path);
  EXPECT_FALSE(third.GetValue(kRecent, "RecentMovie1", &value));
  EXPECT_TRUE(third.GetValue(kRecent, "RecentMovie2", &value));
}

TEST_F(KeyStoreTest, RefusesTextThatCannotBeStored) {
  KeyStore store(root_ + "/keys.ini");
  EXPECT_FALSE(store.SetValue("", "a", "b"));
  EXPECT_FALSE(store.SetValue("key\nline", "a", "b"));
  EXPECT_FALSE(store.SetValue("key]", "a", "b"));
  EXPECT_FALSE(store.SetValue("key", "a=b", "c"));
  EXPECT_FALSE(store.SetValue("key", "[x", "c"));
  // The last two calls named a valid key and failed on the value name alone; even so the key must
  // not appear.
  EXPECT_FALSE(store.HasKey("key"));
}

TEST_F(KeyStoreTest, AFailedWriteKeepsNothing) {
  const std::string folder = root_ + "/locked";
  // Mode 0500 lets the owner enter and list the folder but not create a file in it.
  ASSERT_EQ(mkdir(folder.c_str(), 0500), 0);
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  KeyStore store(folder + "/keys.ini");
  EXPECT_FALSE(store.SetValue("key", "name", "value"));
  std::string value;
  // The value must not linger in memory either, or this store would report something the file
  // never got.
  EXPECT_FALSE(store.GetValue("key", "name", &value));
}

// Two stores of one file (the window's recent movies and the start-up's
// file associations, or two players): a change made through one keeps
// what the other wrote since it was read.
TEST_F(KeyStoreTest, AChangeKeepsWhatAnotherStoreOfTheFileWrote) {
  const std::string path = root_ + "/keys.ini";
  KeyStore recent(path);
  KeyStore associations(path);
  ASSERT_TRUE(associations.SetValue("HKEY_CLASSES_ROOT\\.vxm", "", "TremlorVexil.TremlorVexil"));
  // Both stores were opened before the file had any entry, so `recent` has not seen .vxm yet.
  // Writing back only what it knew would drop that entry; the same holds for .vxs at the deletion
  // below.
  ASSERT_TRUE(recent.SetValue(kRecent, "RecentMovie1", "/home/u/a.vxm"));
  ASSERT_TRUE(associations.SetValue("HKEY_CLASSES_ROOT\\.vxs", "", "VexilVideo.VexilVideo"));
  ASSERT_TRUE(recent.DeleteValue(kRecent, "RecentMovie1"));
  KeyStore file(path);
  std::string value;
  EXPECT_TRUE(file.GetValue("HKEY_CLASSES_ROOT\\.vxm", "", &value));
  EXPECT_TRUE(file.GetValue("HKEY_CLASSES_ROOT\\.vxs", "", &value));
  EXPECT_FALSE(file.GetValue(kRecent, "RecentMovie1", &value));
  EXPECT_TRUE(recent.GetValue("HKEY_CLASSES_ROOT\\.vxs", "", &value)) << "the change read the file first";
}

TEST_F(KeyStoreTest, DefaultPathIsUnderTheConfigHome) {
  const test::EnvironmentScope config("XDG_CONFIG_HOME", root_.c_str());
  EXPECT_EQ(KeyStore::DefaultPath(), root_ + "/vexil/keys.ini");
}

}  // namespace
}  // namespace vxm
