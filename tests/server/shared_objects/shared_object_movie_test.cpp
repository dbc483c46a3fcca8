// Shared objects as movies use them: getLocal, data of every kind written by
// flush and read back by the next run (in this process and in another one),
// getSize equal to the file, clear, the local-path rules, the secure flag,
// and the storage limit with its status events.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/system/storage_files.h"
#include "server/shared_objects/shared_object_paths.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_lines.h"

namespace vxm {
namespace {

using namespace test::script;


std::string GetLocal(const std::string& name, const std::string& extra = "") {
  std::string args = extra.empty() ? "" : extra;
  return args + Raw("\"" + name + "\"") + Raw(extra.empty() ? "1" : "2") + Get("SharedObject") +
         "Push \"getLocal\"\nCallMember\n";
}
std::string Stop() { return "Stop\n"; }

class SharedObjectMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    base_ = folders_.path();
  }

  std::string MoviePath(const std::string& name) { return base_ + "/" + name; }
  std::string Write(const std::string& name, const std::vector<std::string>& frames) {
    const std::string path = MoviePath(name);
    tools::WriteBytes(path, tools::FramesScriptMovie(frames));
    return path;
  }
  // Runs a movie in this process; its trace lines.
  std::string Run(const std::string& path, int frames = 3, const std::string& events = "") {
    std::vector<std::string> args = {"--trace", "--frames", std::to_string(frames)};
    if (!events.empty()) {
      const std::string eventsPath = path + ".events";
      tools::WriteBytes(eventsPath, tools::Bytes(events.begin(), events.end()));
      args.push_back("--events");
      args.push_back(eventsPath);
    }
    args.push_back(path);
    tools::RunResult r = tools::RunTool(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  // Runs a movie as its own process.
  std::string RunProcess(const std::string& path, int frames = 3) {
    const std::string out = path + ".out";
    const std::string command = std::string(VXM_RUN_PATH) + " --trace --frames " + std::to_string(frames) + " '" +
                                path + "' > '" + out + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> bytes;
    ReadStorageFile(out.c_str(), 1 << 20, &bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  // The object file of a local movie in this test's folder.
  std::string LocalFile(const std::string& movie, const std::string& object) {
    SharedObjectRoots roots;
    EXPECT_TRUE(GetStorageRoots(&roots));
    // The movie's path without its first folder (the volume of other systems).
    std::string path = MoviePath(movie).substr(1);
    path = path.substr(path.find('/') + 1);
    return roots.objectRoot + "/localhost/" + path + "/" + object + ".sol";
  }

  test::TempUserFolders folders_;
  std::string base_;  // where movies are written
};

TEST_F(SharedObjectMovieTest, DataOfEveryKindOutlivesThePlayer) {
  const std::string writer = Write(
      "m.vxm",
      {Set("so", GetLocal("game")) +
       SetMember(Get("so.data"), "num", Raw("42")) + SetMember(Get("so.data"), "text", Raw("\"caf\xC3\xA9\"")) +
       SetMember(Get("so.data"), "yes", Raw("true")) + SetMember(Get("so.data"), "nothing", Raw("null")) +
       SetMember(Get("so.data"), "undef", Raw("undefined")) +
       SetMember(Get("so.data"), "list", Raw("\"x\"") + Raw("7") + Raw("2") + "MakeArray\n") +
       SetMember(Get("so.data"), "when", Raw("86400000") + Raw("1") + Raw("\"Date\"") + "ConstructNamed\n") +
       SetMember(Get("so.data"), "inner", Raw("0") + "MakeObject\n") + SetMember(Get("so.data.inner"), "deep", Raw("0") + "MakeObject\n") +
       SetMember(Get("so.data.inner.deep"), "v", Raw("1")) + Trace(Call(Get("so"), "flush")) +
       // A change three levels down marks the object changed again.
       SetMember(Get("so.data.inner.deep"), "v", Raw("\"deeper\"")) + Trace(Call(Get("so"), "flush")) +
       Trace(Call(Get("so"), "getSize")) + Stop()});
  const std::string written = Run(writer);
  uint64_t size = 0;
  ASSERT_TRUE(StorageFileSize(LocalFile("m.vxm", "game").c_str(), &size));
  EXPECT_EQ(written, "trace: true\ntrace: true\ntrace: " + std::to_string(size) + "\n");
  EXPECT_GT(size, 60u);

  // Another movie at the same path reads it back, in another process.
  const std::string readBack =
      Set("so", GetLocal("game")) + Trace(Get("so.data.num")) + Trace(Get("so.data.text")) +
      Trace(Get("so.data.yes")) + Trace(Get("so.data.nothing")) + Trace(Get("so.data.undef") + "TypeName\n") +
      Trace(Get("so.data.list")) + Trace(Call(Get("so.data.when"), "getTime")) + Trace(Get("so.data.inner.deep.v")) +
      Trace(Call(Get("so"), "getSize")) + Stop();
  Write("m.vxm", {readBack});
  const std::string expected = "trace: 42\ntrace: caf\xC3\xA9\ntrace: true\ntrace: null\ntrace: undefined\n"
                               "trace: 7,x\ntrace: 86400000\ntrace: deeper\ntrace: " + std::to_string(size) + "\n";
  EXPECT_EQ(RunProcess(MoviePath("m.vxm")), expected);
  EXPECT_EQ(Run(MoviePath("m.vxm")), expected);
}

// Movies cannot ask whether the page that embeds them can be named: only the
// player's own settings code gets an answer.
TEST_F(SharedObjectMovieTest, RemoteLsoUsageAnswersNoMovie) {
  const std::string movie = Write("m.vxm", {Trace(Call(Get("RemoteLSOUsage"), "getURLPageSupport") + "TypeName\n") + Stop()});
  EXPECT_EQ(Run(movie), "trace: undefined\n");
}

TEST_F(SharedObjectMovieTest, SameNameSameObjectAndSecureNeedsHttps) {
  const std::string onStatus = SetMember(Get("System"), "onStatus",
                                   "function (info)\n" + Trace(Get("info.code")) + Trace(Get("info.level")) +
                                       Trace(Get("info.description")) + "end\n");
  const std::string movie = Write(
      "m.vxm", {onStatus + Set("a", GetLocal("x")) + Set("b", GetLocal("x")) +
                Trace(Get("a") + Get("b") + "Identical\n") +
                Set("c", Raw("true") + Raw("null") + Raw("\"x\"") + Raw("3") + Get("SharedObject") +
                                     "Push \"getLocal\"\nCallMember\n") +
                Trace(Get("c")) + Stop()});
  EXPECT_EQ(Run(movie), "trace: true\ntrace: SharedObject.Failed\ntrace: error\n"
                        "trace: Could not create shared object.\ntrace: null\n");
}

TEST_F(SharedObjectMovieTest, LocalPathSharesAnObjectBetweenMoviePaths) {
  ASSERT_EQ(system(("mkdir -p '" + MoviePath("one") + "' '" + MoviePath("two") + "'").c_str()), 0);
  const std::string common = "\"" + MoviePath("").substr(0, MoviePath("").size() - 1) + "\"";
  // Without a local path each movie has its own object; with a folder both
  // paths lie in, they share one; a folder that is not theirs is refused.
  const std::string first = Write("one/m.vxm", {Set("own", GetLocal("s")) + SetMember(Get("own.data"), "v", Raw("1")) +
                                                 Trace(Call(Get("own"), "flush")) +
                                                 Set("shared", GetLocal("s", Raw("\"/\""))) +
                                                 SetMember(Get("shared.data"), "v", Raw("\"both\"")) +
                                                 Trace(Call(Get("shared"), "flush")) +
                                                 Trace(GetLocal("s", Raw("\"/nowhere\""))) + Stop()});
  EXPECT_EQ(Run(first), "trace: true\ntrace: true\ntrace: null\n");
  const std::string second =
      Write("two/m.vxm", {Trace(GetLocal("s") + "Push \"data\"\nReadMember\nPush \"v\"\nReadMember\nTypeName\n") +
                          Trace(GetLocal("s", Raw("\"/\"")) + "Push \"data\"\nReadMember\nPush \"v\"\nReadMember\n") + Stop()});
  EXPECT_EQ(Run(second), "trace: undefined\ntrace: both\n");
}

TEST_F(SharedObjectMovieTest, ClearRemovesTheFile) {
  const std::string movie =
      Write("m.vxm", {Set("so", GetLocal("c")) + SetMember(Get("so.data"), "v", Raw("1")) + Trace(Call(Get("so"), "flush")) +
                      Trace(Call(Get("so"), "getSize")) + Call(Get("so"), "clear") + "Drop\n" + Trace(Get("so.data.v") + "TypeName\n") +
                      Trace(Call(Get("so"), "getSize")) + Stop()});
  const std::string out = Run(movie);
  EXPECT_EQ(out.substr(0, 13), "trace: true\nt");
  EXPECT_NE(out.find("trace: undefined\ntrace: 0\n"), std::string::npos) << out;
  EXPECT_FALSE(StorageFileSize(LocalFile("m.vxm", "c").c_str(), nullptr));
}

// A movie whose first frame flushes 150 KB of text (above the 100 KB a new
// domain gets), tracing the result and the status events.
std::vector<std::string> BigFlush(const std::string& name) {
  const std::string onStatus =
      SetMember(Get("so"), "onStatus", "function (info)\n" + Trace(Get("info.code")) + Trace(Get("info.level")) + "end\n");
  return {Set("so", GetLocal(name)) + onStatus + Set("t", Raw("\"0123456789\"")) +
              Set("i", Raw("0")) + "Loop:\n" + Set("t", Get("t") + Get("t") + "Add\n") +
              Set("i", Get("i") + "Increment\n") + Get("i") + Raw("14") + "Less\nJumpIf Loop\n" +
              SetMember(Get("so.data"), "t", Get("t")) + Trace(Call(Get("so"), "flush")),
          Stop()};
}

TEST_F(SharedObjectMovieTest, OverTheLimitThePendingFlushFailsWithoutAnAnswer) {
  const std::string movie = Write("m.vxm", BigFlush("big"));
  EXPECT_EQ(Run(movie), "trace: pending\ntrace: SharedObject.Flush.Failed\ntrace: error\n");
  EXPECT_FALSE(StorageFileSize(LocalFile("m.vxm", "big").c_str(), nullptr));
}

TEST_F(SharedObjectMovieTest, TheStorageQuestionDecidesThePendingFlush) {
  struct Case {
    const char* answer;
    const char* status;
    bool written;
  };
  const Case cases[] = {
      {"settings klimit -2", "trace: SharedObject.Flush.Success\ntrace: status\n", true},
      {"settings klimit 1024", "trace: SharedObject.Flush.Success\ntrace: status\n", true},
      {"settings klimit 10", "trace: SharedObject.Flush.Failed\ntrace: error\n", false},
      {"settings close", "trace: SharedObject.Flush.Failed\ntrace: error\n", false},
  };
  for (const Case& c : cases) {
    // Each answer in a user folder of its own: the answer is remembered.
    test::TempUserFolders fresh;
    base_ = fresh.path();
    const std::string movie = Write("m.vxm", BigFlush("big"));
    EXPECT_EQ(Run(movie, 1, std::string("frames 2\n") + c.answer + "\nframes 2\n"), "trace: pending\n" + std::string(c.status))
        << c.answer;
    EXPECT_EQ(StorageFileSize(LocalFile("m.vxm", "big").c_str(), nullptr), c.written) << c.answer;
  }
  base_ = folders_.path();
}

TEST_F(SharedObjectMovieTest, ADomainThatMayNeverStoreIsNeverAsked) {
  const std::string movie = Write("m.vxm", BigFlush("big"));
  Run(movie, 1, "frames 2\nsettings klimit -1\nframes 2\n");
  // The next run: even a small flush fails at once, without a question.
  const std::string small = Write("s.vxm", {Set("so", GetLocal("s")) + SetMember(Get("so.data"), "v", Raw("1")) +
                                             Trace(Call(Get("so"), "flush")) + Stop()});
  EXPECT_EQ(Run(small, 3, "frames 2\nsettings klimit 100\nframes 1\n"), "trace: false\n");
  EXPECT_FALSE(StorageFileSize(LocalFile("s.vxm", "s").c_str(), nullptr));
}

// The storage question in the settings dialog, centred on the 550 x 400
// stage: its left button (Allow, or Enter) at (217, 248), its right one
// (Deny, or Escape) at (333, 248). A press outside it answers nothing.
TEST_F(SharedObjectMovieTest, TheSettingsDialogAsksAndItsButtonsAnswer) {
  struct Case {
    const char* click;
    const char* status;
    bool written;
  };
  const Case cases[] = {
      {"move 217 248\ndown\nup\n", "trace: SharedObject.Flush.Success\ntrace: status\n", true},
      {"move 333 248\ndown\nup\n", "trace: SharedObject.Flush.Failed\ntrace: error\n", false},
      {"move 20 20\ndown\nup\nkey 13\n", "trace: SharedObject.Flush.Success\ntrace: status\n", true},
      {"move 20 20\ndown\nup\nkey 27\n", "trace: SharedObject.Flush.Failed\ntrace: error\n", false},
      {"move 20 20\ndown\nup\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    test::TempUserFolders fresh;
    base_ = fresh.path();
    const std::string movie = Write("m.vxm", BigFlush("big"));
    EXPECT_EQ(Run(movie, 1, std::string("frames 2\n") + c.click + "frames 2\n"), "trace: pending\n" + std::string(c.status));
    EXPECT_EQ(StorageFileSize(LocalFile("m.vxm", "big").c_str(), nullptr), c.written);
  }
  base_ = folders_.path();
}

// System.showSettings opens the local storage panel: its right button steps
// the domain's limit to the next level (100 KB to 1 MB), its left one
// closes it; a later run then stores 150 KB without a question.
TEST_F(SharedObjectMovieTest, TheStoragePanelChangesTheDomainsLimit) {
  const std::string panel = Write("p.vxm", {Raw("1") + Raw("1") + Get("System") +
                                            "Push \"showSettings\"\nCallMember\nDrop\n" + Stop()});
  Run(panel, 8, "frames 2\nmove 333 248\ndown\nup\nframes 1\nmove 217 248\ndown\nup\nframes 2\n");
  const std::string movie = Write("m.vxm", BigFlush("big"));
  EXPECT_EQ(Run(movie), "trace: true\n");
  EXPECT_TRUE(StorageFileSize(LocalFile("m.vxm", "big").c_str(), nullptr));
}

// A window smaller than the dialog never shows it: the question goes
// unanswered at once, whoever could have answered.
TEST_F(SharedObjectMovieTest, AWindowTooSmallForTheDialogLeavesTheQuestionUnanswered) {
  tools::MovieBuilder b(8);
  b.FrameRect({0, 200 * 20, 0, 100 * 20, -1});
  for (const std::string& script : BigFlush("big")) {
    b.tags().Tag(tools::EncodeFrameActions(tools::AssembleScript(script)));
    b.tags().FrameEnd();
  }
  const std::string movie = MoviePath("small.vxm");
  tools::WriteBytes(movie, b.Build());
  EXPECT_EQ(Run(movie, 3, "frames 2\nmove 20 20\ndown\nup\nframes 1\n"),
            "trace: pending\ntrace: SharedObject.Flush.Failed\ntrace: error\n");
}

// The dialog as the window shows it: the panel and its buttons at the
// centre of the stage, the movie's own white around it; unscaled and still
// centred when the view is zoomed while it is open.
TEST_F(SharedObjectMovieTest, TheSettingsDialogIsDrawnAtTheCentre) {
  const char* const eventScripts[] = {
      "frames 2\nmove 20 20\ndown\nup\nframes 1\n",
      "frames 2\nmove 20 20\ndown\nup\nmenu 20033\nframes 1\n",  // zoomed in at the centre
  };
  for (const char* events : eventScripts) {
    SCOPED_TRACE(events);
    const std::string movie = Write("m.vxm", BigFlush("big"));
    const std::string png = movie + ".png";
    const std::string eventsPath = movie + ".events";
    tools::WriteBytes(eventsPath, tools::Bytes(events, events + std::strlen(events)));
    tools::RunResult r = tools::RunTool({"--frames", "4", "--events", eventsPath, "--png", png, movie});
    ASSERT_EQ(r.code, 0) << r.err;
    tools::ExpectPngColours(png, {{100, 100, 0xFFFFFF},
                                  {160, 200, 0xFFFFFF},
                                  {390, 200, 0xFFFFFF},
                                  {175, 140, 0xF2F2F2},
                                  {370, 260, 0xF2F2F2},
                                  {200, 250, 0xE0E0E0},
                                  {350, 250, 0xE0E0E0},
                                  {275, 250, 0xF2F2F2}});
  }
}

// While the dialog asks, the movie's focused field loses the keyboard
// focus; it gets it back once the question is answered.
TEST_F(SharedObjectMovieTest, TheSettingsDialogParksTheMoviesFocus) {
  const std::string focus = Trace(Call(Get("Selection"), "getFocus"));
  std::vector<std::string> frames = BigFlush("big");
  frames.front() = Call(Get("_root"), "createTextField",
                        {Raw("\"field\""), Raw("1"), Raw("0"), Raw("0"), Raw("100"), Raw("20")}) +
                   "Drop\n" + SetMember(Get("field"), "type", Raw("\"input\"")) + Call(Get("Selection"), "setFocus", {Get("field")}) +
                   "Drop\n" + focus + frames.front();
  frames.insert(frames.end() - 1, {focus, focus, focus});
  const std::string movie = Write("m.vxm", frames);
  EXPECT_EQ(Run(movie, 1, "frames 2\nmove 20 20\ndown\nup\nkey 27\nframes 2\n"),
            "trace: _level0.field\ntrace: pending\ntrace: null\ntrace: null\n"
            "trace: SharedObject.Flush.Failed\ntrace: error\ntrace: _level0.field\n");
}

}  // namespace
}  // namespace vxm
