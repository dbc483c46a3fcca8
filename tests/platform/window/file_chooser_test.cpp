// The desktop's file chooser: the chooser program's arguments (each value
// one argument), its answer read back, scripted answers for runs without a
// display, and a real chooser program (a script on PATH that records what
// it was given) run end to end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/file_chooser.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

using Args = std::vector<std::string>;

// Whole argument lists are compared, so the order of the arguments is checked as well.
TEST(FileChooserArguments, EachDialogKindAsksForItsOwnChooser) {
  struct Case {
    const char* what;
    FileChooserRequest request;
    Args expected;
  };
  FileChooserRequest open;
  open.title = "Select a file";
  open.folder = "/home/a";
  open.name = "report.txt";
  // Patterns arrive divided by semicolons and leave divided by spaces: "*.jpg;*.png" becomes
  // "*.jpg *.png" after the description and the bar.
  open.filters = {{"Images", "*.jpg;*.png"}, {"All files (*.*)", "*.*"}};
  FileChooserRequest several = open;
  several.multiple = true;
  // Without a name the folder goes alone and gains a final slash, "/home/a/".
  several.name.clear();
  FileChooserRequest save;
  save.kind = kChooseSaveFile;
  save.confirmOverwrite = true;
  save.name = "song.mp3";
  FileChooserRequest folder;
  folder.kind = kChooseFolder;
  folder.folder = "/tmp/";
  // Set to show that a folder dialog drops the name. The folder already ends in a slash, which
  // must not be doubled.
  folder.name = "ignored";
  const Case cases[] = {
      {"open", open,
       {"--file-selection", "--title=Select a file", "--filename=/home/a/report.txt",
        "--file-filter=Images | *.jpg *.png", "--file-filter=All files (*.*) | *.*"}},
      {"several", several,
       {"--file-selection", "--title=Select a file", "--multiple", "--separator=\n", "--filename=/home/a/",
        "--file-filter=Images | *.jpg *.png", "--file-filter=All files (*.*) | *.*"}},
      {"save", save, {"--file-selection", "--save", "--confirm-overwrite", "--filename=song.mp3"}},
      {"folder", folder, {"--file-selection", "--directory", "--filename=/tmp/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooserArguments(c.request), c.expected) << c.what;
}

TEST(FileChooserArguments, AFilterDescriptionCannotAddPatterns) {
  // A script's description with the chooser's divider and empty patterns.
  FileChooserRequest request;
  // The bar divides description from patterns in the chooser's argument, so one inside the
  // description becomes a slash. The pattern text splits into four pieces, of which only *.txt is
  // left after trimming and dropping the empty ones.
  request.filters = {{"Evil | *", " ; *.txt ;;"}};
  const Args args = ChooserArguments(request);
  // The dialog kind and the filter: an empty title adds no argument.
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1], "--file-filter=Evil / * | *.txt");
}

TEST(FileChooserOutput, OnePathALineWithoutEmptyOrControlLines) {
  EXPECT_EQ(ParseChooserOutput("/a/b c.txt\n"), Args({"/a/b c.txt"}));
  // The carriage return goes with the line end, the blank line is skipped, and the last path needs
  // no newline.
  EXPECT_EQ(ParseChooserOutput("/x/1\r\n\n/x/2"), Args({"/x/1", "/x/2"}));
  // A control character drops its whole line; removing just the character would leave a path
  // nobody chose.
  EXPECT_EQ(ParseChooserOutput("/x/\x1b[1m\n/y"), Args({"/y"}));
  EXPECT_TRUE(ParseChooserOutput("").empty());
}

TEST(FileChooserScripted, AnswersInOrderThenCancelsWithoutADisplay) {
  // The queued answers are shared state outside this test, so it starts by emptying them.
  ClearScriptedFileChoices();
  FileChooserRequest one;
  one.title = "first";
  FileChooserRequest several = one;
  several.multiple = true;
  QueueScriptedFileChoice({"/data/a.txt", "/data/b.txt"});
  QueueScriptedFileChoice({"/data/c.txt", "/data/d.txt"});
  QueueScriptedFileChoice({});
  std::vector<std::string> paths;
  EXPECT_TRUE(RunFileChooser(several, &paths));
  EXPECT_EQ(paths, Args({"/data/a.txt", "/data/b.txt"}));
  EXPECT_TRUE(RunFileChooser(one, &paths));
  EXPECT_EQ(paths, Args({"/data/c.txt"})) << "a single choice keeps the first path";
  EXPECT_FALSE(RunFileChooser(one, &paths)) << "an empty answer is a cancelled dialog";
  // paths still held /data/c.txt from the call before, so this shows that a cancel clears it.
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(LastFileChooserRequest().title, "first");
  EXPECT_FALSE(HasScriptedFileChoice());
  // The tests run without a display: nothing left to answer means cancelled.
  setenv("VXM_HEADLESS", "1", 1);
  // The queue is empty by now, so this result comes from the headless setting and not from a
  // scripted answer.
  EXPECT_FALSE(RunFileChooser(one, &paths));
}

// A chooser program on PATH that writes its arguments to a file, one a
// line, and answers with what ANSWER holds (its exit status from STATUS).
class ChooserProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    const std::string program = folder_ + "/zenity";
    std::ofstream(program) << "#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VXM_TEST_ARGS\"\n"
                              "printf '%s' \"$VXM_TEST_ANSWER\"\n"
                              "exit \"$VXM_TEST_STATUS\"\n";
    // A file made by ofstream has no execute permission, and without it the script could not be
    // started.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const char* path = getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    setenv("PATH", (folder_ + ":" + savedPath_).c_str(), 1);
    setenv("VXM_TEST_ARGS", (folder_ + "/args").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
  }
  // Gives an empty string when the script never ran and left no file.
  std::string RecordedArgs() {
    std::ifstream in(folder_ + "/args");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A fresh folder for each test, made before SetUp and removed after TearDown, so arguments
  // recorded by another test cannot be read by mistake.
  test::TempFolder temp_{"vxm_chooser_"};
  std::string folder_, savedPath_;
};

TEST_F(ChooserProgramTest, TheChosenPathsComeBackAndTheTitleStaysOneArgument) {
  // The second path looks like a command substitution and must come back as plain text.
  setenv("VXM_TEST_ANSWER", "/home/u/a b.txt\n/home/u/$(c).txt\n", 1);
  setenv("VXM_TEST_STATUS", "0", 1);
  FileChooserRequest request;
  request.multiple = true;
  // Quotes, a semicolon, a tilde and a substitution: a command line passed through a shell would
  // split or expand these.
  request.title = "Upload from \"site\"; rm -rf ~ $(x)";
  std::vector<std::string> paths;
  ASSERT_TRUE(RunChooserProgram(request, &paths));
  EXPECT_EQ(paths, Args({"/home/u/a b.txt", "/home/u/$(c).txt"}));
  // The separator's value is itself a newline, so the record ends in two: one from the value and
  // one from the script's printf.
  EXPECT_EQ(RecordedArgs(),
            "--file-selection\n--title=Upload from \"site\"; rm -rf ~ $(x)\n--multiple\n--separator=\n\n");
}

// A chooser program that cannot be started is told apart from a cancel.
TEST_F(ChooserProgramTest, AMissingChooserProgramIsToldApartFromACancel) {
  setenv("VXM_TEST_STATUS", "1", 1);
  std::vector<std::string> paths;
  // Starts as true, so the first call has to clear it for the check below to pass.
  bool notStarted = true;
  EXPECT_FALSE(RunChooserProgram(FileChooserRequest{}, &paths, &notStarted));
  EXPECT_FALSE(notStarted) << "the chooser ran and was cancelled";
  // The only folder on PATH does not exist, so neither the script nor an installed chooser can be
  // found.
  setenv("PATH", (folder_ + "/nowhere").c_str(), 1);
  EXPECT_FALSE(RunChooserProgram(FileChooserRequest{}, &paths, &notStarted));
  EXPECT_TRUE(notStarted);
}

TEST_F(ChooserProgramTest, ACancelledChooserGivesNothing) {
  // The script prints this path and then exits with 1: the status decides, and the output must be
  // ignored.
  setenv("VXM_TEST_ANSWER", "/half/typed", 1);
  setenv("VXM_TEST_STATUS", "1", 1);
  // The old entry shows that a cancel empties the list and does not merely leave it alone.
  std::vector<std::string> paths = {"stale"};
  EXPECT_FALSE(RunChooserProgram(FileChooserRequest{}, &paths));
  EXPECT_TRUE(paths.empty());
}

}  // namespace
}  // namespace vxm
