// A player with a 100x100 pixel window (the movie's frame is 2000 twips
// square, so one pixel is 20 twips), a host that records cursor kinds and
// mouse capture, and trace output: what input tests drive and observe.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/interpreter/action_interpreter.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "tests/player/recording_host_player.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {

class InputPlayer : public RecordingHostPlayer {
 public:
  explicit InputPlayer(PlayerGlobals* g) : RecordingHostPlayer(g) {}
  void TraceOutput(const char* text) override { traces.push_back(text); }
  void GetClientRect(SRect* rect) override { *rect = view; }
  int SetCursorKind(int kind) override {
    cursor = kind;
    return 1;
  }
  void BeginMouseCapture() override { captured = true; }
  void EndMouseCapture() override { captured = false; }
  // The traces since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> t;
    t.swap(traces);
    return t;
  }
  std::vector<std::string> traces;
  int cursor = -1;
  bool captured = false;
};

class InputPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new InputPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 100, 0, 100};
  }
  void TearDown() override { delete player_; }

  // Actions that trace a text.
  static tools::Bytes Trace(const std::string& text) {
    tools::ActionAssembler a;
    a.Push(tools::PushItem::String(text)).Op(0x26).Op(0x00);
    return a.Finish();
  }
  // Frame actions that give _global a listener owner `name` whose
  // broadcastMessage traces "name:event" and its first argument.
  static void AddListenerOwner(tools::ActionAssembler& a, const std::string& name) {
    a.Push(tools::PushItem::String("_global")).Op(0x1C);
    a.Push({tools::PushItem::String(name), tools::PushItem::Integer(0)}).Op(0x43).Op(0x4F);
    a.Push(tools::PushItem::String(name)).Op(0x1C).Push(tools::PushItem::String("broadcastMessage"));
    a.BeginFunction("", {"e", "x"});
    a.Push(tools::PushItem::String(name + ":")).Push(tools::PushItem::String("e")).Op(0x1C).Op(0x21).Op(0x26);
    a.Push(tools::PushItem::String("x")).Op(0x1C).Op(0x26);
    a.EndFunction();
    a.Op(0x4F);
  }
  // A 10x10 pixel square shape at the origin.
  static tools::EncodedTag Square(uint16_t id) { return tools::Square(id, 10, {200, 0, 0, 255}); }
  // A second-form button (shape 1 in every state and as hit area) tracing
  // "<prefix><transition>" on every transition.
  static tools::EncodedTag TracingButton(uint16_t id, const std::string& prefix, uint8_t menuFlags = 0) {
    tools::ButtonDef b;
    b.id = id;
    b.menuFlags = menuFlags;
    tools::ButtonRecord r;
    r.states = 0x0F;
    r.characterId = 1;
    b.records.push_back(r);
    for (int t = 0; t <= 8; ++t) b.condActions.push_back({uint16_t(1u << t), Trace(prefix + std::to_string(t))});
    return tools::EncodeButton(b);
  }
  static tools::Placement PlaceAt(uint16_t id, uint16_t depth, int32_t xPixels, int32_t yPixels,
                                  const char* name = nullptr) {
    tools::Placement p;
    p.characterId = id;
    p.depth = depth;
    p.matrix = tools::MatrixRecord::Translate(xPixels * 20, yPixels * 20);
    if (name != nullptr) p.name = std::string(name);
    return p;
  }
  static tools::MovieBuilder Movie(int version, int frames = 1) {
    tools::MovieBuilder b(version);
    b.FrameRect({0, 2000, 0, 2000});
    b.FrameCount(uint16_t(frames));
    return b;
  }
  // Plays the movie and paints it once so that hit tests see its shapes.
  void Play(const tools::Bytes& file) {
    file_ = file;
    ASSERT_TRUE(player_->PlayRootMovieBytes(file_.data(), file_.size()));
    ActionInterpreter::DoActions(*player_, false);  // frame 1's actions
    player_->UpdateScreen();
    player_->Take();
  }
  DisplayObject* AtDepth(int32_t depth) {
    for (DisplayObject* o = player_->levelZero()->displayObject->firstChild; o != nullptr; o = o->next)
      if (o->depth == depth) return o;
    return nullptr;
  }
  using Traces = std::vector<std::string>;

  PlayerGlobals globals_;
  InputPlayer* player_ = nullptr;
  tools::Bytes file_;
};

}  // namespace vxm::test
