// The headless runner: arguments, frames on the virtual clock, host commands
// and trace lines on stdout, errors and exit codes, the stage picture.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "player/movie/sprite.h"
#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tools/headless/headless_player.h"
#include "tools/headless/headless_run.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/shape_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/png_writer.h"
#include "tools/lib/sample_movies.h"
#include "tests/host/child_process.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"

namespace vxm::tools {
namespace {

// Each frame is just its end tag, with no actions and no pictures, so any output of a run over it
// comes from the runner itself. The builder is returned unfinished so that CorruptMovie can add a
// bad tag behind the good frames.
MovieBuilder Frames(int count, uint16_t rate = 0x0C00) {
  MovieBuilder b(8);
  b.FrameRate(rate);
  for (int i = 0; i < count; ++i) b.tags().FrameEnd();
  return b;
}

// A tag whose long length runs past any movie, in the given frame.
Bytes CorruptMovie(int goodFrames) {
  // The good frames come first, so the bad tag belongs to frame goodFrames + 1: CorruptMovie(2)
  // has two sound frames and breaks in the third.
  MovieBuilder b = Frames(goodFrames);
  // Three bytes of body stand behind a header that claims 0x80000000 of them.
  b.tags().Tag(9, Bytes{1, 2, 3}, TagOptions{HeaderForm::kLong, 0x80000000u});
  b.tags().FrameEnd();
  return b.Build();
}

TEST(HeadlessArgsTest, ParsesOptionsAndRefusesBadOnes) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    uint32_t frames;
    bool trace;
    const char* png;
    // Rows without a depth expect 32, so they also check the value the parser leaves when --depth
    // is absent.
    uint32_t depth = 32;
  };
  // In a refused row the fields after ok are fillers that nothing compares. Zero frames is a legal
  // count, while -1 and 12x are not: the number must use up its whole argument.
  const Case cases[] = {
      {{"m.vxm"}, true, 1, false, nullptr},
      {{"--frames", "30", "m.vxm"}, true, 30, false, nullptr},
      {{"m.vxm", "--trace", "--png", "out.png"}, true, 1, true, "out.png"},
      {{"--frames", "0", "m.vxm"}, true, 0, false, nullptr},
      {{"--frames", "-1", "m.vxm"}, false, 0, false, nullptr},
      {{"--frames", "12x", "m.vxm"}, false, 0, false, nullptr},
      {{"--frames"}, false, 0, false, nullptr},
      {{"--wat", "m.vxm"}, false, 0, false, nullptr},
      {{"a.vxm", "b.vxm"}, false, 0, false, nullptr},
      {{"--depth", "16", "m.vxm"}, true, 1, false, nullptr, 16},
      {{"--depth", "32", "m.vxm"}, true, 1, false, nullptr, 32},
      {{"--depth", "24", "m.vxm"}, false, 0, false, nullptr},
      {{"m.vxm", "--depth"}, false, 0, false, nullptr},
      {{}, false, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The parser is called as main would call it, with the program name in argv[0]; the rows leave
    // it out.
    args.insert(args.begin(), "vxm-run");
    std::vector<char*> argv;
    // These pointers refer to the strings in args, so args must not grow or change from here on.
    // No null pointer closes the array: a row such as a lone --frames has argc 2 and nothing at
    // argv[2], so the parser has to stop at the count.
    for (std::string& a : args) argv.push_back(a.data());
    HeadlessRunOptions o;
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(ParseHeadlessArgs(int(argv.size()), argv.data(), &o, err), c.ok) << args.size();
    // A message and a refusal go together: an accepted command line writes nothing to err, and a
    // refused one must say something.
    EXPECT_EQ(ReadAll(err).empty(), c.ok);
    std::fclose(err);
    // After a refusal the contents of the options are not part of the contract.
    if (!c.ok) continue;
    EXPECT_EQ(o.frames, c.frames);
    EXPECT_EQ(o.trace, c.trace);
    EXPECT_EQ(o.depth, c.depth);
    // Without --png the path stays null, which tells "no picture wanted" apart from an empty name.
    if (c.png == nullptr) {
      EXPECT_EQ(o.pngPath, nullptr);
    } else {
      EXPECT_STREQ(o.pngPath, c.png);
    }
  }
}

// An option without its value says what it needs; --help needs no movie.
TEST(HeadlessArgsTest, AnOptionWithoutItsValueSaysWhatItNeeds) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--frames"}, "vxm-run: --frames needs a number\n"},
      {{"m.vxm", "--heap-limit"}, "vxm-run: --heap-limit needs a number\n"},
      {{"m.vxm", "--png"}, "vxm-run: --png needs a file\n"},
      {{"m.vxm", "--events"}, "vxm-run: --events needs a file\n"},
      {{"m.vxm", "--browser"}, "vxm-run: --browser needs a program\n"},
      {{"m.vxm", "--storage"}, "vxm-run: --storage needs a folder\n"},
      {{"m.vxm", "--resolve"}, "vxm-run: --resolve needs HOST:PORT:127.X.X.X\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunTool(c.args);
    // Exit code 2 stands for a wrong command line; the tests below expect 1 when the command line
    // is fine but the movie or folder is not.
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.err, c.message);
  }
}

TEST(HeadlessArgsTest, HelpPrintsOneLineForEachOptionAndTheDefaults) {
  RunResult r = RunTool({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  // rfind with position 0 can match at the very start alone, so this checks that the text begins
  // with the usage line.
  EXPECT_EQ(r.out.rfind("usage: vxm-run [OPTION]... MOVIE\n", 0), 0u) << r.out;
  for (const char* option : {"--frames N", "--trace", "--png FILE", "--wav FILE", "--events FILE", "--realtime",
                             "--socket-policy-port N", "--heap-limit MB", "--print FILE", "--admin FILE",
                             "--ca-file FILE", "--resolve HOST:PORT:127.X.X.X", "--browser PROGRAM", "--chooser",
                             "--depth 16|32", "--storage FOLDER", "--help"}) {
    // The newline and two spaces in front tie the match to the start of a help line, so an option
    // that is merely mentioned in another one's description does not count.
    EXPECT_NE(r.out.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
  const size_t frames = r.out.find("\n  --frames N ");
  ASSERT_NE(frames, std::string::npos);
  // Cuts out the single line of --frames, so that a default named on another line cannot satisfy
  // the check. With the newline before it at 100 and the next at 150, the piece starts at 101 and
  // is 49 characters long.
  EXPECT_NE(r.out.substr(frames + 1, r.out.find('\n', frames + 1) - frames - 1).find("(default 1)"),
            std::string::npos);
  const size_t storage = r.out.find("\n  --storage FOLDER ");
  ASSERT_NE(storage, std::string::npos);
  EXPECT_NE(r.out.substr(storage + 1, r.out.find('\n', storage + 1) - storage - 1).find("default"),
            std::string::npos);
  // The one line of a wrong command line points at the help.
  RunResult wrong = RunTool({"--wat", "m.vxm"});
  EXPECT_NE(wrong.err.find("--help"), std::string::npos) << wrong.err;
}

// Frame 1 writes SharedObject.getLocal("kept").data.x = 1 and flushes it.
Bytes SharedObjectMovie() {
  MovieBuilder b(8);
  ActionAssembler a;
  // "so" goes on the stack first and stays under the call: "kept" is the argument, 1 the argument
  // count, and SharedObject is turned from a name into the object. Once getLocal has replaced its
  // operands with its result, the name and value that OpWriteVariable needs are on top.
  a.Push({PushItem::String("so"), PushItem::String("kept"), PushItem::Integer(1), PushItem::String("SharedObject")})
      .Op("OpReadVariable")
      .Push(PushItem::String("getLocal"))
      .Op("OpCallMember")
      .Op("OpWriteVariable");
  // Leaves so.data on the stack as the target of the member write that follows.
  a.Push(PushItem::String("so")).Op("OpReadVariable").Push(PushItem::String("data")).Op("OpReadMember");
  a.Push({PushItem::String("x"), PushItem::Integer(1)}).Op("OpWriteMember");
  // flush takes no arguments, hence the count 0 below the object. Its result is dropped so that
  // the frame ends with an empty stack.
  a.Push({PushItem::Integer(0), PushItem::String("so")}).Op("OpReadVariable");
  a.Push(PushItem::String("flush")).Op("OpCallMember").Op("OpDrop");
  b.tags().Tag(EncodeFrameActions(a.End().Finish()));
  b.tags().FrameEnd();
  return b.Build();
}

// A file that cannot be opened reads as an empty string. A search for text in it therefore fails,
// and a search that must find nothing passes.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// With --storage the shared objects and the recent movies of a run stay in
// its folder: the user's folders (the test's own) get none of them, and
// their names come back once the run ends.
TEST(HeadlessRunTest, StorageKeepsSharedObjectsAndRecentMoviesInItsFolder) {
  const test::TempFolder storage("vxm_storage_");
  ASSERT_FALSE(storage.path().empty());
  const std::string folder = storage.path() + "/run";  // made by the run
  const std::string movie = WriteMovie("storage.vxm", SharedObjectMovie());
  // The name holds a space on purpose: the drop event has to take the rest of its line as one
  // path, and the expected output below repeats it in full.
  const std::string dropped = WriteMovie("storage dropped.vxm", Frames(1).Build());
  const std::string events = TempPath("storage_events.txt");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the run reads the events.
  std::ofstream(events) << "drop " << dropped << "\n";
  // Both variables must be set when the test starts, since a std::string cannot be built from
  // null. The values are copied because a pointer from getenv need not survive a later change of
  // the environment.
  const std::string userConfig = std::getenv("XDG_CONFIG_HOME"), userData = std::getenv("XDG_DATA_HOME");

  RunResult r = RunTool({"--storage", folder, "--events", events, "--frames", "2", movie});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "drop: " + dropped + "\n");
  EXPECT_TRUE(test::FileBelow(folder, "kept.sol"));
  // The dropped movie shows up in the recent list below the run's folder, and the check on
  // userConfig makes sure that the user's own list did not get it as well.
  EXPECT_NE(FileText(folder + "/vexil/keys.ini").find(dropped), std::string::npos);
  EXPECT_FALSE(test::FileBelow(userData, "kept.sol"));
  EXPECT_EQ(FileText(userConfig + "/vexil/keys.ini").find(dropped), std::string::npos);
  EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), userConfig);
  EXPECT_EQ(std::getenv("XDG_DATA_HOME"), userData);

  // A folder that cannot be made is said and nothing plays.
  RunResult refused = RunTool({"--storage", storage.path() + "/no/such/folder", movie});
  // Here the parent folders are missing too, while the first run had just the last level to make.
  // The option itself is well formed, so the code is 1 and not 2.
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("cannot make the folder"), std::string::npos) << refused.err;
}

TEST(HeadlessRunTest, PlaysAMovieQuietlyAndExitsZero) {
  std::string path = WriteMovie("plain.vxm", Frames(5).Build());
  // The movie has five frames: the counts stop at the start, in the middle and far beyond its end.
  for (const char* frames : {"1", "3", "40"}) {
    RunResult r = RunTool({"--frames", frames, path});
    EXPECT_EQ(r.code, 0) << frames;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

TEST(HeadlessRunTest, MoviesThatCannotBeOpenedExitOneWithOneLine) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  Bytes truncated = Frames(3).Build();
  // Ten bytes remain of a movie that was valid, so the file is refused for its length and not for
  // foreign content.
  truncated.resize(10);
  const Case cases[] = {{"garbage.vxm", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e', '!'}, "not a movie"},
                        {"empty.vxm", Bytes{}, "not a movie"},
                        {"short.vxm", truncated, "not a movie"}};
  for (const Case& c : cases) {
    RunResult r = RunTool({WriteMovie(c.name, c.bytes)});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One newline means one line: the error is neither repeated nor followed by a second message.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  RunResult missing = RunTool({TempPath("no_such_movie.vxm")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

TEST(HeadlessRunTest, CorruptMovieSendsQuitAndExitsOne) {
  struct Case {
    int goodFrames;  // frames before the one with the bad tag
    const char* frames;
    bool reached;
  };
  // The bad tag is met when the frame count is at least goodFrames. With two good frames, --frames
  // 2 reaches it and --frames 1 does not; with none, even --frames 0 does, because the first frame
  // is already read.
  const Case cases[] = {{0, "1", true}, {0, "0", true}, {2, "2", true}, {2, "10", true},
                        {1, "1", true}, {2, "1", false}};
  for (const Case& c : cases) {
    std::string path = WriteMovie("corrupt.vxm", CorruptMovie(c.goodFrames));
    RunResult r = RunTool({"--frames", c.frames, path});
    EXPECT_EQ(r.code, c.reached ? 1 : 0) << c.goodFrames << " " << c.frames;
    // The quit command goes to stdout even though the run fails; the reason goes to stderr and
    // shows in the exit code.
    EXPECT_EQ(r.out, c.reached ? "host: quit\n" : "") << c.goodFrames << " " << c.frames;
    EXPECT_EQ(r.err.find("corrupt movie") != std::string::npos, c.reached) << r.err;
  }
}

TEST(HeadlessRunTest, TraceLinesOnlyWithTraceAndQuitFromBytecode) {
  MovieBuilder b(8);
  b.tags().Tag(EncodeFrameActions(ActionAssembler().Push(PushItem::String("first")).Op("OpTrace").End().Finish()));
  b.tags().FrameEnd();
  // The quit sits in the second of three frames, so a run of five frames has to end early, with
  // each trace line printed once.
  b.tags().Tag(EncodeFrameActions(ActionAssembler()
                                      .Push(PushItem::String("second"))
                                      .Op("OpTrace")
                                      .OpenUrl("VXCommand:quit", "")
                                      .End()
                                      .Finish()));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  std::string movie = WriteMovie("trace.vxm", b.Build());
  RunResult traced = RunTool({"--trace", "--frames", "5", movie});
  EXPECT_EQ(traced.code, 0) << traced.err;
  EXPECT_EQ(traced.out, "trace: first\ntrace: second\nhost: quit\n");
  // Without --trace the trace lines vanish but the host command stays, and a quit asked for by the
  // movie still counts as success.
  RunResult quiet = RunTool({"--frames", "5", movie});
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.out, "host: quit\n");
}

// Traces System.capabilities.<name> for each name, then quits.
Bytes CapabilitiesMovie(int version, const std::vector<std::string>& names) {
  MovieBuilder b(version);
  ActionAssembler a;
  for (const std::string& name : names) {
    a.Push(PushItem::String("System")).Op("OpReadVariable");
    a.Push(PushItem::String("capabilities")).Op("OpReadMember");
    a.Push(PushItem::String(name)).Op("OpReadMember").Op("OpTrace");
  }
  // The quit follows the last trace, so the frame's actions cannot run again and print the values
  // twice.
  b.tags().Tag(EncodeFrameActions(a.OpenUrl("VXCommand:quit", "").End().Finish()));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(HeadlessRunTest, MoviesSeeAFixedVirtualScreenAndTheLocalesLanguage) {
  struct Case {
    int version;
    const char* locale;
    const char* language;
  };
  // The language is the part of the locale before the underscore, with or without a character set
  // behind it: de_DE.UTF-8 gives de and pt_BR gives pt.
  const Case cases[] = {{8, "de_DE.UTF-8", "de"}, {7, "ja_JP.UTF-8", "ja"}, {8, "pt_BR", "pt"}};
  for (const Case& c : cases) {
    // LC_ALL outranks the other locale variables, so the case decides the language whatever the
    // machine is set to.
    test::EnvironmentScope locale("LC_ALL", c.locale);
    const std::string movie =
        WriteMovie("caps.vxm", CapabilitiesMovie(c.version, {"screenResolutionX", "screenResolutionY", "os",
                                                             "language", "hasIME", "serverString"}));
    RunResult r = RunTool({"--trace", movie});
    EXPECT_EQ(r.code, 0) << r.err;
    // The values come in the order of the names. serverString is last because it is long: the lead
    // ends right before its text, and the searches below pick out the fields that matter.
    const std::string lead = std::string("trace: 1024\ntrace: 768\ntrace: Windows\ntrace: ") + c.language +
                             "\ntrace: false\ntrace: ";
    EXPECT_EQ(r.out.substr(0, lead.size()), lead) << c.locale << ": " << r.out;
    EXPECT_NE(r.out.find(std::string("&R=1024x768&") ), std::string::npos) << r.out;
    // The string must agree with the single values traced before it: the same system and language,
    // and the false of hasIME written as f.
    EXPECT_NE(r.out.find(std::string("&OS=Windows&L=") + c.language + "&IME=f"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("host: quit\n"), std::string::npos) << r.out;
  }
}

TEST(HeadlessRunTest, PngShowsTheStageAtItsSize) {
  MovieBuilder b(8);
  // Stage sizes are given in units of 20 to a pixel, so 800 by 600 units make the 40 by 30 picture
  // checked below.
  b.FrameRect(RectRecord{0, 40 * 20, 0, 30 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{0x20, 0x80, 0xC0, 255}));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  std::string movie = WriteMovie("background.vxm", b.Build());
  std::string png = TempPath("background.png");
  // Removes the picture of an earlier run, which could otherwise pass for one that this run failed
  // to write.
  std::remove(png.c_str());
  RunResult r = RunTool({"--frames", "2", "--png", png, movie});
  ASSERT_EQ(r.code, 0) << r.err;
  BitmapSurface picture;
  ASSERT_TRUE(ReadPng(png, &picture));
  EXPECT_EQ(picture.width, 40);
  EXPECT_EQ(picture.height, 30);
  picture.Lock();
  // The four corners show that the background reaches the edges of the picture and that no row or
  // column is missing.
  for (int y : {0, 29}) {
    for (int x : {0, 39}) {
      uint32_t p;
      std::memcpy(&p, picture.Row(y) + 4 * x, 4);
      // The mask drops the top byte, so the check covers the colour alone.
      EXPECT_EQ(p & 0xFFFFFF, 0x2080C0u) << x << "," << y;
    }
  }
  picture.Unlock();
  picture.Free();
}

// Every sample movie, whole and cut short at a few places, plays to the end
// or stops with one of the runner's answers; never anything else.
TEST(HeadlessRunTest, SampleMoviesAndTheirTruncationsEndCleanly) {
  for (const SampleMovie& m : SampleMovies()) {
    // Zero stands for the whole file; the other cuts keep a third, a half, and all but the last
    // byte. A sample must not be empty, since size() - 1 would wrap around.
    for (size_t cut : {size_t(0), m.file.size() / 3, m.file.size() / 2, m.file.size() - 1}) {
      Bytes bytes = m.file;
      if (cut > 0) bytes.resize(cut);
      std::string path = WriteMovie("sample.vxm", bytes);
      RunResult r = RunTool({"--frames", "24", "--png", TempPath("sample.png"), path});
      // Code 2 would mean a wrong command line, and anything else a crash, so the loop stops at
      // the first such sample.
      ASSERT_TRUE(r.code == 0 || r.code == 1) << m.name << " cut " << cut;
      if (r.code == 0) {
        EXPECT_EQ(r.err, "") << m.name << " cut " << cut;
      } else {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << m.name << " cut " << cut << ": " << r.err;
      }
      // No --trace is given, so a lone quit command is the most that may appear here.
      EXPECT_TRUE(r.out.empty() || r.out == "host: quit\n") << m.name << " cut " << cut << ": " << r.out;
    }
  }
}

TEST(HeadlessRunTest, PngShowsShapesThroughTheStagePass) {
  // A 10 x 10 pixel red square on a 40 x 30 stage, moved by the second frame.
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 40 * 20, 0, 30 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{0x20, 0x80, 0xC0, 255}));
  ShapeDef shape;
  shape.code = 32;
  shape.id = 1;
  // 200 units at 20 to a pixel are the 10 pixels of the square's side.
  shape.bounds = {0, 200, 0, 200, -1};
  shape.styles.fills.push_back(FillStyle::Solid({255, 0, 0, 255}));
  // The record writer takes its bit widths from the styles, so the fill has to be in the list
  // before this line.
  ShapeRecords records(ShapeFormat::ForCode(32), shape.styles.FillBits(), shape.styles.LineBits());
  records.StyleChange(ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
  // The steps are relative: right, down, left and up by 200 units, which closes the outline where
  // it began.
  records.Line(200, 0).Line(0, 200).Line(-200, 0).Line(0, -200);
  records.EndShape();
  shape.records = records.Finish();
  b.tags().Tag(EncodeShape(shape));
  Placement place;
  place.characterId = 1;
  place.depth = 1;
  place.matrix = MatrixRecord::Translate(2 * 20, 2 * 20);
  b.tags().Tag(EncodePlacement(place));
  b.tags().FrameEnd();
  Placement move;
  // A move names no character: it changes what already stands at depth 1, so the depth must match
  // that of the first placement.
  move.move = true;
  move.depth = 1;
  // The square now covers x 25 to 34 and y 15 to 24.
  move.matrix = MatrixRecord::Translate(25 * 20, 15 * 20);
  b.tags().Tag(EncodePlacement(move));
  b.tags().FrameEnd();
  std::string movie = WriteMovie("square.vxm", b.Build());
  std::string png = TempPath("square.png");
  std::remove(png.c_str());
  RunResult r = RunTool({"--frames", "3", "--png", png, movie});
  ASSERT_EQ(r.code, 0) << r.err;
  BitmapSurface picture;
  ASSERT_TRUE(ReadPng(png, &picture));
  ASSERT_EQ(picture.width, 40);
  ASSERT_EQ(picture.height, 30);
  picture.Lock();
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  // 34,24 is the last pixel inside the square and 36,26 lies beyond its corner. 5,5 was inside the
  // first position, 2 to 11 both ways, so red there would mean that the old place was not redrawn.
  const Probe probes[] = {
      {26, 16, 0xFF0000}, {34, 24, 0xFF0000},  // the square where frame 2 put it
      {5, 5, 0x2080C0},   {24, 15, 0x2080C0},  // where it was, and just left of it
      {36, 26, 0x2080C0},
  };
  for (const Probe& p : probes) {
    uint32_t pixel;
    std::memcpy(&pixel, picture.Row(p.y) + 4 * p.x, 4);
    EXPECT_EQ(pixel & 0xFFFFFF, p.rgb) << p.x << "," << p.y;
  }
  picture.Unlock();
  picture.Free();
}

TEST(PngWriterTest, RefusesEmptyPictures) {
  uint8_t rgb[3] = {1, 2, 3};
  EXPECT_TRUE(EncodePngRgb(0, 1, rgb).empty());
  EXPECT_TRUE(EncodePngRgb(1, -1, rgb).empty());
  // The one-pixel picture is valid here; the write fails because the folder does not exist, and it
  // reports that by its result.
  EXPECT_FALSE(WritePngRgb(TempPath("no_dir/x.png").c_str(), 1, 1, rgb));
}

class HeadlessPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::tmpfile();
    player_ = new HeadlessPlayer(&globals_, out_);
    // If Init fails, the test body is skipped, but TearDown still runs and releases the player and
    // the file.
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override {
    // The player was given out_ and may use it until it is gone, so it is deleted before the file
    // is closed.
    delete player_;
    std::fclose(out_);
  }
  PlayerGlobals globals_;
  std::FILE* out_ = nullptr;
  HeadlessPlayer* player_ = nullptr;
  // A member rather than a local of the test, so that the buffer passed to PushMovieBytes outlives
  // the player.
  Bytes bytes_;
};

TEST_F(HeadlessPlayerTest, HostCommandsAndTraceLines) {
  // Tracing is off until set_trace, so this line must be missing from the output compared at the
  // end.
  player_->TraceOutput("not shown");
  player_->set_trace(true);
  player_->TraceOutput("hello");
  EXPECT_TRUE(player_->SendHostCommand("VXCommand:fullscreen", "true"));
  // An empty argument, like the null one of quit, leaves no space behind the command name.
  EXPECT_TRUE(player_->SendHostCommand("VXCommand:allowscale", ""));
  EXPECT_FALSE(player_->quitRequested());
  EXPECT_TRUE(player_->SendHostCommand("VXCommand:quit", nullptr));
  EXPECT_TRUE(player_->quitRequested());
  EXPECT_EQ(ReadAll(out_), "trace: hello\nhost: fullscreen true\nhost: allowscale\nhost: quit\n");
}

TEST_F(HeadlessPlayerTest, OneFramePerIntervalOfVirtualTime) {
  bytes_ = Frames(20).Build();
  Sprite* s = player_->levelZero();
  ASSERT_TRUE(s->PushMovieBytes(bytes_.data(), bytes_.size()));
  // Frames count from zero here, so after i intervals currentFrame is i.
  s->GotoFrame(0, false);
  player_->SetClock(0x7FFFFFFFu - 200);  // across the clock wrap
  player_->StartFrameClock();
  EXPECT_EQ(player_->RestartFrameTimer(), 1);
  EXPECT_EQ(player_->frameTimerTick(), 8u);
  for (int i = 1; i <= 6; ++i) {
    // Advances by exactly one interval before each DoFrame, which must give one step: none skipped
    // and none held back when the clock wraps.
    player_->AdvanceClock(player_->FrameInterval());
    player_->DoFrame(true);
    EXPECT_EQ(s->currentFrame, i);
  }
  // Ticks in between advance nothing.
  player_->AdvanceClock(40);
  player_->DoFrame(true);
  // 40 is less than a full interval since the last step, so the frame stays at 6.
  EXPECT_EQ(s->currentFrame, 6);
  SRect view;
  player_->GetViewRect(&view);
  // Frames sets no stage size of its own; 11000 by 8000 units at 20 to a pixel give a view of 550
  // by 400.
  EXPECT_EQ(view.xmax, 11000 / 20);
  EXPECT_EQ(view.ymax, 8000 / 20);
}

// The built program, end to end: exit code and stdout.
int ExitCodeOf(int status) { return (status >> 8) & 0xFF; }  // the shell's wait status

TEST(VxmRunProgramTest, CorruptMovieQuitsFromTheCommandLine) {
  std::string movie = WriteMovie("program_corrupt.vxm", CorruptMovie(1));
  std::string out = TempPath("program_out.txt");
  // The single quotes keep paths with spaces whole for the shell. Errors are discarded, so that
  // the file holds stdout alone.
  std::string command = std::string(VXM_RUN_PATH) + " --frames 3 '" + movie + "' > '" + out + "' 2>/dev/null";
  // system returns a wait status with the exit code in its second byte: 256 stands for exit code
  // 1, which ExitCodeOf shifts back down.
  EXPECT_EQ(ExitCodeOf(std::system(command.c_str())), 1);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "host: quit\n");
  std::string good = WriteMovie("program_good.vxm", Frames(3).Build());
  EXPECT_EQ(ExitCodeOf(std::system((std::string(VXM_RUN_PATH) + " '" + good + "'").c_str())), 0);
  // No movie at all is a wrong command line, hence 2.
  EXPECT_EQ(ExitCodeOf(std::system((std::string(VXM_RUN_PATH) + " 2>/dev/null").c_str())), 2);
}

// Lines reach a pipe or a file as they are printed: a run ended by a
// signal (a time-out's, Ctrl+C) keeps what it printed before.
TEST(VxmRunProgramTest, LinesAreWrittenAsTheyComeAndKeptWhenARunIsEnded) {
  MovieBuilder b(8);
  b.tags().Tag(EncodeScriptLimits(256, 60));  // no stop for a minute
  ActionAssembler a;
  const ActionAssembler::Label top = a.NewLabel();
  // After the trace the jump leads back to itself, so the first frame never ends. The line can
  // reach the file only if it is written when printed, as no later step of the run would flush it.
  a.Push(PushItem::String("ready")).Op("OpTrace").Place(top).Jump(top);
  b.tags().Tag(EncodeFrameActions(a.End().Finish()));
  b.tags().FrameEnd();
  const std::string movie = WriteMovie("program_endless.vxm", b.Build());
  const std::string out = TempPath("program_endless_out.txt");
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC empties the file for the second signal; without it the line left by the first run
    // would count as printed.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A shell that runs tests in the background ignores SIGINT, and a child
    // would inherit that: the run starts with the default action.
    struct sigaction defaultAction = {}, saved = {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(signal, &defaultAction, &saved);
    const pid_t run = hosttest::Spawn({VXM_RUN_PATH, "--trace", movie}, {}, &actions);
    // The test process gets its own handling of the signal back as soon as the child has started.
    sigaction(signal, &saved, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    // This must hold before kill is called, because a process number of 0 or -1 would send the
    // signal to a whole group of processes.
    ASSERT_GT(run, 0);
    bool printed = false;
    // Looks every 20 ms for up to ten seconds, and goes on as soon as the line is there.
    for (int waited = 0; waited < 10000 && !printed; waited += 20) {
      printed = FileText(out) == "trace: ready\n";
      if (!printed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(run, signal);
    const int code = hosttest::WaitForExit(run, 10000);
    // A child that outlived the signal would loop on after the test, so it is stopped before the
    // results are judged.
    if (code == -1) hosttest::Stop(run);
    EXPECT_TRUE(printed) << "the trace line stayed in the buffer";
    EXPECT_NE(code, -1) << "still running after the signal";
    // Read again after the end: the line is still there, once, with nothing added by the shutdown.
    EXPECT_EQ(FileText(out), "trace: ready\n");
  }
}

TEST(VxmRunProgramTest, HelpGoesToTheStandardOutputAndExitsZero) {
  const std::string out = TempPath("program_help.txt");
  EXPECT_EQ(ExitCodeOf(std::system((std::string(VXM_RUN_PATH) + " --help > '" + out + "'").c_str())), 0);
  // The text is found in the redirected stdout, so help that went to stderr would fail here.
  EXPECT_EQ(FileText(out).rfind("usage: vxm-run [OPTION]... MOVIE\n", 0), 0u);
}

}  // namespace
}  // namespace vxm::tools
