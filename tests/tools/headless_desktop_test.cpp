// What a person meets around a movie, played by vxm-run: links that open
// the browser (and those that never reach it), the local-security warning
// with its two answers, the scripted answers of the file dialogs and the
// desktop portal's chooser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/window/test_portal_bus.h"
#include "tests/tools/script_movie.h"

namespace vxm::tools {
namespace {

// A one-frame movie of the frame script; with network, a local movie that
// may reach the network (its attributes say so) instead of local files.
// Movies of version 8 warn only where their author asked for it: the
// warnings are played by version 7.
Bytes DesktopMovie(const std::string& script, bool network) {
  MovieBuilder movie(network ? 8 : 7);
  if (network) movie.tags().Tag(69, Bytes{0x01, 0x00, 0x00, 0x00});
  movie.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  movie.tags().FrameEnd();
  return movie.Build();
}

// Plays the movie of the frame script with the event script (frames after it).
RunResult PlayWithEvents(const std::string& script, const std::string& events, bool network) {
  const std::string eventsPath = TempPath("events.txt");
  std::ofstream(eventsPath) << events;
  RunResult r = PlayMovie(DesktopMovie(script, network), 2, {"--events", eventsPath});
  std::remove(eventsPath.c_str());
  return r;
}

TEST(HeadlessDesktop, WindowLinksGoToTheBrowserAndScriptUrlsNever) {
  const RunResult r = PlayWithEvents(R"script(
    Push "http://example.com/page?a=1"
    Push "_blank"
    OpenUrlFromStack 0
    Push "javascript:alert(1)"
    Push "_blank"
    OpenUrlFromStack 0
    Push "mailto:someone@example.com"
    Push "_self"
    OpenUrlFromStack 0
  )script", "frames 1\n", true);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(LinesStartingWith(r.out, "browser:"),
            (std::vector<std::string>{"browser: http://example.com/page?a=1", "browser: mailto:someone@example.com"}))
      << r.out;
}

TEST(HeadlessDesktop, ALocalMovieReachingTheNetworkShowsTheWarningOnce) {
  // A movie that may read local files opens two links to the network.
  const std::string script = R"(
    Push "http://www.example.com/data.txt"
    Push "_blank"
    OpenUrlFromStack 0
    Push "http://www.example.com/more.txt"
    Push "_blank"
    OpenUrlFromStack 0
  )";
  for (const char* answer : {"ok", "settings"}) {
    const RunResult r = PlayWithEvents(script, std::string("warning ") + answer + "\nframes 2\n", false);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> warnings = LinesStartingWith(r.out, "warning: ");
    ASSERT_EQ(warnings.size(), 1u) << r.out;
    EXPECT_EQ(warnings[0].rfind("warning: " + TempPath("movie.vxm") + " | www%2Eexample%2Ecom: ", 0), 0u)
        << warnings[0];
    EXPECT_NE(warnings[0].find(std::string(": ") + answer), std::string::npos) << warnings[0];
    // Settings opens the local-security settings page in the browser.
    const std::vector<std::string> browser = LinesStartingWith(r.out, "browser:");
    if (std::string(answer) == "ok") {
      EXPECT_TRUE(browser.empty()) << r.out;
    } else {
      ASSERT_EQ(browser.size(), 1u) << r.out;
      EXPECT_NE(browser[0].find("settmgr_locsecy"), std::string::npos) << browser[0];
    }
  }
}

TEST(HeadlessDesktop, EventScriptsAnswerDialogsAndRefuseMalformedLines) {
  const std::string eventsPath = TempPath("bad-events.txt");
  for (const char* line : {"dialog", "warning maybe", "warning"}) {
    std::ofstream(eventsPath) << line << "\n";
    const RunResult r = PlayMovie(FrameScriptMovie(8, "Stop\n"), 1, {"--events", eventsPath});
    EXPECT_EQ(r.code, 1) << line;
    EXPECT_NE(r.err.find("bad-events.txt:1:"), std::string::npos) << r.err;
  }
  std::remove(eventsPath.c_str());
}

// Each System.IME method called with its arguments, its answer traced.
std::string ImeScript() {
  struct Call {
    const char* method;
    const char* argument;  // null: none
  };
  const Call calls[] = {{"getEnabled", nullptr},          {"getConversionMode", nullptr},
                        {"setConversionMode", "\"JAPANESE_HIRAGANA\""}, {"setEnabled", "true"},
                        {"setCompositionString", "\"abc\""}, {"doConversion", nullptr}};
  std::string script;
  for (const Call& c : calls) {
    if (c.argument != nullptr) script += std::string("Push ") + c.argument + "\nPush 1\n";
    if (c.argument == nullptr) script += "Push 0\n";
    script += "Push \"System\"\nReadVariable\nPush \"IME\"\nReadMember\nPush \"" + std::string(c.method) +
              "\"\nCallMember\nTrace\n";
  }
  return script;
}

TEST(HeadlessDesktop, SystemImeAnswersWhatThisDesktopAllows) {
  const char* saved = getenv("XMODIFIERS");
  const std::string savedValue = saved != nullptr ? saved : "";
  for (const char* modifiers : {"@im=none", "@im=ibus"}) {
    setenv("XMODIFIERS", modifiers, 1);
    const RunResult r = PlayWithEvents(ImeScript(), "frames 1\n", true);
    ASSERT_EQ(r.code, 0) << r.err;
    // Only whether an input method runs is known; nothing can be switched,
    // set or converted.
    const std::string enabled = std::string(modifiers) == "@im=ibus" ? "true" : "false";
    EXPECT_EQ(TracesOf(r), enabled + "\nUNKNOWN\nfalse\nfalse\nfalse\nfalse\n") << modifiers;
  }
  if (saved != nullptr) {
    setenv("XMODIFIERS", savedValue.c_str(), 1);
  } else {
    unsetenv("XMODIFIERS");
  }
}


// f = new vexil.net.FileReference() with a listener tracing "selected NAME
// SIZE" or "cancelled", then f.browse().
constexpr const char kBrowseScript[] = R"script(
  Push "f", 0, "vexil"
  ReadVariable
  Push "net"
  ReadMember
  Push "FileReference"
  ConstructMember
  WriteVariable
  Push "l", 0
  MakeObject
  WriteVariable
  Push "l"
  ReadVariable
  Push "onSelect"
  function (fr)
    Push "selected "
    Push "fr"
    ReadVariable
    Push "name"
    ReadMember
    Add
    Push " "
    Add
    Push "fr"
    ReadVariable
    Push "size"
    ReadMember
    Add
    Trace
  end
  WriteMember
  Push "l"
  ReadVariable
  Push "onCancel"
  function ()
    Push "cancelled"
    Trace
  end
  WriteMember
  Push "l"
  ReadVariable
  Push 1, "f"
  ReadVariable
  Push "addListener"
  CallMember
  Drop
  Push 0, "f"
  ReadVariable
  Push "browse"
  CallMember
  Drop
)script";

// The browse of a movie asks the desktop portal's chooser (a test portal
// on a private session bus) when the run asks the desktop's chooser: the
// chosen file reaches onSelect, a cancel onCancel.
TEST(HeadlessDesktop, ABrowseAsksTheDesktopPortal) {
  testing_portal::TestPortalBus bus;
  if (!bus.ok()) GTEST_SKIP() << "no session bus could be started (dbus-daemon)";
  const std::string file = bus.folder() + "/chosen file.txt";
  std::ofstream(file) << "twelve bytes";
  struct Case {
    std::vector<std::string> answer;
    const char* traces;
    const char* dialog;
  };
  const Case cases[] = {
      {{"file://" + bus.folder() + "/chosen%20file.txt"}, "selected chosen file.txt 12\n", "dialog: chose "},
      {{"--cancel"}, "cancelled\n", "dialog: cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.traces);
    ASSERT_TRUE(bus.StartPortal(c.answer));
    const RunResult r = PlayMovie(DesktopMovie(kBrowseScript, true), 3, {"--chooser"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TracesOf(r), c.traces) << r.out;
    EXPECT_NE(r.out.find(c.dialog), std::string::npos) << r.out;
    EXPECT_NE(bus.Log().find("call OpenFile\nparent \ntitle Select a file to upload"), std::string::npos) << bus.Log();
  }
  // Without --chooser nobody answers a headless run: the portal is not asked.
  ASSERT_TRUE(bus.StartPortal({"file:///never"}));
  const RunResult r = PlayMovie(DesktopMovie(kBrowseScript, true), 3);
  EXPECT_EQ(TracesOf(r), "cancelled\n");
  EXPECT_EQ(bus.Log(), "ready\n");
}

}  // namespace
}  // namespace vxm::tools
