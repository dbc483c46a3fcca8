// The storage file layer: capped reads of plain files only, listings that do
// not follow links, and replacements that keep the old file whole whatever
// step fails.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/storage_files.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

class StorageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
  }
  void TearDown() override {
    // The hook is not part of the fixture: left set, it would make writes of the following tests
    // fail.
    SetStorageFaultHook(nullptr);
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  // Goes past the storage layer, so it still works while the fault hook is set.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::vector<uint8_t> bytes;
    // The cap is 1 << 20, or 1048576 bytes. The marker keeps an unreadable file apart from an
    // empty one, which gives "".
    if (!ReadStorageFile(Path(name).c_str(), 1 << 20, &bytes)) return "<none>";
    return std::string(bytes.begin(), bytes.end());
  }
  // Counts entries of any name and kind, so a temporary file left behind shows without its name
  // being known.
  int FilesIn() {
    std::vector<StorageEntry> entries;
    EXPECT_TRUE(ListStorageFolder(root_.c_str(), &entries));
    return int(entries.size());
  }

  test::TempFolder temp_{"vxm_storage_"};
  std::string root_;
};

// The hook is handed only the step, so the test's choice reaches it through this global. The count
// itself is no step: nothing fails until a test picks one.
StorageWriteStep gFailing = kStorageWriteStepCount;
bool FailChosenStep(StorageWriteStep step) { return step == gFailing; }

TEST_F(StorageFilesTest, ReplacementKeepsTheOldFileWhenAnyStepFails) {
  Write("a.sol", "old contents");
  SetStorageFaultHook(FailChosenStep);
  // Fails each step in turn. The text carries the step's number, so contents left from another
  // round cannot pass for this one's.
  for (int step = kStorageCreateTemporary; step < kStorageWriteStepCount; ++step) {
    gFailing = StorageWriteStep(step);
    const std::string text = "new " + std::to_string(step);
    EXPECT_FALSE(ReplaceStorageFile(Path("a.sol").c_str(), text.data(), text.size())) << step;
    // Before the rename the old file stands; after it the new one is whole.
    EXPECT_EQ(Read("a.sol"), step < kStorageSyncFolder ? "old contents" : text) << step;
    // When syncing the folder fails, the rename is already done: the call returns false although
    // the new file is in place. The old text is put back for any later round.
    if (step == kStorageSyncFolder) Write("a.sol", "old contents");
    EXPECT_EQ(FilesIn(), 1) << "no temporary file left behind at step " << step;
  }
  SetStorageFaultHook(nullptr);
  EXPECT_TRUE(ReplaceStorageFile(Path("a.sol").c_str(), "fresh", 5));
  EXPECT_EQ(Read("a.sol"), "fresh");
  // The target need not exist, and zero bytes make an empty file.
  EXPECT_TRUE(ReplaceStorageFile(Path("new.sol").c_str(), "", 0));
  EXPECT_EQ(Read("new.sol"), "");
}

TEST_F(StorageFilesTest, ReplacementRefusesAMissingFolder) {
  EXPECT_FALSE(ReplaceStorageFile(Path("none/a.sol").c_str(), "x", 1));
}

TEST_F(StorageFilesTest, ReadsArePlainFilesWithinTheCap) {
  Write("small", "12345");
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadStorageFile(Path("small").c_str(), 5, &bytes));
  EXPECT_EQ(bytes.size(), 5u);
  // The cap includes its own value: 5 bytes pass with a cap of 5. With 4 the file is refused
  // whole, not cut short, and the vector's earlier contents are cleared.
  EXPECT_FALSE(ReadStorageFile(Path("small").c_str(), 4, &bytes));
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(symlink(Path("small").c_str(), Path("link").c_str()), 0);
  // The link leads to a 5-byte file well within the cap, so being a link is what refuses it.
  EXPECT_FALSE(ReadStorageFile(Path("link").c_str(), 100, &bytes));
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  EXPECT_FALSE(ReadStorageFile(Path("folder").c_str(), 100, &bytes));
  EXPECT_FALSE(ReadStorageFile(Path("missing").c_str(), 100, &bytes));
  uint64_t size = 0;
  EXPECT_TRUE(StorageFileSize(Path("small").c_str(), &size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(StorageFileSize(Path("link").c_str(), &size));
  EXPECT_FALSE(StorageFileSize(Path("folder").c_str(), &size));
}

TEST_F(StorageFilesTest, ListingDoesNotFollowLinks) {
  Write("f", "abc");
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink(Path("sub").c_str(), Path("linked").c_str()), 0);
  std::vector<StorageEntry> entries;
  ASSERT_TRUE(ListStorageFolder(root_.c_str(), &entries));
  // The file, the folder and the link; "." and ".." are not listed.
  ASSERT_EQ(entries.size(), 3u);
  for (const StorageEntry& e : entries) {
    // The link points at a folder yet is listed as no folder, with size 0, so a walk over the
    // entries does not descend through it.
    const bool expectedFolder = e.name == "sub";
    EXPECT_EQ(e.folder, expectedFolder) << e.name;
    EXPECT_EQ(e.size, e.name == "f" ? 3u : 0u) << e.name;
  }
  EXPECT_FALSE(ListStorageFolder(Path("linked").c_str(), &entries));
  // Removes the link itself; the listing of its target right after shows that the folder is still
  // there.
  EXPECT_TRUE(RemoveStorageFile(Path("linked").c_str()));
  EXPECT_TRUE(ListStorageFolder(Path("sub").c_str(), &entries));
  // Files and folders each need their own call; this one leaves a folder alone, even an empty one.
  EXPECT_FALSE(RemoveStorageFile(Path("sub").c_str()));
  EXPECT_TRUE(RemoveStorageFolder(Path("sub").c_str()));
}

}  // namespace
}  // namespace vxm
