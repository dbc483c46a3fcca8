// The right-click menus and the menu commands played through vxm-run: the
// player menu as each movie state shows it, the commands of every id and
// the states they leave, the movie's custom items with their handlers and
// the captions they may not take.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/player/security/temp_config_folder.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/control_tags.h"

namespace vxm::tools {
namespace {

// Frame 1 defines the root's menu: custom items "Hello" (enabled), "Zoom
// In" (a player caption), "Quiet" (separator before, disabled), "Vexil
// Player fan" (a name of the player) and "Third" (separator before), each
// tracing its caption and what it was given; frame 2 traces the quality
// and the frame number each time it plays.
constexpr const char kMenuScript[] = R"script(
  Push "menu"
  Push "builtInItems"
  Push 0
  MakeObject
  Push "customItems"
  Push "caption", "Third", "separatorBefore", true, "enabled", true, "onSelect"
  function (clip, item)
    Push "chose "
    Push "item"
    ReadVariable
    Push "caption"
    ReadMember
    Add
    Trace
  end
  Push 4
  MakeObject
  Push "caption", "Vexil Player fan", "enabled", true, "onSelect"
  function ()
  end
  Push 3
  MakeObject
  Push "caption", "Quiet", "separatorBefore", true, "onSelect"
  function ()
    Push "quiet chosen"
    Trace
  end
  Push 3
  MakeObject
  Push "caption", "Zoom In", "enabled", true, "onSelect"
  function ()
  end
  Push 3
  MakeObject
  Push "caption", "Hello", "enabled", true, "onSelect"
  function (clip, item)
    Push "chose "
    Push "item"
    ReadVariable
    Push "caption"
    ReadMember
    Add
    Push " on "
    Add
    Push "clip"
    ReadVariable
    Add
    Trace
  end
  Push 3
  MakeObject
  Push 5
  MakeArray
  Push 2
  MakeObject
  WriteVariable
)script";

constexpr const char kFrameTwoScript[] = R"script(
  Push "frame 2 quality "
  Push "_quality"
  ReadVariable
  Add
  Trace
)script";

Bytes MenuMovie(int frames, bool customItems) {
  MovieBuilder movie(8);
  movie.FrameRect({0, 400 * 20, 0, 300 * 20, -1});
  if (customItems) movie.tags().Tag(EncodeFrameActions(AssembleScript(kMenuScript)));
  movie.tags().FrameEnd();
  if (frames > 1) movie.tags().Tag(EncodeFrameActions(AssembleScript(kFrameTwoScript)));
  for (int i = 1; i < frames; ++i) movie.tags().FrameEnd();
  return movie.Build();
}

RunResult PlayMenuEvents(const Bytes& movie, const std::string& events) {
  const std::string eventsPath = TempPath("menu-events.txt");
  std::ofstream(eventsPath) << events;
  RunResult r = PlayMovie(movie, 0, {"--events", eventsPath});
  std::remove(eventsPath.c_str());
  return r;
}

// The printed menus of a run, each its item lines.
std::vector<std::string> Menus(const std::string& out) {
  std::vector<std::string> menus;
  bool inMenu = false;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line == "menu:") {
      menus.emplace_back();
      inMenu = true;
      continue;
    }
    if (line.rfind("menu:", 0) == 0 || line.rfind("trace:", 0) == 0 || line.rfind("dialog:", 0) == 0) inMenu = false;
    if (inMenu) menus.back() += line + "\n";
  }
  return menus;
}

constexpr const char kFullMenu[] =
    "20042 Zoom In\n20030 Zoom Out (grayed)\n20046 100%\n20034 Show All (checked)\n-\n"
    "Quality >\n  20037 High (checked)\n  20036 Medium\n  20035 Low\n-\n"
    "20039 Play (checked)\n20043 Loop (checked)\n-\n20025 Rewind (grayed)\n20040 Forward\n20041 Back (grayed)\n-\n"
    "20058 Settings...\n-\n20054 Print\n-\n20044 About Corvanta Vexil Player 8...\n";

TEST(HeadlessMenu, ThePlayerMenuShowsWhatTheMovieAllows) {
  struct Case {
    const char* what;
    int frames;
    const char* menu;
  };
  const Case cases[] = {
      {"three frames, at the first", 3, kFullMenu},
      {"one frame: no playback", 1,
       "20042 Zoom In\n20030 Zoom Out (grayed)\n20046 100%\n20034 Show All (checked)\n-\n"
       "Quality >\n  20037 High (checked)\n  20036 Medium\n  20035 Low\n-\n"
       "20058 Settings...\n-\n20054 Print\n-\n20044 About Corvanta Vexil Player 8...\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = PlayMenuEvents(MenuMovie(c.frames, false), "rightdown\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> menus = Menus(r.out);
    ASSERT_EQ(menus.size(), 1u) << r.out;
    EXPECT_EQ(menus[0], c.menu) << c.what;
  }
}

// One command after the movie's first frame, then the menu again.
TEST(HeadlessMenu, EachCommandLeavesTheStatesItShould) {
  struct Case {
    const char* events;
    std::vector<std::string> lines;  // lines of the menu afterwards
  };
  const Case cases[] = {
      {"menu 20035", {"  20037 High", "  20035 Low (checked)"}},
      {"menu 20036", {"  20036 Medium (checked)", "  20035 Low"}},
      {"menu 20035\nmenu 20037", {"  20037 High (checked)"}},
      {"menu 20039", {"20039 Play"}},
      {"menu 20039\nmenu 20039", {"20039 Play (checked)"}},
      {"menu 20043", {"20043 Loop"}},
      {"menu 20040", {"20025 Rewind", "20041 Back"}},
      {"menu 20040\nmenu 20040", {"20040 Forward (grayed)"}},
      {"menu 20040\nmenu 20041", {"20025 Rewind (grayed)", "20041 Back (grayed)"}},
      {"menu 20040\nmenu 20025", {"20025 Rewind (grayed)"}},
      {"menu 20042", {"20030 Zoom Out", "20034 Show All"}},
      {"menu 20033", {"20030 Zoom Out", "20034 Show All"}},
      {"menu 20042\nmenu 20030", {"20030 Zoom Out (grayed)", "20034 Show All (checked)"}},
      {"menu 20042\nmenu 20034", {"20030 Zoom Out (grayed)", "20034 Show All (checked)"}},
      {"menu 20046", {"20046 100% (checked)", "20034 Show All"}},
      {"menu 20046\nmenu 20034", {"20046 100%", "20034 Show All (checked)"}},
  };
  for (const Case& c : cases) {
    const RunResult r = PlayMenuEvents(MenuMovie(3, false), std::string("move 100 80\n") + c.events + "\nrightdown\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> menus = Menus(r.out);
    ASSERT_EQ(menus.size(), 1u) << c.events << "\n" << r.out;
    for (const std::string& line : c.lines) {
      EXPECT_NE(menus[0].find("\n" + line + "\n"), std::string::npos) << c.events << ": " << line << "\n" << menus[0];
    }
  }
}

TEST(HeadlessMenu, PlayStopsTheMovieAndPlayAgainGoesOn) {
  // Frame 2 traces each time the loop reaches it.
  const RunResult stopped = PlayMenuEvents(MenuMovie(3, false), "menu 20039\nframes 6\n");
  EXPECT_EQ(TracesOf(stopped), "");
  const RunResult playing = PlayMenuEvents(MenuMovie(3, false), "frames 6\n");
  EXPECT_EQ(TracesOf(playing), "frame 2 quality HIGH\nframe 2 quality HIGH\n");
  const RunResult lowered = PlayMenuEvents(MenuMovie(3, false), "menu 20035\nframes 2\n");
  EXPECT_EQ(TracesOf(lowered), "frame 2 quality LOW\n");
}

TEST(HeadlessMenu, OtherCommandsAboutExitAndUnknownIds) {
  const RunResult r = PlayMenuEvents(MenuMovie(3, false), "menu 20044\nmenu 12345\nmenu 20007\nmenu 20035\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "menu: 20044\ndialog: about\nmenu: 12345\nmenu: 12345 unknown\nmenu: 20007\n")
      << "nothing runs after Exit";
}

TEST(HeadlessMenu, CustomItemsComeFirstAndRunTheirHandlers) {
  const RunResult r = PlayMenuEvents(MenuMovie(1, true),
                                     "frames 1\nmove 100 80\nrightdown\nmenu 20059\nmenu 20062\nrightdown\nmenu 20062\n"
                                     "rightdown\nmenu 20061\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> menus = Menus(r.out);
  ASSERT_EQ(menus.size(), 3u) << r.out;
  // The player's captions and names are refused; the separator before the
  // second item takes a position, so the third is 20062.
  EXPECT_EQ(menus[0].substr(0, menus[0].find("20042")), "20059 Hello\n-\n20060 Quiet (grayed)\n-\n20062 Third\n-\n");
  EXPECT_EQ(menus[0].find("Zoom In"), menus[0].rfind("Zoom In")) << "only the player's own";
  EXPECT_EQ(menus[0].find("fan"), std::string::npos);
  // A choice is made once: the items go with the menu; 20061 is the separator.
  EXPECT_EQ(TracesOf(r), "chose Hello on _level0\nchose Third\n");
}

// A movie whose first frame traces its name.
Bytes NamedMovie(const std::string& name) {
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeFrameActions(AssembleScript("Push \"playing " + name + "\"\nTrace\n")));
  movie.tags().FrameEnd();
  return movie.Build();
}

TEST(HeadlessMenu, TheFileMenuOpensDropsAndRemembersMovies) {
  const test::TempConfigFolder config;
  ASSERT_FALSE(config.path().empty());
  const std::string one = WriteMovie("one.vxm", NamedMovie("one"));
  const std::string two = WriteMovie("two.vxm", NamedMovie("two"));
  const RunResult r = PlayMenuEvents(NamedMovie("first"), "frames 1\ndialog " + two +
                                                              "\nmenu 20002\nframes 1\ndrop " + one +
                                                              "\nframes 1\nfilemenu\nmenu 20093\nframes 1\n"
                                                              "menu 20048\nmenu 20050\nmenu 20051\nfilemenu\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(TracesOf(r), "playing first\nplaying two\nplaying one\nplaying two\n") << r.out;
  const std::vector<std::string> menus = Menus(r.out);
  ASSERT_EQ(menus.size(), 2u) << r.out;
  EXPECT_EQ(menus[0], "20002 Open...\n20051 Close\n-\n20047 Create Projector...\n-\n20048 Full Screen\n-\n"
                      "20092 1 " + one + "\n20093 2 " + two + "\n-\n20017 About...\n20007 Exit\n");
  // After Close nothing is loaded: Close and Create Projector are grayed.
  EXPECT_NE(menus[1].find("20051 Close (grayed)\n"), std::string::npos) << menus[1];
  EXPECT_NE(menus[1].find("20047 Create Projector... (grayed)\n"), std::string::npos) << menus[1];
  EXPECT_NE(menus[1].find("20092 1 " + two + "\n20093 2 " + one + "\n"), std::string::npos) << menus[1];
  EXPECT_NE(r.out.find("window: full screen on\nmenu: 20050\nwindow: full screen off\n"), std::string::npos);
  EXPECT_NE(r.out.find("dialog: open \"Open a movie\""), std::string::npos) << r.out;
}

// F10 comes to the window as a system key: it opens the File menu as the
// window shows it, and the movie's key listener never hears of it, nor of a
// key pressed with Alt held; a plain key reaches the movie.
TEST(HeadlessMenu, F10OpensTheFileMenuAndTheMovieNeverSeesIt) {
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeFrameActions(AssembleScript(R"(
    Push "listener"
    Push 0
    MakeObject
    WriteVariable
    Push "listener"
    ReadVariable
    Push "onKeyDown"
    function ()
      Push "key "
      Push 0, "Key"
      ReadVariable
      Push "getCode"
      CallMember
      Add
      Trace
    end
    WriteMember
    Push "listener"
    ReadVariable
    Push 1, "Key"
    ReadVariable
    Push "addListener"
    CallMember
    Drop
  )")));
  movie.tags().FrameEnd();
  const RunResult r =
      PlayMenuEvents(movie.Build(), "frames 1\nkey f10\nfilemenu\nhold 18\nkey x\nrelease 18\nkey a\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> menus = Menus(r.out);
  ASSERT_EQ(menus.size(), 2u) << r.out;
  EXPECT_EQ(menus[0], menus[1]);
  EXPECT_NE(menus[0].find("20007 Exit\n"), std::string::npos) << menus[0];
  // Alt itself is a system key too: only the plain key is heard.
  EXPECT_EQ(TracesOf(r), "key 65\n") << r.out;
}

// Zoomed in at the centre, a drag outside any button moves the view with the
// pointer: the red square at the top-left of a 400 x 300 stage (200 pixels
// across) then shows where white was.
TEST(HeadlessMenu, ADragPansTheZoomedView) {
  MovieBuilder movie(8);
  movie.FrameRect({0, 400 * 20, 0, 300 * 20, -1});
  movie.tags().Tag(Square(1, 200, {255, 0, 0, 255}));
  movie.tags().Tag(EncodePlace(1, 1, MatrixRecord::Translate(0, 0)));
  movie.tags().FrameEnd();
  const Bytes bytes = movie.Build();
  struct Case {
    const char* events;
    uint32_t at250x200;  // the stage point (225, 175) unpanned, (175, 125) panned
  };
  const Case cases[] = {
      {"menu 20033\n", 0xFFFFFF},
      {"menu 20033\nmove 200 150\ndown\nmove 250 200\nmove 300 250\nup\nmove 10 10\n", 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    const std::string png = TempPath("pan.png");
    const std::string eventsPath = TempPath("pan-events.txt");
    std::ofstream(eventsPath) << c.events << "frames 1\n";
    const RunResult r = PlayMovie(bytes, 0, {"--events", eventsPath, "--png", png});
    std::remove(eventsPath.c_str());
    ASSERT_EQ(r.code, 0) << r.err;
    BitmapSurface picture;
    ASSERT_TRUE(ReadPng(png, &picture));
    std::remove(png.c_str());
    picture.Lock();
    auto rgb = [&](int x, int y) {
      uint32_t p;
      std::memcpy(&p, picture.Row(y) + 4 * x, 4);
      return p & 0xFFFFFF;
    };
    EXPECT_EQ(rgb(10, 10), 0xFF0000u) << "stage (105, 80) or (55, 30): red either way";
    EXPECT_EQ(rgb(250, 200), c.at250x200);
    EXPECT_EQ(rgb(390, 290), 0xFFFFFFu) << "stage (295, 220) or (245, 170): white either way";
    picture.Free();
  }
}


// A test browser: each start appends its argument count, each argument in
// brackets and "end" to the log.
class RecordingBrowser {
 public:
  RecordingBrowser() {
    program_ = TempPath("browser.sh");
    log_ = TempPath("browser.log");
    std::ofstream(program_) << "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; "
                               "printf 'end\\n'; } >> '" + log_ + "'\n";
    chmod(program_.c_str(), 0755);
  }
  ~RecordingBrowser() {
    std::remove(program_.c_str());
    std::remove(log_.c_str());
  }
  const std::string& program() const { return program_; }
  // The log once it holds `starts` whole records, or as it stands after 20 s.
  std::string Log(int starts) const {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(log_);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      int ends = 0;
      for (size_t at = text.find("end\n"); at != std::string::npos; at = text.find("end\n", at + 1)) ++ends;
      if (ends >= starts) break;
      usleep(10000);
    }
    return text;
  }

 private:
  std::string program_, log_;
};

// A field of two HTML links, a script URL on the first line (y 12 to 26)
// and a web page whose address holds shell words and quotes on the second.
constexpr const char kLinkUrl[] = "http://example.com/a b?q=\"x\";$(touch /tmp/vxm_pwned)&r='y'`id`";
Bytes LinkMovie() {
  const std::string script = R"script(
    Push 60, 300, 10, 10, 1, "links", 6, "_root"
    ReadVariable
    Push "createTextField"
    CallMember
    Drop
    Push "links"
    ReadVariable
    Push "html", true
    WriteMember
    Push "links"
    ReadVariable
    Push "multiline", true
    WriteMember
    Push "links"
    ReadVariable
    Push "htmlText", "<p><a href=\"javascript:alert(1)\">first link</a></p><p><a href=\"http://example.com/a b?q=&quot;x&quot;;$(touch /tmp/vxm_pwned)&amp;r='y'`id`\" target=\"_self\">second link</a></p>"
    WriteMember
  )script";
  return FrameScriptMovie(8, script);
}

TEST(HeadlessMenu, OpenOnALinkHandsItsUrlToTheBrowser) {
  const RecordingBrowser browser;
  const std::string eventsPath = TempPath("link-events.txt");
  std::ofstream(eventsPath) << "frames 1\nmove 20 17\nrightdown\nmenu 57645\nmove 20 33\nrightdown\nmenu 57645\n"
                               "move 200 60\nrightdown\nframes 1\n";
  const RunResult r = PlayMovie(LinkMovie(), 0, {"--events", eventsPath, "--browser", browser.program()});
  std::remove(eventsPath.c_str());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> menus = Menus(r.out);
  ASSERT_EQ(menus.size(), 3u) << r.out;
  EXPECT_EQ(menus[0], "57645 Open\n57647 Copy link\n");
  EXPECT_EQ(menus[1], "57645 Open\n57647 Copy link\n");
  // Off the links the field's text has the edit menu.
  EXPECT_NE(menus[2].find("57642 Select All"), std::string::npos) << menus[2];
  // The script URL never reaches the browser; the page goes as it stands
  // with the next frame, the browser's one argument.
  const size_t browserLine = r.out.find("browser:");
  EXPECT_EQ(r.out.substr(browserLine == std::string::npos ? r.out.size() : browserLine),
            "browser: " + std::string(kLinkUrl) + "\n")
      << r.out;
  EXPECT_EQ(browser.Log(1), "1\n[" + std::string(kLinkUrl) + "]\nend\n");
}

TEST(HeadlessMenu, ABrowserThatCannotStartIsReported) {
  const std::string eventsPath = TempPath("link-events.txt");
  std::ofstream(eventsPath) << "frames 1\nmove 20 33\nrightdown\nmenu 57645\nframes 1\n";
  const RunResult r = PlayMovie(LinkMovie(), 0, {"--events", eventsPath, "--browser", "/nonexistent/vxm-browser"});
  std::remove(eventsPath.c_str());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("browser: " + std::string(kLinkUrl) + "\nbrowser: not started\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vxm::tools
