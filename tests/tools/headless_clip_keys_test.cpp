// Key handler methods of clips (onKeyDown, onKeyUp) run on the clip that
// has the keyboard focus, whether or not _focusrect shows a rectangle on it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// this.createEmptyMovieClip(name, depth) kept in the variable of the name,
// focusable, its own _focusrect as given, with onKeyDown and onKeyUp methods that trace "<name> down"
// and "<name> up".
void MakeKeyClip(ActionAssembler& a, const std::string& name, int32_t depth, bool focusRect) {
  a.Push(PushItem::String(name));
  a.Push({PushItem::Integer(depth), PushItem::String(name), PushItem::Integer(2), PushItem::String("this")});
  a.Op("OpReadVariable").Push(PushItem::String("createEmptyMovieClip")).Op("OpCallMember");
  a.Op("OpWriteVariable");
  a.Push(PushItem::String(name)).Op("OpReadVariable").Push(PushItem::String("focusEnabled"));
  a.Push(PushItem::Boolean(true)).Op("OpWriteMember");
  a.Push(PushItem::String(name)).Op("OpReadVariable").Push(PushItem::String("_focusrect"));
  a.Push(PushItem::Boolean(focusRect)).Op("OpWriteMember");
  for (const char* event : {"down", "up"}) {
    a.Push(PushItem::String(name)).Op("OpReadVariable");
    a.Push(PushItem::String(std::string("onKey") + (event[0] == 'd' ? "Down" : "Up")));
    a.BeginFunction("", {});
    a.Push(PushItem::String(name + " " + event)).Op("OpTrace");
    a.EndFunction();
    a.Op("OpWriteMember");
  }
}

// Two clips with key handlers; _focusrect (the player's and the clips') as given; Selection.setFocus on
// the one named (none when empty), its answer traced; then stop.
Bytes KeyClipsMovie(int version, bool focusRect, const std::string& focused) {
  MovieBuilder b(version);
  ActionAssembler a;
  a.Push({PushItem::String(""), PushItem::Integer(16), PushItem::Boolean(focusRect)}).Op("OpWriteClipProperty");
  MakeKeyClip(a, "left", 1, focusRect);
  MakeKeyClip(a, "right", 2, focusRect);
  if (!focused.empty()) {
    a.Push(PushItem::String(focused)).Op("OpReadVariable").Push(PushItem::Integer(1));
    a.Push(PushItem::String("Selection")).Op("OpReadVariable").Push(PushItem::String("setFocus"));
    a.Op("OpCallMember").Op("OpTrace");
  }
  a.Op("OpStop");
  b.tags().Tag(EncodeFrameActions(a.End().Finish()));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(HeadlessClipKeys, KeyHandlersRunOnTheFocusedClipWhateverTheFocusRectangle) {
  struct Case {
    int version;
    bool focusRect;
    const char* focused;
    const char* traces;
  };
  const Case cases[] = {
      {6, true, "left", "trace: true\ntrace: left down\ntrace: left up\n"},
      {6, false, "left", "trace: true\ntrace: left down\ntrace: left up\n"},
      {8, false, "right", "trace: true\ntrace: right down\ntrace: right up\n"},
      {7, true, "right", "trace: true\ntrace: right down\ntrace: right up\n"},
      {8, false, "", ""},
  };
  const std::string events = TempPath("keys.txt");
  {
    std::ofstream(events, std::ios::binary) << "frames 1\nkey a\nframes 1\n";
  }
  for (const Case& c : cases) {
    const std::string movie = WriteMovie("keys.vxm", KeyClipsMovie(c.version, c.focusRect, c.focused));
    RunResult r = RunTool({"--trace", "--frames", "0", "--events", events, movie});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.traces) << c.version << " " << c.focusRect << " " << c.focused;
  }
}

}  // namespace
}  // namespace vxm::tools
