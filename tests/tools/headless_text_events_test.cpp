// Editing text fields through vxm-run --events: typing with its "_changed"
// notifications, maxChars and the glyph filter, selection by keys and by
// double click, cut and paste through the accelerator commands, and drag
// auto-scroll on the virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/headless/headless_run.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"
#include "tools/lib/text_tags.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"

namespace vxm::tools {
namespace {

// Runs vxm-run on the movie with the event script; the files are removed.
RunResult RunEvents(const Bytes& movie, const std::string& script) {
  const std::string moviePath = TempPath("fields.vxm"), scriptPath = TempPath("events.txt");
  std::ofstream(moviePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  std::ofstream(scriptPath, std::ios::binary) << script;
  RunResult r = RunTool({"--trace", "--frames", "0", "--events", scriptPath, moviePath});
  std::remove(moviePath.c_str());
  std::remove(scriptPath.c_str());
  return r;
}

// A glyph box half an em wide: 120 twips (6 pixels) at 12 points.
FontGlyph Box(uint16_t code) {
  ShapeRecords r(ShapeFormat::ForCode(32), 1, 0);
  r.StyleChange(ShapeRecords::Change{{{0, -1024}}, 1u, {}, {}, nullptr, -1});
  r.Line(512, 0).Line(0, 1024).Line(-512, 0).Line(0, -1024);
  r.EndShape();
  FontGlyph g;
  g.shape = r.Finish(true);
  g.code = code;
  g.advance = 512;
  return g;
}

// "function <variable>_changed() { trace(<variable>); }"
Bytes TraceOnChange(const std::vector<std::string>& variables) {
  ActionAssembler a;
  for (const std::string& v : variables) {
    a.BeginFunction(v + "_changed", {});
    a.Push(PushItem::String(v)).Op(0x1C).Op(0x26);
    a.EndFunction();
  }
  a.Op(0x07).End();  // stop
  return a.Finish();
}

struct FieldSpec {
  uint16_t id;
  int32_t top, height;  // twips
  uint16_t flags;
  std::string variable;
  std::optional<uint16_t> maxLength;
};

// A 200 x 100 pixel movie at 20 frames per second with a font of boxes and
// the fields (each 100 pixels wide at x 0); frame 1 defines the tracing
// "_changed" functions. A column c of a field starts at x = 2 + 6c pixels.
Bytes FieldMovie(const std::vector<FieldSpec>& fields, const Bytes& moreActions = {}) {
  MovieBuilder b(8);
  b.FrameRect({0, 4000, 0, 2000});
  b.FrameRate(20 << 8);
  FontWithLayout font;
  font.code = 48;
  font.id = 1;
  font.flags = 0x80;
  font.language = 1;
  font.name = "Boxes";
  font.ascent = 800;
  font.descent = 224;
  for (char16_t c : std::u16string(u" -.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
    font.glyphs.push_back(Box(uint16_t(c)));
  b.tags().Tag(EncodeFontWithLayout(font));
  std::vector<std::string> variables;
  uint16_t depth = 1;
  // Fields without a variable are not bound and trace nothing.
  for (const FieldSpec& spec : fields) {
    TextField f;
    f.id = spec.id;
    f.bounds = {0, 2000, spec.top, spec.top + spec.height, -1};
    f.flags = uint16_t(spec.flags | 0x0100 | (spec.maxLength ? 0x0002 : 0));
    f.fontId = 1;
    f.height = 240;
    f.maxLength = spec.maxLength;
    f.variableName = spec.variable;
    b.tags().Tag(EncodeTextField(f));
    Placement p;
    p.characterId = spec.id;
    p.depth = depth++;
    b.tags().Tag(EncodePlacement(p));
    if (!spec.variable.empty()) variables.push_back(spec.variable);
  }
  b.tags().Tag(EncodeFrameActions(TraceOnChange(variables)));
  if (!moreActions.empty()) b.tags().Tag(EncodeFrameActions(moreActions));
  b.tags().FrameEnd();
  return b.Build();
}

std::string Traces(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "trace: " + l + "\n";
  return out;
}

TEST(HeadlessTextEvents, TypingSelectingCuttingAndPastingNotifyTheVariable) {
  const Bytes movie = FieldMovie({{2, 0, 400, 0, "name", uint16_t{12}}});
  const RunResult r = RunEvents(movie,
                                "frames 1\n"
                                "# a click gives the field the focus and the caret\n"
                                "move 3 10\n"
                                "down\n"
                                "up\n"
                                "char Hi you\n"
                                "# shift+left twice selects \"ou\"; cut takes it\n"
                                "hold shift\n"
                                "key left\n"
                                "key left\n"
                                "release shift\n"
                                "command cut\n"
                                "# '!' has no glyph: nothing changes, nothing is traced\n"
                                "char !\n"
                                "key home\n"
                                "command paste\n"
                                "# a line feed is dropped by the single-line field; maxChars 12 cuts the rest\n"
                                "clipboard ab\\ncdefghij\n"
                                "command paste\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Traces({"H", "Hi", "Hi ", "Hi y", "Hi yo", "Hi you", "Hi y", "ouHi y", "ouabcdefHi y"}));
  EXPECT_EQ(r.err, "");
}

// The trace lines of the output, in order.
std::string TraceLines(const std::string& out) {
  std::string traces;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (out.compare(start, 7, "trace: ") == 0) traces += out.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return traces;
}

// The last n lines of the output.
std::string Tail(const std::string& out, int n) {
  size_t at = out.size();
  for (int i = 0; i <= n && at != std::string::npos && at > 0; ++i) at = out.rfind('\n', at - 1);
  return at == std::string::npos ? out : out.substr(at + 1);
}

TEST(HeadlessTextEvents, DoubleClickSelectsAWordThatTypingReplaces) {
  const Bytes movie = FieldMovie({{2, 0, 400, 0, "name", std::nullopt}});
  // "two" is columns 4 to 6; x 33 lies in column 5.
  const RunResult r = RunEvents(movie,
                                "frames 1\n"
                                "move 3 10\n"
                                "down\n"
                                "up\n"
                                "char one two three\n"
                                "move 33 10\n"
                                "down\n"
                                "up\n"
                                "down\n"
                                "up\n"
                                "char X\n"
                                "# a second press at one point, too late for a double click: only the caret moves\n"
                                "move 3 10\n"
                                "down\n"
                                "up\n"
                                "frames 20\n"
                                "down\n"
                                "up\n"
                                "char Y\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Tail(r.out, 3), Traces({"one two three", "one X three", "Yone X three"}));
  EXPECT_EQ(r.err, "");
}

TEST(HeadlessTextEvents, DraggingBelowAFieldScrollsItAndExtendsTheSelection) {
  // An unbound multiline field: three whole lines of 239 twips show
  // (797 - 80). The field "out" lies below it at y 60 pixels.
  const Bytes movie = FieldMovie({{2, 0, 797, 0x0020, "", std::nullopt}, {3, 1200, 400, 0, "out", std::nullopt}});
  std::string script = "clipboard none\nframes 1\nmove 9 5\ndown\nup\n";
  for (char c = 'a'; c <= 'h'; ++c) script += std::string("char ") + c + (c < 'h' ? "\nkey enter\n" : "\n");
  // Typing scrolled the field to its last lines; control+home brings it
  // back. Pressed on line 0 (not where the focusing click was, so no double
  // click) and held 90 pixels down for 4 frames of 50 ms: the field
  // scrolls at once and again 100 ms later, and the caret follows to the
  // start of line 2 + 2. The copied lines lose their ends in the
  // single-line field.
  script +=
      "hold control\n"
      "key home\n"
      "release control\n"
      "move 3 5\n"
      "down\n"
      "move 3 90\n"
      "frames 4\n"
      "up\n"
      "command copy\n"
      "move 3 65\n"
      "down\n"
      "up\n"
      "command paste\n";
  const RunResult r = RunEvents(movie, script);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Traces({"abcd"}));
  EXPECT_EQ(r.err, "");
}

TEST(HeadlessTextEvents, TabFocusSelectsTheWholeTextAndTheRightButtonPlacesTheCaret) {
  const Bytes movie = FieldMovie({{2, 0, 400, 0, "name", std::nullopt}, {3, 600, 400, 0, "other", std::nullopt}});
  const RunResult r = RunEvents(movie,
                                "frames 1\n"
                                "move 3 10\n"
                                "down\n"
                                "up\n"
                                "char abcd\n"
                                "# Tab moves on to the second field and back: all of the text is selected\n"
                                "key tab\n"
                                "char x\n"
                                "key tab\n"
                                "char Z\n"
                                "# the right button puts the caret at column 2 of the first field\n"
                                "move 15 10\n"
                                "rightdown\n"
                                "char y\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Tail(TraceLines(r.out), 4), Traces({"abcd", "x", "Z", "Zy"}));
  // The right button over the field shows the edit menu.
  EXPECT_NE(r.out.find("menu:\n57635 Cut"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(HeadlessTextEvents, TheWheelScrollsTheFieldUnderThePointer) {
  // Three lines show; eight lines of text. After one notch down (three
  // lines) a click on the top line lands on line 3.
  const Bytes movie = FieldMovie({{2, 0, 797, 0x0020, "log", std::nullopt}});
  std::string script = "frames 1\nmove 9 5\ndown\nup\n";
  for (char c = 'a'; c <= 'h'; ++c) script += std::string("char ") + c + (c < 'h' ? "\nkey enter\n" : "\n");
  script +=
      "hold control\n"
      "key home\n"
      "release control\n"
      "frames 20\n"
      "wheel -3\n"
      "move 3 5\n"
      "down\n"
      "up\n"
      "char X\n";
  const RunResult r = RunEvents(movie, script);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Tail(r.out, 1), Traces({"a\rb\rc\rXd\re\rf\rg\rh"}));
  EXPECT_EQ(r.err, "");
}

// _root.onEnterFrame = function () {
//   trace(Key.isDown(65) + " " + Selection.setFocus("name")); }
Bytes TraceKeyAndFocusEachFrame() {
  ActionAssembler a;
  a.Push(PushItem::String("_root")).Op("OpReadVariable").Push(PushItem::String("onEnterFrame"));
  a.BeginFunction("", {});
  a.Push({PushItem::Integer(65), PushItem::Integer(1), PushItem::String("Key")}).Op("OpReadVariable");
  a.Push(PushItem::String("isDown")).Op("OpCallMember");
  a.Push(PushItem::String(" ")).Op("OpAdd");
  a.Push({PushItem::String("name"), PushItem::Integer(1), PushItem::String("Selection")}).Op("OpReadVariable");
  a.Push(PushItem::String("setFocus")).Op("OpCallMember");
  a.Op("OpAdd").Op("OpTrace");
  a.EndFunction();
  a.Op("OpWriteMember").End();
  return a.Finish();
}

TEST(HeadlessTextEvents, TheRunHasTheWindowFocusUntilAnEventTakesItAway) {
  const Bytes movie = FieldMovie({{2, 0, 400, 0, "name", std::nullopt}}, TraceKeyAndFocusEachFrame());
  const RunResult r = RunEvents(movie,
                                "frames 1\n"
                                "hold a\nframes 1\nrelease a\nframes 1\n"
                                "focus off\n"
                                "hold a\nframes 1\nrelease a\nframes 1\n"
                                "focus on\n"
                                "hold a\nframes 1\nrelease a\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Traces({"false true", "true true", "false true", "false false", "false false", "true true"}));
  EXPECT_EQ(r.err, "");
}

// Whether a pixel that is not white lies in the box of the picture (the
// caret's anti-aliased line on the white stage).
bool MarkedPixelIn(const std::string& png, int x0, int x1, int y0, int y1) {
  BitmapSurface picture;
  if (!ReadPng(png, &picture)) return false;
  bool marked = false;
  picture.Lock();
  for (int y = y0; y <= y1 && y < picture.height; ++y) {
    for (int x = x0; x <= x1 && x < picture.width; ++x) {
      uint32_t p;
      std::memcpy(&p, picture.Row(y) + 4 * x, 4);
      if ((p & 0xFFFFFF) != 0xFFFFFF) marked = true;
    }
  }
  picture.Unlock();
  picture.Free();
  return marked;
}

TEST(HeadlessTextEvents, TheFocusedEmptyFieldDrawsItsCaretUnlessTheWindowLostTheFocus) {
  const std::string moviePath = TempPath("caret.vxm"), scriptPath = TempPath("caret.txt");
  const std::string png = TempPath("caret.png");
  const Bytes movie = FieldMovie({{2, 0, 400, 0, "name", std::nullopt}});
  std::ofstream(moviePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  struct Case {
    const char* events;
    bool caret;
  };
  // A click gives the field the focus, the caret shows from the first tick
  // of its timer on, at the field's left edge.
  const Case cases[] = {{"frames 1\nmove 50 10\ndown\nup\ncaret\n", true},
                        {"frames 1\nmove 50 10\ndown\nup\ncaret\nfocus off\n", false},
                        {"frames 1\nmove 50 10\ndown\nup\nfocus off\ncaret\n", false},
                        {"frames 1\nfocus off\nfocus on\nmove 50 10\ndown\nup\ncaret\n", true},
                        {"frames 1\ncaret\n", false}};
  for (const Case& c : cases) {
    std::ofstream(scriptPath, std::ios::binary) << c.events;
    std::remove(png.c_str());
    const RunResult r = RunTool({"--frames", "1", "--png", png, "--events", scriptPath, moviePath});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(MarkedPixelIn(png, 0, 5, 0, 19), c.caret) << c.events;
  }
  std::remove(moviePath.c_str());
  std::remove(scriptPath.c_str());
  std::remove(png.c_str());
}

}  // namespace
}  // namespace vxm::tools
