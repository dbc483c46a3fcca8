// A movie that nests clips as deep as a script can make them: playing it
// (timelines, the content and mouse-target walks, rendering), pressing the
// deepest clip and tearing it all down must neither crash nor overflow the
// machine stack.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// c.<method>(args...) with the arguments pushed last first; the result stays.
void CallOnC(ActionAssembler& a, const std::string& method, const std::vector<PushItem>& argsLastFirst) {
  a.Push(argsLastFirst).Push(PushItem::Integer(int32_t(argsLastFirst.size())));
  a.Push(PushItem::String("c")).Op("OpReadVariable").Push(PushItem::String(method)).Op("OpCallMember");
}

// Frame 1: var c = this; for (i = 0; i < depth; ++i) c = c.createEmptyMovieClip("c", 1);
// then a red 10 x 10 square drawn in the deepest clip, whose onPress traces
// "pressed", and a trace of "nested". With removeAtFrame, that frame removes
// the top clip (and so the whole chain below it) and traces "removed " and
// the type of the top clip's child. More frames follow.
Bytes DeepMovie(int32_t depth, int frames, int removeAtFrame = 0) {
  MovieBuilder b(8);
  b.FrameRect({0, 40 * 20, 0, 30 * 20, -1});
  // The nesting loop runs for seconds, more on a loaded machine: past the
  // default 15 s it would be stopped as a runaway script.
  b.tags().Tag(EncodeScriptLimits(256, 600));
  ActionAssembler a;
  a.Push(PushItem::String("c")).Push(PushItem::String("this")).Op("OpReadVariable").Op("OpWriteVariable");
  a.Push(PushItem::String("i")).Push(PushItem::Integer(0)).Op("OpWriteVariable");
  const ActionAssembler::Label loop = a.NewLabel(), done = a.NewLabel();
  a.Place(loop);
  a.Push(PushItem::String("i")).Op("OpReadVariable").Push(PushItem::Integer(depth)).Op("OpLess");
  a.Op("OpLogicalNot").JumpIf(done);
  a.Push(PushItem::String("c"));
  CallOnC(a, "createEmptyMovieClip", {PushItem::Integer(1), PushItem::String("c")});
  a.Op("OpWriteVariable");
  a.Push(PushItem::String("i")).Push(PushItem::String("i")).Op("OpReadVariable").Op("OpIncrement");
  a.Op("OpWriteVariable");
  a.Jump(loop);
  a.Place(done);
  CallOnC(a, "beginFill", {PushItem::Integer(100), PushItem::Integer(0xFF0000)});
  a.Op("OpDrop");
  for (auto [x, y] : {std::pair{10, 0}, std::pair{10, 10}, std::pair{0, 10}, std::pair{0, 0}}) {
    CallOnC(a, "lineTo", {PushItem::Integer(y), PushItem::Integer(x)});
    a.Op("OpDrop");
  }
  CallOnC(a, "endFill", {});
  a.Op("OpDrop");
  a.Push(PushItem::String("c")).Op("OpReadVariable").Push(PushItem::String("onPress"));
  a.BeginFunction("", {});
  a.Push(PushItem::String("pressed")).Op("OpTrace");
  a.EndFunction();
  a.Op("OpWriteMember");
  a.Push(PushItem::String("nested")).Op("OpTrace");
  b.tags().Tag(EncodeFrameActions(a.End().Finish()));
  for (int i = 1; i <= frames; ++i) {
    if (i == removeAtFrame) {
      ActionAssembler r;
      r.Push(PushItem::Integer(0)).Push(PushItem::String("_root")).Op("OpReadVariable");
      r.Push(PushItem::String("c")).Op("OpReadMember").Push(PushItem::String("removeMovieClip"));
      r.Op("OpCallMember").Op("OpDrop");
      r.Push(PushItem::String("removed ")).Push(PushItem::String("_root")).Op("OpReadVariable");
      r.Push(PushItem::String("c")).Op("OpReadMember").Push(PushItem::String("c")).Op("OpReadMember");
      r.Op("OpTypeName").Op("OpAdd").Op("OpTrace");
      b.tags().Tag(EncodeFrameActions(r.End().Finish()));
    }
    b.tags().FrameEnd();
  }
  return b.Build();
}

TEST(HeadlessDeepNesting, AHundredThousandNestedClipsPlayDrawTakeThePressAndGo) {
  for (int32_t depth : {1, 100, 100000}) {
    const std::string movie = WriteMovie("deep.vxm", DeepMovie(depth, 10));
    const std::string events = TempPath("deep.txt");
    {
      std::ofstream(events, std::ios::binary) << "frames 2\nmove 5 5\ndown\nup\nframes 1\nmove 30 20\n";
    }
    const std::string png = TempPath("deep.png");
    std::remove(png.c_str());
    RunResult r = RunTool({"--trace", "--frames", "2", "--events", events, "--png", png, movie});
    ASSERT_EQ(r.code, 0) << depth << ": " << r.err;
    EXPECT_EQ(r.out, "trace: nested\ntrace: pressed\n") << depth;
    // The square of the deepest clip is on the stage.
    BitmapSurface picture;
    ASSERT_TRUE(ReadPng(png, &picture)) << depth;
    picture.Lock();
    uint32_t inside = 0, outside = 0;
    std::memcpy(&inside, picture.Row(5) + 4 * 5, 4);
    std::memcpy(&outside, picture.Row(20) + 4 * 30, 4);
    picture.Unlock();
    picture.Free();
    EXPECT_EQ(inside & 0xFFFFFF, 0xFF0000u) << depth;
    EXPECT_EQ(outside & 0xFFFFFF, 0xFFFFFFu) << depth;
  }
}

TEST(HeadlessDeepNesting, RemovingTheTopOfAHundredThousandNestedClipsUnloadsThemAll) {
  for (int32_t depth : {2, 100000}) {
    const std::string movie = WriteMovie("deep_removed.vxm", DeepMovie(depth, 10, 3));
    RunResult r = RunTool({"--trace", "--frames", "4", movie});
    ASSERT_EQ(r.code, 0) << depth << ": " << r.err;
    EXPECT_EQ(r.out, "trace: nested\ntrace: removed undefined\n") << depth;
  }
}

}  // namespace
}  // namespace vxm::tools
