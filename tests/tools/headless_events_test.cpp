// Scripted input of the headless runner: the event lines it reads (and the
// clear errors of bad ones) and a button driven through vxm-run --events.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/headless/headless_events.h"
#include "tools/headless/headless_run.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/simple_buttons.h"
#include "tests/tools/simple_shapes.h"

namespace vxm::tools {
namespace {

std::string TempPath(const std::string& name) {
  static const std::string prefix =
      ::testing::TempDir() + "vxm_events_" + std::to_string(std::random_device{}()) + "_";
  return prefix + name;
}

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct LineCase {
  const char* line;
  bool ok;
  HeadlessEvent::Kind kind;
  int32_t x, y;
  const char* error;  // part of the message when not ok
};

class EventLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(EventLines, ParseOrGiveTheReason) {
  const LineCase& c = GetParam();
  HeadlessEvent e;
  std::string error;
  ASSERT_EQ(ParseEventLine(c.line, &e, &error), c.ok) << error;
  if (c.ok) {
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.x, c.x);
    EXPECT_EQ(e.y, c.y);
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EventLines,
    ::testing::Values(LineCase{"move 12 -3", true, HeadlessEvent::kMove, 12, -3, ""},
                      LineCase{"down", true, HeadlessEvent::kDown, 0, 0, ""},
                      LineCase{"up", true, HeadlessEvent::kUp, 0, 0, ""},
                      LineCase{"wheel -2", true, HeadlessEvent::kWheel, -2, 0, ""},
                      LineCase{"key tab", true, HeadlessEvent::kKey, 9, 0, ""},
                      LineCase{"key f12", true, HeadlessEvent::kKey, 123, 0, ""},
                      LineCase{"key a", true, HeadlessEvent::kKey, 65, 0, ""},
                      LineCase{"key 37", true, HeadlessEvent::kKey, 37, 0, ""},
                      LineCase{"frames 5", true, HeadlessEvent::kFrames, 5, 0, ""},
                      LineCase{"rightdown", true, HeadlessEvent::kRightDown, 0, 0, ""},
                      LineCase{"caret", true, HeadlessEvent::kCaret, 0, 0, ""},
                      LineCase{"stuck stop", true, HeadlessEvent::kStuck, 1, 0, ""},
                      LineCase{"stuck continue", true, HeadlessEvent::kStuck, 0, 0, ""},
                      LineCase{"stuck maybe", false, HeadlessEvent::kStuck, 0, 0, "stop or continue"},
                      LineCase{"stuck", false, HeadlessEvent::kStuck, 0, 0, "takes 1 argument"},
                      LineCase{"focus off", true, HeadlessEvent::kFocus, 0, 0, ""},
                      LineCase{"focus on", true, HeadlessEvent::kFocus, 1, 0, ""},
                      LineCase{"focus", false, HeadlessEvent::kFocus, 0, 0, "takes 1 argument"},
                      LineCase{"focus maybe", false, HeadlessEvent::kFocus, 0, 0, "focus takes on or off"},
                      LineCase{"hold shift", true, HeadlessEvent::kHold, 16, 0, ""},
                      LineCase{"release control", true, HeadlessEvent::kRelease, 17, 0, ""},
                      LineCase{"command paste", true, HeadlessEvent::kCommand, 11, 0, ""},
                      LineCase{"command selectall", true, HeadlessEvent::kCommand, 12, 0, ""},
                      LineCase{"command undo", false, HeadlessEvent::kCommand, 0, 0, "unknown command: undo"},
                      LineCase{"command", false, HeadlessEvent::kCommand, 0, 0, "takes 1 argument"},
                      LineCase{"hold", false, HeadlessEvent::kHold, 0, 0, "takes 1 argument"},
                      LineCase{"move 1", false, HeadlessEvent::kMove, 0, 0, "takes 2 arguments"},
                      LineCase{"move a b", false, HeadlessEvent::kMove, 0, 0, "bad position"},
                      LineCase{"down now", false, HeadlessEvent::kDown, 0, 0, "takes 0 arguments"},
                      LineCase{"wheel 99999", false, HeadlessEvent::kWheel, 0, 0, "bad wheel delta"},
                      LineCase{"key banana", false, HeadlessEvent::kKey, 0, 0, "unknown key"},
                      LineCase{"key 300", false, HeadlessEvent::kKey, 0, 0, "unknown key"},
                      LineCase{"frames -1", false, HeadlessEvent::kFrames, 0, 0, "bad frame count"},
                      LineCase{"char", false, HeadlessEvent::kChar, 0, 0, "takes a text"},
                      LineCase{"jump 3", false, HeadlessEvent::kFrames, 0, 0, "unknown event: jump"}));

TEST(EventText, ClipboardTextTakesEscapes) {
  HeadlessEvent e;
  std::string error;
  ASSERT_TRUE(ParseEventLine("clipboard a\\nb\\r\\\\c d", &e, &error)) << error;
  EXPECT_EQ(e.kind, HeadlessEvent::kClipboard);
  EXPECT_EQ(e.bytes, "a\nb\r\\c d");
  ASSERT_TRUE(ParseEventLine("clipboard", &e, &error)) << error;
  EXPECT_EQ(e.bytes, "");
}

TEST(EventText, CharKeepsTheWholeRestOfTheLineAsUtf16Units) {
  HeadlessEvent e;
  std::string error;
  ASSERT_TRUE(ParseEventLine("char a b\xC3\xA9", &e, &error)) << error;
  EXPECT_EQ(e.text, (std::vector<uint32_t>{'a', ' ', 'b', 0xE9}));
  EXPECT_FALSE(ParseEventLine("char \xC3", &e, &error));
  EXPECT_NE(error.find("UTF-8"), std::string::npos);
}

// A 100x100 pixel movie with a button at (0,0)-(10,10) that traces its
// press and release, and a clip-less key handler: a second-form button
// condition for the key "k".
Bytes ButtonMovie() {
  MovieBuilder b(8);
  b.FrameRect({0, 2000, 0, 2000});
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  ButtonDef button = OneStateButton(2, 1);
  auto trace = [](const char* text) {
    ActionAssembler a;
    a.Push(PushItem::String(text)).Op(0x26).Op(0x00);
    return a.Finish();
  };
  button.condActions.push_back({0x04, trace("press")});
  button.condActions.push_back({0x08, trace("release")});
  button.condActions.push_back({uint16_t('k' << 9), trace("key k")});
  b.tags().Tag(EncodeButton(button));
  Placement p;
  p.characterId = 2;
  p.depth = 1;
  b.tags().Tag(EncodePlacement(p));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  return b.Build();
}

TEST(HeadlessEvents, AScriptPressesAButtonAndTypesItsKey) {
  const Bytes movie = ButtonMovie();
  const std::string moviePath = TempPath("button.vxm");
  std::ofstream(moviePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  const std::string script = WriteFile("press.txt",
                                       "# press the button, release it, type k\n"
                                       "frames 1\n"
                                       "move 5 5\n"
                                       "down\n"
                                       "up\n"
                                       "\n"
                                       "char k\n"
                                       "move 50 50\n"
                                       "down\n"
                                       "up\n");
  const RunResult r = RunTool({"--trace", "--frames", "0", "--events", script, moviePath});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "trace: press\ntrace: release\ntrace: key k\n");
  EXPECT_EQ(r.err, "");
  std::remove(moviePath.c_str());
  std::remove(script.c_str());
}

TEST(HeadlessEvents, ABadScriptGivesItsLineAndTheReasonAndRunsNothing) {
  const Bytes movie = ButtonMovie();
  const std::string moviePath = TempPath("bad.vxm");
  std::ofstream(moviePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  const std::string script = WriteFile("bad.txt", "frames 1\nmove 5\n");
  RunResult r = RunTool({"--trace", "--events", script, moviePath});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vxm-run: " + script + ":2: move takes 2 arguments\n");
  r = RunTool({"--events", TempPath("missing.txt"), moviePath});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing.txt: cannot open"), std::string::npos) << r.err;
  std::remove(moviePath.c_str());
  std::remove(script.c_str());
}

}  // namespace
}  // namespace vxm::tools
