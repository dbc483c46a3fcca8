// The player's file dialogs: the start folder and name, the titles by
// language with the requesting site, the filters of each mode, and the
// chosen paths through the scripted chooser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/win/dialogs/file_dialogs.h"
#include "host/win/desktop/host_strings.h"
#include "platform/window/file_chooser.h"
#include "player/player.h"
#include "tests/host/fixed_measurer.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

using hosttest::FixedMeasurer;

// An existing folder is returned whole with no name. Any other path is cut at its last slash, and
// a file directly under the root keeps "/" as its folder instead of an empty one.
TEST(FileDialogStartPath, AFolderOpensInItselfAFileInItsFolderWithItsName) {
  const test::TempFolder temp("vxm_dialog_");
  ASSERT_FALSE(temp.path().empty());
  const std::string folder = temp.path();
  struct Case {
    std::string path, folder, name;
  };
  const Case cases[] = {
      {folder, folder, ""},
      {folder + "/report.txt", folder, "report.txt"},  // need not exist
      {"/report.txt", "/", "report.txt"},
      {"report.txt", "", "report.txt"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string f, n;
    SplitStartPath(c.path, &f, &n);
    EXPECT_EQ(f, c.folder) << c.path;
    EXPECT_EQ(n, c.name) << c.path;
  }
}

// Japanese puts the site first with a space, Korean puts it first without one, and the other
// languages tested, as well as a null language, put it last.
TEST(FileDialogTitle, TheSiteGoesWhereTheLanguagePutsIt) {
  struct Case {
    const char* language;
    const char* expected;
  };
  const Case cases[] = {
      {"ja", "example.com Select a file"},
      {"ko", "example.comSelect a file"},
      {"en", "Select a file example.com"},
      {"de", "Select a file example.com"},
      {nullptr, "Select a file example.com"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeDialogTitle(c.language, "Select a file", "example.com"), c.expected)
        << (c.language ? c.language : "none");
  }
  EXPECT_EQ(DialogSiteOf(nullptr), "localhost");
}

// The dialog's language follows LC_ALL, which belongs to the whole process. The fixture sets it to
// English for each test and puts the former value back afterwards.
class FileDialogPrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* saved = getenv("LC_ALL");
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    savedLanguage_ = saved != nullptr ? saved : "";
    // Remembered apart from the text, so that a variable that was unset is not restored as an
    // empty one.
    hadLanguage_ = saved != nullptr;
    setenv("LC_ALL", "en_US.UTF-8", 1);
    ASSERT_TRUE(player_.Init());
  }
  void TearDown() override {
    if (hadLanguage_) {
      setenv("LC_ALL", savedLanguage_.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
    // A choice left in the queue would otherwise answer a dialog of a later test.
    ClearScriptedFileChoices();
  }
  Player player_;
  // Seven pixels a character, so the results don't depend on the installed fonts.
  FixedMeasurer measurer_{7};
  std::string savedLanguage_;
  bool hadLanguage_ = false;
};

TEST_F(FileDialogPrepareTest, BrowsingShowsTheCaptionAndLocalhostWithTheScriptsTypes) {
  FileDialogRequest request;
  request.mode = kFileDialogBrowse;
  // The third type has an empty description and ends the list, so "Late" is left out although it
  // is complete.
  request.types = {{"Images", "*.jpg;*.png", "JPEG"}, {"Text", "*.txt", ""}, {"", "*.never", ""}, {"Late", "*", ""}};
  FileChooserRequest out;
  ASSERT_TRUE(PrepareFileDialog(player_, measurer_, request, &out));
  EXPECT_EQ(out.kind, kChooseOpenFile);
  EXPECT_FALSE(out.multiple);
  EXPECT_EQ(out.title, std::string(HostString(kStringChooseFile)) + " localhost");
  ASSERT_EQ(out.filters.size(), 2u) << "the list ends at the first empty description";
  EXPECT_EQ(out.filters[0].description, "Images");
  EXPECT_EQ(out.filters[0].patterns, "*.jpg;*.png");
  EXPECT_EQ(out.filters[1].patterns, "*.txt");

  // The same output object is used again: the single filter expected below also shows that the two
  // earlier ones were replaced. Without any script types the dialog falls back to all files.
  request.multiple = true;
  request.types.clear();
  ASSERT_TRUE(PrepareFileDialog(player_, measurer_, request, &out));
  EXPECT_TRUE(out.multiple);
  EXPECT_EQ(out.title, std::string(HostString(kStringChooseFiles)) + " localhost");
  ASSERT_EQ(out.filters.size(), 1u);
  EXPECT_EQ(out.filters[0].description, std::string(HostString(kStringAllFiles)) + " (*.*)");
  EXPECT_EQ(out.filters[0].patterns, "*.*");

  // The language is looked up on each call, so the change takes effect without a new player. The
  // expected caption is fetched after the change too, so it is in the same language as the title.
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  ASSERT_TRUE(PrepareFileDialog(player_, measurer_, request, &out));
  EXPECT_EQ(out.title, std::string("localhost ") + HostString(kStringChooseFiles));
}

TEST_F(FileDialogPrepareTest, SavingProposesTheNameAndConfirmsOverwriting) {
  FileDialogRequest request;
  request.mode = kFileDialogSave;
  // A bare file name has no folder part, so it becomes the proposed name and the folder stays
  // empty.
  request.startPath = "song.mp3";
  FileChooserRequest out;
  ASSERT_TRUE(PrepareFileDialog(player_, measurer_, request, &out));
  EXPECT_EQ(out.kind, kChooseSaveFile);
  EXPECT_TRUE(out.confirmOverwrite);
  EXPECT_EQ(out.name, "song.mp3");
  EXPECT_TRUE(out.folder.empty());
  EXPECT_EQ(out.title, std::string(HostString(kStringSaveDownload)) + " localhost");
}

TEST_F(FileDialogPrepareTest, ChoosingAMovieOffersMoviesProgramsAndAllFiles) {
  FileDialogRequest request;
  request.mode = kFileDialogMovie;
  FileChooserRequest out;
  ASSERT_TRUE(PrepareFileDialog(player_, measurer_, request, &out));
  // Unlike the browse and save titles, this one carries no site.
  EXPECT_EQ(out.title, HostString(kStringChooseMovie));
  ASSERT_EQ(out.filters.size(), 3u);
  EXPECT_EQ(out.filters[0].patterns, "*.vxm");
  EXPECT_EQ(out.filters[1].patterns, "*.exe");
  EXPECT_EQ(out.filters[2].patterns, "*.*");
  EXPECT_FALSE(out.folder.empty()) << "the desktop or the home folder";
  // An unknown mode is refused with false.
  request.mode = 99;
  EXPECT_FALSE(PrepareFileDialog(player_, measurer_, request, &out));
}

TEST_F(FileDialogPrepareTest, TheChosenPathsOrACancelComeBack) {
  FileDialogRequest request;
  request.mode = kFileDialogBrowse;
  request.multiple = true;
  // The queued choices are used up in order, one for each dialog run, and an empty list stands for
  // a cancel.
  QueueScriptedFileChoice({"/data/a.txt", "/data/b.txt", "/data/c.txt"});
  QueueScriptedFileChoice({});
  std::vector<std::string> paths;
  EXPECT_TRUE(RunFileDialog(player_, request, &paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/data/a.txt", "/data/b.txt", "/data/c.txt"}));
  // The vector still holds three paths from the first run, so the cancel has to clear it.
  EXPECT_FALSE(RunFileDialog(player_, request, &paths));
  EXPECT_TRUE(paths.empty());
}

}  // namespace
}  // namespace vxm
