// A clip's hitArea, as a movie author uses it: a drawn clip with an onPress
// handler answers presses over the clip its hitArea names, not over itself.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>

#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// object.method(args...) with the result dropped.
void CallMethod(ActionAssembler& a, const std::string& object, const std::string& method,
                std::initializer_list<PushItem> args) {
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) a.Push(*it);
  a.Push(PushItem::Integer(static_cast<int32_t>(args.size())));
  a.Push(PushItem::String(object)).Op("OpReadVariable").Push(PushItem::String(method));
  a.Op("OpCallMember").Op("OpDrop");
}

// A clip of the name at the depth holding a filled square from (x, y), size pixels wide.
void SquareClip(ActionAssembler& a, const std::string& name, int32_t depth, int32_t x, int32_t y, int32_t size) {
  a.Push({PushItem::Integer(depth), PushItem::String(name), PushItem::Integer(2), PushItem::String("this")});
  a.Op("OpReadVariable").Push(PushItem::String("createEmptyMovieClip")).Op("OpCallMember").Op("OpDrop");
  CallMethod(a, name, "beginFill", {PushItem::Integer(0xFF0000)});
  CallMethod(a, name, "moveTo", {PushItem::Integer(x), PushItem::Integer(y)});
  CallMethod(a, name, "lineTo", {PushItem::Integer(x + size), PushItem::Integer(y)});
  CallMethod(a, name, "lineTo", {PushItem::Integer(x + size), PushItem::Integer(y + size)});
  CallMethod(a, name, "lineTo", {PushItem::Integer(x), PushItem::Integer(y + size)});
  CallMethod(a, name, "lineTo", {PushItem::Integer(x), PushItem::Integer(y)});
  CallMethod(a, name, "endFill", {});
}

// btn (0..50) traces "pressed" on a press; with `withArea`, btn.hitArea = area (100..150), hidden as asked.
Bytes HitAreaMovie(bool withArea, bool areaVisible) {
  MovieBuilder b(8);
  ActionAssembler a;
  SquareClip(a, "btn", 1, 0, 0, 50);
  SquareClip(a, "area", 2, 100, 100, 50);
  a.Push(PushItem::String("btn")).Op("OpReadVariable").Push(PushItem::String("onPress"));
  a.BeginFunction("", {});
  a.Push(PushItem::String("pressed")).Op("OpTrace");
  a.EndFunction();
  a.Op("OpWriteMember");
  if (withArea) {
    a.Push(PushItem::String("btn")).Op("OpReadVariable").Push(PushItem::String("hitArea"));
    a.Push(PushItem::String("area")).Op("OpReadVariable").Op("OpWriteMember");
  }
  a.Push(PushItem::String("area")).Op("OpReadVariable").Push(PushItem::String("_visible"));
  a.Push(PushItem::Boolean(areaVisible)).Op("OpWriteMember");
  a.Op("OpStop");
  b.tags().Tag(EncodeFrameActions(a.End().Finish()));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(HeadlessHitArea, PressesCountOverTheHitAreaClipOnly) {
  const std::string events = TempPath("hit_area_events.txt");
  {
    std::ofstream(events, std::ios::binary) << "frames 1\n"
                                               "move 25 25\ndown\nup\nframes 1\n"      // over btn
                                               "move 125 125\ndown\nup\nframes 1\n";  // over area
  }
  struct Case {
    bool withArea, areaVisible;
    const char* traces;
  };
  const Case cases[] = {
      {false, true, "trace: pressed\n"},  // btn's own square
      {true, true, "trace: pressed\n"},   // only the area's square
      {true, false, "trace: pressed\n"},  // an invisible hit area still counts
  };
  for (const Case& c : cases) {
    const std::string movie = WriteMovie("hit_area.vxm", HitAreaMovie(c.withArea, c.areaVisible));
    RunResult r = RunTool({"--trace", "--frames", "0", "--events", events, movie});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.traces) << c.withArea << " " << c.areaVisible;
  }
  // Which press was answered: with the hit area, a press over btn alone says nothing.
  const std::string overButton = TempPath("hit_area_button.txt");
  {
    std::ofstream(overButton, std::ios::binary) << "frames 1\nmove 25 25\ndown\nup\nframes 1\n";
  }
  const std::string movie = WriteMovie("hit_area.vxm", HitAreaMovie(true, true));
  RunResult r = RunTool({"--trace", "--frames", "0", "--events", overButton, movie});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string plain = WriteMovie("hit_area.vxm", HitAreaMovie(false, true));
  r = RunTool({"--trace", "--frames", "0", "--events", overButton, plain});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "trace: pressed\n");
}

}  // namespace
}  // namespace vxm::tools
