// A real player that records trace output, with builders of movies whose
// clips carry clip actions: what runs, and in which order, is read back as
// the trace lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "player/interpreter/action_interpreter.h"
#include "player/timeline/clip_events.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {

using tools::Bytes;

class TracingPlayer : public RecordingHostPlayer {
 public:
  explicit TracingPlayer(PlayerGlobals* g) : RecordingHostPlayer(g) {}
  void TraceOutput(const char* text) override { lines.push_back(text); }
  int UpdateScreen() override {
    ++screenUpdates;
    return RecordingHostPlayer::UpdateScreen();
  }
  std::vector<std::string> lines;
  int screenUpdates = 0;
};

// Actions that trace one text.
inline Bytes TraceActions(const std::string& text) {
  tools::ActionAssembler a;
  a.Push(tools::PushItem::String(text)).Op(kOpTrace).End();
  return a.Finish();
}

// A clip-event record whose actions trace the text.
inline tools::ClipEventRecord Record(uint32_t events, const std::string& text, uint8_t key = 0) {
  return tools::ClipEventRecord{events, key, TraceActions(text)};
}

class ClipEventsTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kClipId = 1;
  static constexpr uint16_t kClipDepth = 5;

  void TearDown() override { delete player_; }

  // Starts a movie: a one-frame sprite (its frame action traces
  // "clipframe" when asked) placed at depth 5 as "clip" with the clip
  // actions, then the root's frame action "root"; extra root frames follow.
  Sprite* StartMovie(int version, const tools::ClipActionData& actions, bool clipFrameAction = true,
                     const std::vector<std::string>& clipLabels = {}, int rootFrames = 2) {
    tools::MovieBuilder b(version);
    tools::TagStream clip;
    if (clipFrameAction) clip.Tag(tools::EncodeFrameActions(TraceActions("clipframe")));
    clip.FrameEnd();
    for (const std::string& label : clipLabels) clip.Tag(tools::EncodeFrameLabel(label)).FrameEnd();
    b.tags().Tag(tools::EncodeSprite(kClipId, clip));
    tools::Placement p;
    p.characterId = kClipId;
    p.depth = kClipDepth;
    p.name = "clip";
    if (!actions.records.empty() || actions.allEvents || actions.forcedLength) p.clipActions = actions;
    b.tags().Tag(tools::EncodePlacement(p)).Tag(tools::EncodeFrameActions(TraceActions("root"))).FrameEnd();
    for (int i = 1; i < rootFrames; ++i) b.tags().FrameEnd();
    bytes_ = b.Build();
    player_ = new TracingPlayer(&globals_);
    EXPECT_TRUE(player_->Init());
    player_->now = 1000;
    EXPECT_TRUE(player_->PlayRootMovieBytes(bytes_.data(), bytes_.size()));
    return player_->levelZero();
  }

  // Plays the built movie in a new tracing player, its clock at 1000.
  void PlayBuilt(tools::MovieBuilder& b) {
    bytes_ = b.Build();
    player_ = new TracingPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->now = 1000;
    ASSERT_TRUE(player_->PlayRootMovieBytes(bytes_.data(), bytes_.size()));
  }

  static tools::ClipActionData Actions(int version, std::vector<tools::ClipEventRecord> records) {
    tools::ClipActionData data;
    data.version = version;
    data.records = std::move(records);
    return data;
  }

  TimelineThread* Clip() {
    Sprite* root = player_->levelZero();
    for (DisplayObject* o = root->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->depth == kClipDepth) return o->timeline;
    }
    return nullptr;
  }
  DisplayList& list() { return player_->displayList(); }
  int Queued(int queue) { return list().queues[queue]->Count(); }
  void ClearQueues() {
    for (ActionQueue* q : list().queues) q->Clear();
  }
  // Runs what is queued.
  void RunQueued() { ActionInterpreter::DoActions(*player_, false); }

  PlayerGlobals globals_;
  TracingPlayer* player_ = nullptr;
  Bytes bytes_;
};

}  // namespace vxm::test
