/*
 * Exercises the file layer on real files: path translation, open modes, seeking, folders, moves,
 * listings, temporary names, user folders and the check for protected files. The fixture gives
 * each test a temporary folder, and the tests build their paths below it. Paths may use
 * backslashes or slashes, and failure is reported by the return value.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/file_io.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty root, Path would give names directly below "/", so the test stops here.
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
  }
  std::string Path(const char* name) const { return root_ + "/" + name; }
  // Goes through the layer's own open, write and close, so a fault there shows up before the
  // test's real subject. It returns void because the ASSERT macros need that.
  void WriteText(const std::string& path, const char* text) {
    FileHandle file;
    ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileReadWriteCreateAlways));
    ASSERT_EQ(FileWrite(file, text, strlen(text)), strlen(text));
    ASSERT_TRUE(FileClose(file));
  }
  test::TempFolder temp_{"vxm_files_"};
  std::string root_;
};

// Backslashes become slashes and other bytes, such as UTF-8 letters, pass unchanged. Drive
// letters, host shares in either kind of slash and the empty path are refused.
TEST(PathTranslation, SeparatorsAndRefusedForms) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"movies\\intro.vxm", "movies/intro.vxm"},
      {"/home/u/a b\\c.vxm", "/home/u/a b/c.vxm"},
      {"\\root\\file", "/root/file"},
      {"caf\xC3\xA9.vxm", "caf\xC3\xA9.vxm"},
      {"C:\\movies\\a.vxm", nullptr},
      {"c:relative", nullptr},
      {"\\\\host\\share\\a.vxm", nullptr},
      {"//host/share/a.vxm", nullptr},
      {"\\\\?\\C:\\a.vxm", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char out[64];
    const bool ok = TranslatePath(c.in, out, sizeof out);
    EXPECT_EQ(ok, c.out != nullptr) << c.in;
    if (ok && c.out) {
      EXPECT_STREQ(out, c.out);
    }
  }
  char small[4];
  // "abcd" needs five bytes with its terminator; a buffer of four makes the call fail instead of
  // cutting the path.
  EXPECT_FALSE(TranslatePath("abcd", small, sizeof small));
  EXPECT_FALSE(TranslatePath(nullptr, small, sizeof small));
}

TEST_F(FileLayer, OpenModesReadSeekAndSize) {
  const std::string path = Path("data.bin");
  WriteText(path, "0123456789");
  FileHandle file;
  ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileRead));
  EXPECT_EQ(FileGetSize(file), 10u);
  EXPECT_EQ(FileSeek(file, 4, kSeekBegin), 4u);
  char buffer[16] = {};
  EXPECT_EQ(FileRead(file, buffer, 3), 3u);
  EXPECT_STREQ(buffer, "456");
  // The seek to 4 plus the three bytes read.
  EXPECT_EQ(FileTell(file), 7u);
  // Offsets from the end are negative to go back: 10 - 2 = 8.
  EXPECT_EQ(FileSeek(file, -2, kSeekEnd), 8u);
  EXPECT_EQ(FileSeek(file, -1, 99), 7u);  // any other origin is the current position
  // Only bytes 7, 8 and 9 are left, so asking for 16 gives 3, and the next read gives 0 for the
  // end of the file.
  EXPECT_EQ(FileRead(file, buffer, 16), 3u);
  EXPECT_EQ(FileRead(file, buffer, 16), 0u);
  EXPECT_EQ(FileWrite(file, "x", 1), 0u);  // read mode
  EXPECT_TRUE(FileClose(file));

  // Append opens the existing file without cutting it.
  ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileAppend));
  EXPECT_EQ(FileGetSize(file), 10u);
  // Moves to the end explicitly, so the two bytes follow the ten already there and the size
  // becomes 12.
  FileSeek(file, 0, kSeekEnd);
  EXPECT_EQ(FileWrite(file, "AB", 2), 2u);
  EXPECT_TRUE(FileClose(file));
  uint32_t size = 0;
  EXPECT_TRUE(FileGetSizeByPath(path.c_str(), &size));
  EXPECT_EQ(size, 12u);

  // Write mode replaces.
  ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileWrite));
  // Opening alone has already emptied the file; nothing was written yet.
  EXPECT_EQ(FileGetSize(file), 0u);
  EXPECT_TRUE(FileClose(file));

  EXPECT_FALSE(FileOpen(&file, Path("missing").c_str(), kFileRead));
  EXPECT_FALSE(FileOpen(&file, root_.c_str(), kFileRead));  // a folder is not a file
  EXPECT_FALSE(FileOpen(&file, "C:\\x", kFileWrite));
}

TEST_F(FileLayer, TemporaryFileDisappearsWhenClosed) {
  const std::string path = Path("scratch.tmp");
  FileHandle file;
  ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileTemporary));
  EXPECT_EQ(FileWrite(file, "abc", 3), 3u);
  // The same handle must read back what it wrote, so a temporary file is open for both.
  EXPECT_EQ(FileSeek(file, 0, kSeekBegin), 0u);
  char buffer[4] = {};
  EXPECT_EQ(FileRead(file, buffer, 3), 3u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_TRUE(FileClose(file));
  // Closing is what removes the file; the test never deletes it.
  EXPECT_FALSE(FileExists(path.c_str()));
}

TEST_F(FileLayer, EnsureDirectoryCreatesParentsAndRefusesFiles) {
  // Neither "a" nor "a\b" exists yet, so one call has to make all three levels, and the
  // backslashes must act as separators.
  const std::string nested = Path("a\\b\\c");
  EXPECT_TRUE(EnsureDirectory(nested.c_str()));
  EXPECT_TRUE(FileExists(Path("a/b/c").c_str()));
  // A slash at the end does not get in the way.
  EXPECT_TRUE(EnsureDirectory((Path("x/y") + "/").c_str()));
  const std::string file = Path("plain");
  WriteText(file, "1");
  EXPECT_FALSE(EnsureDirectory(file.c_str()));
  // A plain file cannot serve as a parent either.
  EXPECT_FALSE(EnsureDirectory((file + "/below").c_str()));
  EXPECT_TRUE(DirectoryRemove(Path("a/b/c").c_str()));
  // The folder is already gone, so a second removal fails.
  EXPECT_FALSE(DirectoryRemove(Path("a/b/c").c_str()));
}

TEST_F(FileLayer, MoveDeleteAndTimes) {
  const std::string from = Path("one"), to = Path("two");
  WriteText(from, "1");
  // utime takes whole seconds, while the layer reports milliseconds: 1 becomes 1000.0.
  struct utimbuf times = {1, 1};
  ASSERT_EQ(utime(from.c_str(), &times), 0);
  EXPECT_EQ(FileGetModificationTime(from.c_str()), 1000.0);
  double created = 0;
  EXPECT_TRUE(FileGetCreationTime(from.c_str(), &created));
  EXPECT_GT(created, 0);
  // The target comes first and the source second.
  EXPECT_TRUE(FileMove(to.c_str(), from.c_str()));
  EXPECT_FALSE(FileExists(from.c_str()));
  // The move took the file away, so it is made again to try a move onto a target that exists.
  WriteText(from, "2");
  EXPECT_FALSE(FileMove(to.c_str(), from.c_str()));  // never replaces
  EXPECT_TRUE(FileDelete(from.c_str()));
  EXPECT_FALSE(FileDelete(from.c_str()));
  // A missing file has the time 0.0, not an error of its own.
  EXPECT_EQ(FileGetModificationTime(from.c_str()), 0.0);
}

// The kinds seen here are 0 for a file, 1 for a folder, 2 for "." and 3 for "..".
TEST_F(FileLayer, ListingsGiveDotsFirstThenMatchingNames) {
  WriteText(Path("a.vxm"), "1");
  WriteText(Path("b.txt"), "1");
  DirectoryCreate(Path("sub").c_str());
  DirectoryEntry entry;
  // "*.*" also matches names without a dot, which is why "sub" is found below.
  uintptr_t listing = FindFirst((root_ + "\\*.*").c_str(), &entry);
  ASSERT_NE(listing, 0u);
  EXPECT_STREQ(entry.name, ".");
  EXPECT_EQ(entry.kind, 2);
  ASSERT_TRUE(FindNext(listing, &entry));
  EXPECT_STREQ(entry.name, "..");
  EXPECT_EQ(entry.kind, 3);
  std::vector<std::string> files, folders;
  while (FindNext(listing, &entry)) (entry.kind == 1 ? folders : files).push_back(entry.name);
  EXPECT_TRUE(FindClose(listing));
  // The file system gives names in no fixed order, so they are sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.vxm", "b.txt"}));
  EXPECT_EQ(folders, std::vector<std::string>{"sub"});

  listing = FindFirst(Path("*.vxm").c_str(), &entry);
  ASSERT_NE(listing, 0u);
  // The dot entries must match the pattern like other names, so with "*.vxm" the first entry is
  // already the file.
  EXPECT_STREQ(entry.name, "a.vxm");
  EXPECT_EQ(entry.kind, 0);
  EXPECT_FALSE(FindNext(listing, &entry));
  EXPECT_TRUE(FindClose(listing));
  // No match and a missing folder both give 0, and then there is no listing to close.
  EXPECT_EQ(FindFirst(Path("*.none").c_str(), &entry), 0u);
  EXPECT_EQ(FindFirst(Path("missing/*").c_str(), &entry), 0u);
}

TEST_F(FileLayer, TemporaryNamesAndUserFolders) {
  {
    // The block ends the scope, which puts the old TMPDIR back before the folder checks.
    const test::EnvironmentScope tmp("TMPDIR", root_.c_str());
    char name[kMaxPathBytes];
    ASSERT_TRUE(MakeTempFileName(name, sizeof name));
    // rfind from position 0 tests for a prefix; the rest of the name is left open.
    EXPECT_EQ(std::string(name).rfind(root_ + "/vexil", 0), 0u);
    // The file itself is made, not just its name, so the name is already taken when the call
    // returns.
    EXPECT_TRUE(FileExists(name));
  }
  char folder[kMaxPathBytes];
  {
    const test::EnvironmentScope data("XDG_DATA_HOME", (root_ + "/data/").c_str());
    ASSERT_TRUE(GetAppDataFolder(folder, sizeof folder));
    // The slash at the end of the variable's value is dropped.
    EXPECT_EQ(std::string(folder), root_ + "/data");
  }
  // A relative value is passed over in favour of .config under HOME, so this test needs HOME to be
  // set.
  const test::EnvironmentScope config("XDG_CONFIG_HOME", "relative/not/used");
  ASSERT_TRUE(GetConfigFolder(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), std::string(getenv("HOME")) + "/.config");
}

TEST_F(FileLayer, ProtectedSystemFilesOnly) {
  const std::string path = Path("qvs.cfg");
  WriteText(path, "x=1");
  // Both modes are set outright, since the ones given at creation depend on the umask.
  chmod(root_.c_str(), 0755);
  chmod(path.c_str(), 0644);
  EXPECT_TRUE(IsProtectedSystemFile(path.c_str(), true));
  // The file belongs to the user running the test. With false that is enough only when this user
  // is root; with true an ordinary user's own file passes too.
  EXPECT_EQ(IsProtectedSystemFile(path.c_str(), false), geteuid() == 0);
  chmod(path.c_str(), 0666);
  // Write permission for others disqualifies the file, whoever owns it.
  EXPECT_FALSE(IsProtectedSystemFile(path.c_str(), true));
  chmod(path.c_str(), 0644);
  // The file's mode is good again, but in a folder open to all anyone could put another file in
  // its place.
  chmod(root_.c_str(), 0777);
  EXPECT_FALSE(IsProtectedSystemFile(path.c_str(), true));
  // With the folder's mode restored, the last check can fail only because the path is a folder.
  chmod(root_.c_str(), 0755);
  EXPECT_FALSE(IsProtectedSystemFile(root_.c_str(), true));
}

}  // namespace
}  // namespace vxm
