/*
 * Exercises TempFolder on the real file system: where a folder is made, that it is removed with
 * its contents at the end of its scope, and that one stem gives distinct folders. The first test
 * points TMPDIR at an outer folder of its own, so it can look there for leftovers. The last two
 * tests work on the one folder that ProcessTempFolder shares across the process, so the fork test
 * deletes its file by hand.
 */
#include "tests/platform/system/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/system/environment_scope.h"

namespace vxm::test {
namespace {

namespace fs = std::filesystem;

TEST(TempFolderTest, AFolderInTheTemporaryFilesFolderGoesWithEverythingInIt) {
  const TempFolder outer("vxm_outer_");
  ASSERT_FALSE(outer.path().empty());
  // Declared after outer and so destroyed before it: TMPDIR no longer names the outer folder when
  // that folder is removed.
  const EnvironmentScope tmp("TMPDIR", outer.path().c_str());
  std::string path;
  {
    const TempFolder folder("vxm_made_");
    path = folder.path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(outer.path()));
    // A search that starts at 0 can match only at index 0, so this is a prefix test; any other
    // name gives npos.
    EXPECT_EQ(fs::path(path).filename().string().rfind("vxm_made_", 0), 0u) << path;
    EXPECT_TRUE(fs::is_directory(path));
    std::ofstream(folder.File("movie.vxm")) << "bytes";
    // A nested folder with a file in it makes plain rmdir insufficient: the removal has to be
    // recursive.
    fs::create_directories(path + "/config/vexil");
    std::ofstream(path + "/config/vexil/keys.ini") << "[key]\n";
    EXPECT_TRUE(fs::exists(folder.File("movie.vxm")));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(outer.path()));
}

TEST(TempFolderTest, TwoFoldersOfOneStemAreTwo) {
  const TempFolder first("vxm_twin_"), second("vxm_twin_");
  ASSERT_FALSE(first.path().empty());
  ASSERT_FALSE(second.path().empty());
  EXPECT_NE(first.path(), second.path());
}

// A forked child that ends the normal way runs the destructors of its copy
// of the process's folder: the folder stays for the process that made it.
TEST(TempFolderTest, AForkedChildLeavesTheProcessFolderToItsMaker) {
  const std::string kept = ProcessTempFolder().File("kept.txt");
  std::ofstream(kept) << "kept";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // std::exit runs static destructors, which _exit would skip, leaving nothing tested.
  if (child == 0) std::exit(0);
  int status = 0;
  // The child must have ended, destructors included, before the file is looked for.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(kept));
  fs::remove(kept);
}

TEST(TempFolderTest, TheProcessFolderHoldsTheTestsUserAndTemporaryFolders) {
  const std::string& root = ProcessTempFolder().path();
  ASSERT_FALSE(root.empty());
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(&ProcessTempFolder(), &ProcessTempFolder());
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(std::string(value).rfind(root, 0), 0u) << name << " " << value;
  }
}

}  // namespace
}  // namespace vxm::test
