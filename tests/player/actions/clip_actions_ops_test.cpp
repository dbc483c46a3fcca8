// The duplicate and remove clip opcodes, run as queued bytecode against a
// movie with one named clip.
#include <string>
#include <vector>

#include "tests/player/timeline/clip_events_fixture.h"
#include "core/script/conversions.h"
#include "core/memory/mem_alloc.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

class ClipOpcodeTest : public ClipEventsTest {
 protected:
  void SetUp() override {
    StartMovie(6, Actions(6, {}));
    RunQueued();
  }
  // Runs the bytes for the target at once.
  void RunOn(TimelineThread* target, const Bytes& bytes) {
    block_ = bytes;
    list().queues[kQueueFrame]->Add(player_, block_.data(), 0, target, -1, nullptr,
                                    static_cast<int32_t>(block_.size()));
    RunQueued();
  }
  static Bytes Duplicate(const std::string& path, const std::string& name, int32_t depth) {
    ActionAssembler a;
    a.Push({PushItem::String(path), PushItem::String(name), PushItem::Integer(depth)}).Op(kOpDuplicateClip).End();
    return a.Finish();
  }
  static Bytes Remove(const std::string& path) {
    ActionAssembler a;
    a.Push(PushItem::String(path)).Op(kOpRemoveClip).End();
    return a.Finish();
  }
  DisplayObject* AtDepth(int32_t depth) {
    for (DisplayObject* o = player_->levelZero()->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  std::string NameAt(int32_t depth) {
    DisplayObject* o = AtDepth(depth);
    if (o == nullptr) return "<none>";
    char* text = ValueToCString(*player_, o->name);
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }
  Bytes block_;
};

TEST_F(ClipOpcodeTest, DuplicateByPathOrTarget) {
  struct Case {
    bool onClip;  // run for the clip itself, else for level 0
    std::string path;
    int32_t depth;
    std::string placed;  // name at the depth afterwards
  };
  const Case cases[] = {
      {false, "_level0.clip", 16384, "copy"},
      {false, "clip", 16388, "copy"},        // relative to the target
      {false, "/clip", 16389, "copy"},       // slash form
      {true, "", 16385, "copy"},             // the target itself
      {false, "", 16386, "<none>"},          // level 0 is not duplicated
      {false, "_level0.nothing", 16387, "<none>"},
      {false, "_level0.clip", -1, "<none>"},
  };
  for (const Case& c : cases) {
    RunOn(c.onClip ? Clip() : player_->levelZero(), Duplicate(c.path, "copy", c.depth));
    EXPECT_EQ(NameAt(c.depth), c.placed) << c.path << " " << c.depth;
  }
}

TEST_F(ClipOpcodeTest, RemoveOnlyClipsAtScriptDepths) {
  struct Case {
    int32_t depth;
    bool removed;
  };
  const Case cases[] = {{16383, false}, {16384, true}, {0x103FFF, true}, {0x104000, false}};
  for (const Case& c : cases) {
    std::string name = "d" + std::to_string(c.depth);
    ASSERT_NE(player_->DuplicateClip(Clip(), player_->InternNarrow(name.c_str(), 6), c.depth, nullptr), nullptr);
    RunOn(player_->levelZero(), Remove("_level0." + name));
    EXPECT_EQ(AtDepth(c.depth) == nullptr, c.removed) << c.depth;
  }
  // A clip placed by the timeline stays.
  RunOn(player_->levelZero(), Remove("_level0.clip"));
  EXPECT_NE(AtDepth(kClipDepth), nullptr);
  // The target itself with an empty path.
  TimelineThread* copy = player_->DuplicateClip(Clip(), player_->InternNarrow("self", 6), 20000, nullptr);
  ASSERT_NE(copy, nullptr);
  RunOn(copy, Remove(""));
  EXPECT_EQ(AtDepth(20000), nullptr);
}

}  // namespace
}  // namespace vxm::test
