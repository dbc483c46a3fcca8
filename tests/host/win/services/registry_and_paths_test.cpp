/*
 * Checks how the host stores its settings and file associations under Windows-style registry
 * names, and how movie paths are converted between text encodings. The registry tests work on a
 * key file in a temporary folder and read the values back through the store, once through a second
 * store opened on the same file. The path test needs no folder, but it sets the system code page,
 * on which its later conversions depend.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "host/win/services/movie_paths.h"
#include "host/win/services/registry_writer.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

class RegistryWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
  }
  test::TempFolder temp_{"vxm_reg_"};
  std::string root_;
};

TEST_F(RegistryWriterTest, DefaultValuesOnlyWhenUnsetAndNamedValues) {
  KeyStore store(root_ + "/keys.ini");
  EXPECT_EQ(RegistryWriteString(&store, kClassesRoot, ".vxm", "Other.Player", false, nullptr), 1);
  // The flag asks to write only when no value is set. Keeping the old value still returns 1, so
  // the result does not tell whether anything was written.
  EXPECT_EQ(RegistryWriteString(&store, kClassesRoot, ".vxm", "TremlorVexil.TremlorVexil", true, nullptr), 1);
  std::string value;
  ASSERT_TRUE(store.GetValue("HKEY_CLASSES_ROOT\\.vxm", "", &value));
  EXPECT_EQ(value, "Other.Player");  // kept
  EXPECT_EQ(RegistryWriteString(&store, kClassesRoot, ".vxp", "", false, nullptr), 1);
  EXPECT_EQ(RegistryWriteString(&store, kClassesRoot, ".vxp", "TremlorVexil.TremlorVexil", true, nullptr), 1);
  ASSERT_TRUE(store.GetValue("HKEY_CLASSES_ROOT\\.vxp", "", &value));
  EXPECT_EQ(value, "TremlorVexil.TremlorVexil");  // an empty value counts as unset
  // With a value name as the last argument the text goes under that name instead of the key's
  // default value.
  EXPECT_EQ(RegistryWriteString(&store, kCurrentUser, "Software\\Corvanta\\VexilPlayer", "/m/a.vxm", false,
                                "RecentMovie1"),
            1);
  ASSERT_TRUE(store.GetValue("HKEY_CURRENT_USER\\Software\\Corvanta\\VexilPlayer", "RecentMovie1", &value));
  EXPECT_EQ(value, "/m/a.vxm");
  EXPECT_EQ(RegistryWriteString(nullptr, kClassesRoot, ".vxm", "x", false, nullptr), 0);
}

TEST_F(RegistryWriterTest, AssociationsGoIntoTheStoreInTheirForm) {
  KeyStore store(root_ + "/keys.ini");
  // An association that another program already holds is set first; the last row of the table
  // expects it to survive.
  ASSERT_TRUE(RegistryWriteString(&store, kClassesRoot, ".vxs", "Mine.Video", false, nullptr));
  EXPECT_TRUE(WriteFileAssociations(&store, "/opt/vexil/vexil"));
  // A second store on the same path shows that the associations reached the file and not just the
  // first store's memory.
  KeyStore reread(root_ + "/keys.ini");
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"HKEY_CLASSES_ROOT\\TremlorVexil.TremlorVexil\\shell\\open\\command", "\"/opt/vexil/vexil\" %1"},
      {"HKEY_CLASSES_ROOT\\TremlorVexil.TremlorVexil\\DefaultIcon", "/opt/vexil/vexil,-608"},
      {"HKEY_CLASSES_ROOT\\.vxm", "TremlorVexil.TremlorVexil"},
      {"HKEY_CLASSES_ROOT\\VexilVideo.VexilVideo\\DefaultIcon", "/opt/vexil/vexil,-202"},
      {"HKEY_CLASSES_ROOT\\.vxs", "Mine.Video"},
  };
  for (const Case& c : cases) {
    std::string value;
    ASSERT_TRUE(reread.GetValue(c.key, "", &value)) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST(MoviePaths, VolumeNamesAndEncodings) {
  char name[32] = "C:";
  MakeVolumeNameSafe(name, sizeof name);
  EXPECT_STREQ(name, "C_VOL");
  char two[16] = "a:b:c";
  MakeVolumeNameSafe(two, sizeof two);
  EXPECT_STREQ(two, "a_VOLb_VOLc");
  // "a_VOL" needs 6 bytes with its end, so in a buffer of 4 the name stays unchanged.
  char tight[4] = "a:";
  MakeVolumeNameSafe(tight, sizeof tight);
  EXPECT_STREQ(tight, "a:");

  // Under code page 1252 the byte E9 is an e with acute accent, which is C3 A9 in UTF-8. The
  // version 5 cases convert between the two forms; versions 6 and 8 keep UTF-8, and kNoMovie
  // leaves the bytes as they are.
  SetSystemCodePage(1252);
  // Copies the result before freeing it, since the conversions hand over memory that the caller
  // must release.
  auto take = [](char* text) {
    std::string out = text ? text : "<null>";
    MemFree(text);
    return out;
  };
  EXPECT_EQ(take(MoviePathToFilePath("caf\xE9.vxm", 5)), "caf\xC3\xA9.vxm");
  EXPECT_EQ(take(MoviePathToFilePath("caf\xC3\xA9.vxm", 8)), "caf\xC3\xA9.vxm");
  EXPECT_EQ(take(MoviePathToFilePath("raw\xE9", kNoMovie)), "raw\xE9");
  EXPECT_EQ(take(MoviePathToFilePath("", 8)), "<null>");
  EXPECT_EQ(take(FileNameToMovieText("caf\xC3\xA9", 5)), "caf\xE9");
  EXPECT_EQ(take(FileNameToMovieText("caf\xC3\xA9", 6)), "caf\xC3\xA9");
}

}  // namespace
}  // namespace vxm
