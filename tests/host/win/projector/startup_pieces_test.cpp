/*
 * Checks the steps that decide what a projector plays at startup: cutting the program name off a
 * command line, turning the rest into a path, finding a movie appended to the program file, and
 * choosing between the two. It also checks where the platform globals look for the admin file and
 * how they keep device font names. The file tests share one fixture, which gives each test a
 * temporary folder to write small program and config files into. Text returned by the command line
 * helpers belongs to the caller and goes back through MemFree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "host/win/projector/appended_movie.h"
#include "host/win/projector/command_line.h"
#include "host/win/services/platform_globals.h"
#include "host/win/projector/startup_movie.h"
#include "platform/system/file_io.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

// Copies the text out and frees the block, so a call and its check fit in one expression. Null
// turns into "<null>", which lets a test tell "no path" from an empty path; MemFree is then called
// with null too.
std::string Take(char* text) {
  std::string out = text ? text : "<null>";
  MemFree(text);
  return out;
}

// A quoted name ends at its closing quote, and the spaces and tabs after it are skipped too. The
// tail is returned as it stands, with its own quotes, since taking those off is the job of
// MoviePathFromTail. An unclosed quote makes the whole line the name and leaves an empty tail.
TEST(CommandLine, ProgramNameIsSkipped) {
  struct Case {
    const char* line;
    const char* tail;
  } cases[] = {
      {"vexil movie.vxm", "movie.vxm"},
      {"\"/opt/my player/vexil\"  \t movie.vxm", "movie.vxm"},
      {"\"/opt/vexil\"", ""},
      {"\"/opt/vexil", ""},
      {"vexil", ""},
      {"vexil \"a b.vxm\"", "\"a b.vxm\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(SkipProgramName(c.line), c.tail) << c.line;
  EXPECT_STREQ(SkipWideProgramName("\"/opt/vexil\"  caf\xC3\xA9.vxm"), "caf\xC3\xA9.vxm");
  EXPECT_STREQ(SkipWideProgramName("vexil\ta.vxm b"), "b");  // only a space ends the name
  EXPECT_STREQ(SkipWideProgramName("\"unclosed a.vxm"), "");
}

// An opening quote costs the tail its first and last characters, with no check that the last one
// is a quote: "a.vxm with only the opening quote becomes a.vx. A lone quote gives an empty path,
// while an empty or null tail gives null.
TEST(CommandLine, MoviePathFromTheTail) {
  struct Case {
    const char* tail;
    const char* path;
  } cases[] = {
      {"movie.vxm", "movie.vxm"},
      {"\"/home/u/my movie.vxm\"", "/home/u/my movie.vxm"},
      {"\"a.vxm", "a.vx"},  // the last character goes whatever it is
      {"\"", ""},
      {"/home/u/caf\xC3\xA9 \xE6\x97\xA5.vxm", "/home/u/caf\xC3\xA9 \xE6\x97\xA5.vxm"},
      {"", "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Take(MoviePathFromTail(c.tail)), c.path) << c.tail;
  EXPECT_EQ(Take(MoviePathFromTail(nullptr)), "<null>");
}

// The arguments after the program name are joined with single spaces, so a path the shell split
// into "my" and "movie.vxm" comes back as "my movie.vxm". With no arguments the result is an empty
// string, not null.
TEST(CommandLine, ArgumentsJoinIntoOneTail) {
  const char* none[] = {"vexil"};
  EXPECT_EQ(Take(JoinCommandTail(1, none)), "");
  const char* one[] = {"vexil", "/home/u/my movie.vxm"};
  EXPECT_EQ(Take(MoviePathFromTail(JoinCommandTail(2, one))), "/home/u/my movie.vxm");
  const char* split[] = {"vexil", "my", "movie.vxm"};
  EXPECT_EQ(Take(JoinCommandTail(3, split)), "my movie.vxm");
  const char* quoted[] = {"vexil", "\"a.vxm\""};
  // The path is a block of its own, so the tail is kept in a variable and freed separately.
  char* tail = JoinCommandTail(2, quoted);
  EXPECT_EQ(Take(MoviePathFromTail(tail)), "a.vxm");
  MemFree(tail);
}

// The suites below use this fixture through aliases, so each gets its own suite name while sharing
// the setup.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
  }
  // Creates the file or empties an old one, so a loop can write the same path again. The write is
  // skipped for an empty vector, whose data() may be null. A failed ASSERT leaves only this
  // helper; the calling test goes on.
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FileHandle file;
    ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileReadWriteCreateAlways));
    if (!bytes.empty()) {
      ASSERT_EQ(FileWrite(file, bytes.data(), bytes.size()), bytes.size());
    }
    ASSERT_TRUE(FileClose(file));
  }
  // Qualified because the fixture has the same name as the helper class.
  test::TempFolder temp_{"vxm_host_"};
  std::string root_;
};

// Keeps the joined bytes apart from the size of each call, so content and chunking can be checked
// separately.
struct Collected {
  std::vector<uint8_t> bytes;
  std::vector<size_t> chunks;
};

void Collect(const uint8_t* bytes, size_t count, void* context) {
  auto* collected = static_cast<Collected*>(context);
  collected->bytes.insert(collected->bytes.end(), bytes, bytes + count);
  collected->chunks.push_back(count);
}

using AppendedMovieTest = TempFolder;

// The program is 3000 bytes long, so the movie starts at offset 3000. Its 2500 bytes arrive as
// 1024 + 1024 + 452, and the trailer behind them is not fed.
TEST_F(AppendedMovieTest, MovieIsFedInChunksOf1024) {
  const std::string program = root_ + "/vexil";
  std::vector<uint8_t> code(3000, 0xCC);
  Write(program, code);
  std::vector<uint8_t> movie(2500);
  movie[0] = 'M';
  movie[1] = 'X';
  movie[2] = 'V';
  for (size_t i = 3; i < movie.size(); ++i) movie[i] = uint8_t(i * 7);
  ASSERT_TRUE(AppendMovieWithTrailer(program.c_str(), movie.data(), uint32_t(movie.size())));
  AppendedMovie found;
  ASSERT_TRUE(FindAppendedMovie(program.c_str(), &found));
  EXPECT_EQ(found.offset, 3000u);
  EXPECT_EQ(found.length, 2500u);
  Collected collected;
  EXPECT_EQ(FeedAppendedMovie(program.c_str(), Collect, &collected), 2500);
  EXPECT_EQ(collected.bytes, movie);
  EXPECT_EQ(collected.chunks, (std::vector<size_t>{1024, 1024, 452}));
}

// The trailer is the file's last eight bytes: four of magic, then the movie's length, low byte
// first. The movie is the bytes just before it, so a length of 5 with only 4 bytes in front is
// refused. A refusal is -1; 0 means a good trailer with an empty movie.
TEST_F(AppendedMovieTest, BadTrailersAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    long fed;
  } cases[] = {
      {"no trailer", std::vector<uint8_t>(100, 1), -1},
      {"short file", {0x56, 0x34, 0x12}, -1},
      {"other magic", {1, 2, 3, 4, 0x57, 0x34, 0x12, 0xFA, 4, 0, 0, 0}, -1},
      {"length past the file", {1, 2, 3, 4, 0x56, 0x34, 0x12, 0xFA, 5, 0, 0, 0}, -1},
      {"huge length", {0x56, 0x34, 0x12, 0xFA, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {"whole file before the trailer", {1, 2, 3, 4, 0x56, 0x34, 0x12, 0xFA, 4, 0, 0, 0}, 4},
      {"empty movie", {9, 9, 0x56, 0x34, 0x12, 0xFA, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    const std::string program = root_ + "/p";
    Write(program, c.bytes);
    Collected collected;
    EXPECT_EQ(FeedAppendedMovie(program.c_str(), Collect, &collected), c.fed) << c.name;
    // A refused file must not have handed over any bytes before the refusal.
    EXPECT_EQ(collected.bytes.size(), size_t(c.fed < 0 ? 0 : c.fed)) << c.name;
  }
  Collected collected;
  EXPECT_EQ(FeedAppendedMovie((root_ + "/missing").c_str(), Collect, &collected), -1);
}

using PlatformGlobalsTest = TempFolder;

struct ReadLog {
  std::vector<std::string> paths;
};

// Stands in for the reader of the admin file. Returning true reports the file as read, which ends
// the search: when both files qualify, only one path is logged.
bool RecordRead(const char* path, void* context) {
  static_cast<ReadLog*>(context)->paths.push_back(path);
  return true;
}

// VXM_SYSTEM_DIR moves the system folder into the temporary one. File modes are set by chmod after
// each write, because the lookup depends on them and the umask would otherwise decide.
TEST_F(PlatformGlobalsTest, AdminFileIsLookedForInItsFolderThenTheSystemFolder) {
  setenv("VXM_SYSTEM_DIR", root_.c_str(), 1);
  chmod(root_.c_str(), 0755);
  PlatformGlobals globals;
  ASSERT_TRUE(globals.Init());
  ReadLog log;
  // Nothing is found yet, but the call still sets the admin folder, although that subfolder does
  // not exist.
  EXPECT_FALSE(globals.LocateAdminConfig(RecordRead, &log));
  EXPECT_EQ(ActivePlatformGlobals(), &globals);
  EXPECT_EQ(std::string(globals.adminFolder()), root_ + "/Corvant/Vexil/");

  // Only in the system folder: read from there; the folder still names the subfolder.
  Write(root_ + "/qvs.cfg", {'a'});
  chmod((root_ + "/qvs.cfg").c_str(), 0644);
  EXPECT_TRUE(globals.LocateAdminConfig(RecordRead, &log));
  ASSERT_EQ(log.paths.size(), 1u);
  EXPECT_EQ(log.paths[0], root_ + "/qvs.cfg");
  EXPECT_EQ(std::string(globals.adminFolder()), root_ + "/Corvant/Vexil/");

  // The subfolder's file wins; a file anyone may change is ignored.
  ASSERT_TRUE(EnsureDirectory((root_ + "/Corvant/Vexil").c_str()));
  chmod((root_ + "/Corvant").c_str(), 0755);
  chmod((root_ + "/Corvant/Vexil").c_str(), 0755);
  Write(root_ + "/Corvant/Vexil/qvs.cfg", {'b'});
  chmod((root_ + "/Corvant/Vexil/qvs.cfg").c_str(), 0666);
  log.paths.clear();
  EXPECT_TRUE(globals.LocateAdminConfig(RecordRead, &log));
  ASSERT_EQ(log.paths.size(), 1u);
  EXPECT_EQ(log.paths[0], root_ + "/qvs.cfg");
  chmod((root_ + "/Corvant/Vexil/qvs.cfg").c_str(), 0644);
  log.paths.clear();
  EXPECT_TRUE(globals.LocateAdminConfig(RecordRead, &log));
  ASSERT_EQ(log.paths.size(), 1u);
  EXPECT_EQ(log.paths[0], root_ + "/Corvant/Vexil/qvs.cfg");

  // Ends these globals' time as the active ones while the object itself lives on to the end of the
  // test.
  globals.ReleasePlayerPart();
  EXPECT_EQ(ActivePlatformGlobals(), nullptr);
  unsetenv("VXM_SYSTEM_DIR");
}

// One bool is kept with each name. Adding "Arial" again overwrites its flag and still returns
// true, so true does not mean that the name was new.
TEST(PlatformGlobals, DeviceFontNames) {
  PlatformGlobals globals;
  ASSERT_TRUE(globals.Init());
  bool flag = true;
  EXPECT_FALSE(globals.FindDeviceFont("Arial", &flag));
  EXPECT_TRUE(globals.AddDeviceFont("Arial", true));
  EXPECT_TRUE(globals.AddDeviceFont("Courier New", false));
  EXPECT_TRUE(globals.FindDeviceFont("Arial", &flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(globals.FindDeviceFont("Courier New", &flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(globals.FindDeviceFont("arial", &flag));  // names compare with case
  EXPECT_TRUE(globals.AddDeviceFont("Arial", false));    // replaced
  EXPECT_TRUE(globals.FindDeviceFont("Arial", &flag));
  EXPECT_FALSE(flag);
  // Repeated calls return the same pool, so its users share one object.
  EXPECT_NE(globals.GetPalettePool(), nullptr);
  EXPECT_EQ(globals.GetPalettePool(), globals.GetPalettePool());
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

using StartupMovieTest = TempFolder;

// An argument wins over the appended movie, and its file need not exist: neither path named here
// is ever created. Without arguments the appended movie is taken, and without that there is none.
// The call returns true in all of these cases, so the caller has to look at kind.
TEST_F(StartupMovieTest, CommandLineFirstThenTheAppendedMovie) {
  const std::string program = root_ + "/vexil";
  Write(program, std::vector<uint8_t>(64, 0x90));
  const uint8_t movieBytes[] = {'M', 'X', 'V', 8, 20, 0, 0, 0};
  ASSERT_TRUE(AppendMovieWithTrailer(program.c_str(), movieBytes, sizeof movieBytes));

  // One object serves all the choices, so each result is released before the next call fills it.
  StartupMovie movie;
  const char* named[] = {"vexil", "/home/u/caf\xC3\xA9.vxm"};
  ASSERT_TRUE(ChooseStartupMovie(2, named, program.c_str(), &movie));
  EXPECT_EQ(movie.kind, kStartupCommandLine);
  EXPECT_STREQ(movie.path, "/home/u/caf\xC3\xA9.vxm");
  EXPECT_FALSE(movie.embedded);
  ReleaseStartupMovie(&movie);

  const char* quoted[] = {"vexil", "\"x.vxm"};
  ASSERT_TRUE(ChooseStartupMovie(2, quoted, program.c_str(), &movie));
  EXPECT_EQ(movie.kind, kStartupCommandLine);
  EXPECT_STREQ(movie.path, "x.vx");
  ReleaseStartupMovie(&movie);

  const char* bare[] = {"vexil"};
  ASSERT_TRUE(ChooseStartupMovie(1, bare, program.c_str(), &movie));
  EXPECT_EQ(movie.kind, kStartupAppended);
  EXPECT_TRUE(movie.embedded);
  // The movie starts where the 64 program bytes end. Its length leaves the trailer out, and path
  // stays null because the movie lies inside the program file.
  EXPECT_EQ(movie.appended.offset, 64u);
  EXPECT_EQ(movie.appended.length, sizeof movieBytes);
  EXPECT_EQ(movie.path, nullptr);
  ReleaseStartupMovie(&movie);

  const std::string plain = root_ + "/plain";
  Write(plain, std::vector<uint8_t>(64, 0x90));
  ASSERT_TRUE(ChooseStartupMovie(1, bare, plain.c_str(), &movie));
  EXPECT_EQ(movie.kind, kStartupNoMovie);
  EXPECT_FALSE(movie.embedded);
  ReleaseStartupMovie(&movie);
}

}  // namespace
}  // namespace vxm
