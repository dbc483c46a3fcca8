// The desktop portal's file chooser against a test portal on a private
// session bus: the options each dialog sends, the paths of the answer, a
// cancel, a portal that goes away without answering, and the cases that
// leave the dialog to the chooser program (no bus, no portal, a portal too
// old for folders).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/file_chooser.h"
#include "platform/window/portal_file_chooser.h"
#include "tests/platform/window/test_portal_bus.h"

namespace vxm {
namespace {

using testing_portal::TestPortalBus;
using Paths = std::vector<std::string>;

FileChooserRequest Request(FileChooserKind kind, bool multiple = false) {
  FileChooserRequest request;
  request.kind = kind;
  request.multiple = multiple;
  return request;
}

// The log's lines of the one call, without the token that changes.
std::string CallOf(const std::string& log) {
  std::string out;
  // Starting at the first "call " leaves out what the portal logs earlier, such as its "ready"
  // line.
  size_t start = log.find("call ");
  while (start != std::string::npos && start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a line end is taken up to the end of the log.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    // rfind with position 0 is a test for a prefix. The token and the handle differ from run to
    // run, so they could not be compared with fixed text.
    if (line.rfind("option handle_token ", 0) != 0 && line.rfind("handle ", 0) != 0) out += line + "\n";
    start = end + 1;
  }
  return out;
}

class PortalChooserTest : public ::testing::Test {
 protected:
  // Skipping here keeps the test body from running, so the tests may use bus_ without asking again
  // whether it started.
  void SetUp() override {
    if (!bus_.ok()) GTEST_SKIP() << "no session bus could be started (dbus-daemon)";
  }
  TestPortalBus bus_;
};

TEST_F(PortalChooserTest, EachDialogSendsItsOptionsAndGetsItsPaths) {
  FileChooserRequest images = Request(kChooseOpenFile);
  images.title = "Select a file to upload \xE2\x80\x94 example.com";
  // The pattern text is split at ';' with the blank dropped, giving '*.jpg' and '*.png' as two
  // entries; an empty pattern is sent as '*'.
  images.filters = {{"Images", "*.jpg; *.png"}, {"All", ""}};
  images.folder = "/tmp/docs";
  images.owner = "x11:4a0001c";
  FileChooserRequest save = Request(kChooseSaveFile);
  save.name = "report 1.txt";
  save.folder = "/home/u";
  FileChooserRequest folder = Request(kChooseFolder);
  // Filters are set on purpose: the expected call for a folder has none, so they must be dropped
  // on the way.
  folder.filters = {{"Images", "*.jpg"}};
  struct Case {
    const char* what;
    FileChooserRequest request;
    std::vector<std::string> answer;
    PortalChoice choice;
    Paths paths;
    std::string call;
  };
  // Answers are reduced to local paths: %20 and %24 are decoded, addresses that are not file URIs
  // are left out, and a single-file dialog keeps only the first. When nothing remains the result
  // is a cancel. Options are expected in alphabetical order, and the type name uint32 stands only
  // before the first number of the array.
  const Case cases[] = {
      {"one file, escaped in its URI", images, {"file:///tmp/docs/a%20b.txt"}, PortalChoice::kChosen,
       {"/tmp/docs/a b.txt"},
       "call OpenFile\nparent x11:4a0001c\ntitle Select a file to upload \xE2\x80\x94 example.com\n"
       "option current_folder b'/tmp/docs'\n"
       "option filters [('Images', [(uint32 0, '*.jpg'), (0, '*.png')]), ('All', [(0, '*')])]\n"
       "option modal true\noption multiple false\nend\n"},
      {"one file asked, two given", Request(kChooseOpenFile), {"file:///a", "file:///b"}, PortalChoice::kChosen,
       {"/a"}, "call OpenFile\nparent \ntitle \noption modal true\noption multiple false\nend\n"},
      {"several, a web address left out", Request(kChooseOpenFile, true),
       {"file:///srv/x.png", "https://example.com/y.png", "file:///srv/%24(z).png"}, PortalChoice::kChosen,
       {"/srv/x.png", "/srv/$(z).png"}, "call OpenFile\nparent \ntitle \noption modal true\noption multiple true\nend\n"},
      {"only web addresses", Request(kChooseOpenFile), {"https://example.com/y.png"}, PortalChoice::kCancelled, {},
       "call OpenFile\nparent \ntitle \noption modal true\noption multiple false\nend\n"},
      {"save under a name", save, {"file:///home/u/report%201.txt"}, PortalChoice::kChosen,
       {"/home/u/report 1.txt"},
       "call SaveFile\nparent \ntitle \noption current_folder b'/home/u'\noption current_name 'report 1.txt'\n"
       "option modal true\nend\n"},
      {"a folder, without filters", folder, {"file:///var/data"}, PortalChoice::kChosen, {"/var/data"},
       "call OpenFile\nparent \ntitle \noption directory true\noption modal true\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a portal with its own answer. The comparison below covers the log from its
    // first call to its end, so it holds only if the log has this case's call alone.
    ASSERT_TRUE(bus_.StartPortal(c.answer));
    // The old entry shows that the list is replaced, and emptied where nothing was chosen.
    Paths paths = {"stale"};
    EXPECT_EQ(RunPortalFileChooser(c.request, &paths), c.choice);
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(CallOf(bus_.Log()), c.call);
  }
}

TEST_F(PortalChooserTest, ACancelOrAPortalThatGoesAwayChoosesNothing) {
  for (const char* how : {"--cancel", "--vanish"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(bus_.StartPortal({how, "file:///never"}));
    Paths paths = {"stale"};
    EXPECT_EQ(RunPortalFileChooser(Request(kChooseOpenFile), &paths), PortalChoice::kCancelled);
    EXPECT_TRUE(paths.empty());
    // The call did reach the portal, so the empty result comes from the dialog's end and not from
    // a portal that was never asked.
    EXPECT_NE(bus_.Log().find("call OpenFile\n"), std::string::npos);
  }
}

// Another program on the bus sends an answer at the request's path before
// the portal does: it is not taken; the portal then goes away unanswered.
TEST_F(PortalChooserTest, OnlyThePortalCanAnswer) {
  ASSERT_TRUE(bus_.StartPortal({"--silent"}));
  // Begins as the wrong answer, so the check at the end cannot pass by default.
  PortalChoice choice = PortalChoice::kChosen;
  Paths paths;
  // The chooser blocks until its dialog ends, so it runs on its own thread. Both results are
  // written there and may be read only after the join.
  std::thread dialog([&] { choice = RunPortalFileChooser(Request(kChooseOpenFile), &paths); });
  std::string handle;
  // Waits at most 2000 times 10 ms, about 20 seconds, for the portal to log the request's path.
  for (int i = 0; i < 2000 && handle.empty(); ++i) {
    const std::string log = bus_.Log();
    const size_t at = log.find("\nhandle ");
    // The line must be complete: without its line end the portal may still be writing, and the
    // path would be cut short.
    if (at != std::string::npos && log.find('\n', at + 1) != std::string::npos) {
      handle = log.substr(at + 8, log.find('\n', at + 1) - at - 8);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Must not be an ASSERT: leaving the test here would destroy a thread that was not joined, which
  // terminates the program.
  EXPECT_FALSE(handle.empty()) << bus_.Log();
  // Response 0 means success, so if the sender were not checked this signal would give kChosen
  // with the spoofed path.
  const std::string spoof = "gdbus emit --session --object-path '" + handle +
                            "' --signal org.freedesktop.portal.Request.Response 'uint32 0' \"{'uris': <['file:///spoofed']>}\"";
  EXPECT_EQ(std::system(spoof.c_str()), 0);
  // The silent portal never answers, so the join would wait on it; stopping the portal is what
  // ends the dialog.
  bus_.StopPortal();
  dialog.join();
  EXPECT_EQ(choice, PortalChoice::kCancelled);
  EXPECT_TRUE(paths.empty()) << paths[0];
}

TEST_F(PortalChooserTest, WithoutAPortalOrWithAnOldOneTheChooserProgramDecides) {
  Paths paths;
  EXPECT_EQ(RunPortalFileChooser(Request(kChooseOpenFile), &paths), PortalChoice::kUnavailable) << "no portal";
  ASSERT_TRUE(bus_.StartPortal({"--version", "2", "file:///old"}));
  EXPECT_EQ(RunPortalFileChooser(Request(kChooseFolder), &paths), PortalChoice::kUnavailable);
  // The version is checked before any call is made, so the log holds nothing after the portal's
  // start. The same portal still serves the plain file dialog below.
  EXPECT_EQ(bus_.Log(), "ready\n") << "a folder is never asked of a portal without folders";
  EXPECT_EQ(RunPortalFileChooser(Request(kChooseOpenFile), &paths), PortalChoice::kChosen);
  EXPECT_EQ(paths, Paths{"/old"});
}

TEST(PortalChooser, WithoutASessionBusThePortalIsUnavailable) {
  const char* savedBus = getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* savedRuntime = getenv("XDG_RUNTIME_DIR");
  // The values are copied before the first setenv, which may invalidate what getenv returned.
  // After that the pointers are only compared with null.
  const std::string bus = savedBus != nullptr ? savedBus : "", runtime = savedRuntime != nullptr ? savedRuntime : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vxm-bus", 1);
  Paths paths = {"stale"};
  EXPECT_EQ(RunPortalFileChooser(Request(kChooseOpenFile), &paths), PortalChoice::kUnavailable);
  EXPECT_TRUE(paths.empty());
  // Nor is a bus started: without an address and a runtime folder there is none.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  EXPECT_EQ(RunPortalFileChooser(Request(kChooseOpenFile), &paths), PortalChoice::kUnavailable);
  // No else is needed here, since the address was unset above; the runtime folder was overwritten
  // and may have to be removed.
  if (savedBus != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  if (savedRuntime != nullptr) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

// A window run (a display, no headless driver) asks the portal first and
// the chooser program (a zenity on PATH that answers one path) only
// without one.
TEST_F(PortalChooserTest, AWindowRunAsksThePortalWhereOneServes) {
  const std::string zenity = bus_.folder() + "/zenity";
  std::ofstream(zenity) << "#!/bin/sh\nprintf '/from/zenity\\n'\n";
  // The search along PATH takes only files that may be executed.
  ASSERT_EQ(chmod(zenity.c_str(), 0755), 0);
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved;
  for (const char* name : {"PATH", "VXM_HEADLESS", "SDL_VIDEODRIVER", "DISPLAY"}) {
    const char* v = getenv(name);
    saved.push_back({name, v != nullptr ? v : "", v != nullptr});
  }
  // The folder goes in front so that this zenity is found before an installed one; the rest of
  // PATH stays for the other programs. saved[0] is PATH because the loop above names it first.
  setenv("PATH", (bus_.folder() + ":" + saved[0].value).c_str(), 1);
  setenv("VXM_HEADLESS", "0", 1);
  unsetenv("SDL_VIDEODRIVER");
  // No server needs to run under this name, since neither the test portal nor the script opens a
  // window.
  setenv("DISPLAY", ":vxm-test", 1);
  ClearScriptedFileChoices();
  Paths paths;
  EXPECT_TRUE(RunFileChooser(Request(kChooseOpenFile), &paths));
  EXPECT_EQ(paths, Paths{"/from/zenity"}) << "no portal yet";
  ASSERT_TRUE(bus_.StartPortal({"file:///from/portal"}));
  EXPECT_TRUE(RunFileChooser(Request(kChooseOpenFile), &paths));
  EXPECT_EQ(paths, Paths{"/from/portal"});
  ASSERT_TRUE(bus_.StartPortal({"--cancel"}));
  // Falling back to the program after a cancel would return true with /from/zenity, and the user
  // would face a second dialog.
  EXPECT_FALSE(RunFileChooser(Request(kChooseOpenFile), &paths)) << "the portal's cancel stands";
  EXPECT_TRUE(paths.empty());
  for (const Saved& s : saved) {
    if (s.set) {
      setenv(s.name, s.value.c_str(), 1);
    } else {
      unsetenv(s.name);
    }
  }
}

}  // namespace
}  // namespace vxm
