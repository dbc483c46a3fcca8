// A player core over a fresh collector, and helpers that load builder-made
// movies into levels and read the display tree back.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/memory/garbage_collector.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {

using tools::Bytes;
using tools::MovieBuilder;

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc_ = new GarbageCollector();
    ASSERT_TRUE(gc_->valid());
    player_ = new PlayerCore(gc_);
    ASSERT_TRUE(player_->InitCore());
  }
  void TearDown() override {
    delete player_;
    delete gc_;
  }

  DisplayList& list() { return player_->displayList(); }

  // A root movie at a level, fed the whole file at once.
  Sprite* Load(const Bytes& file, int level = 0) {
    auto* s = new (gc_) Sprite(player_);
    player_->SetLevel(level, s);
    s->PushMovieBytes(file.data(), file.size());
    return s;
  }
  // Loaded and shown: frame 0 has run.
  Sprite* Start(const Bytes& file, int level = 0) {
    Sprite* s = Load(file, level);
    EXPECT_EQ(s->GotoFrame(0, false), 0);
    return s;
  }

  static tools::EncodedTag Shape(uint16_t id) {
    tools::ShapeDef shape;
    shape.id = id;
    shape.bounds = {0, 200, 0, 100, -1};
    return tools::EncodeShape(shape);
  }
  static tools::EncodedTag Place(uint16_t id, uint16_t depth, int32_t x = 0,
                                 std::optional<std::string> name = std::nullopt) {
    tools::Placement p;
    p.characterId = id;
    p.depth = depth;
    p.matrix = tools::MatrixRecord::Translate(x, 0);
    p.name = name;
    return tools::EncodePlacement(p);
  }
  static tools::EncodedTag Move(uint16_t depth, int32_t x) {
    tools::Placement p;
    p.move = true;
    p.depth = depth;
    p.matrix = tools::MatrixRecord::Translate(x, 0);
    return tools::EncodePlacement(p);
  }

  static std::vector<int32_t> Depths(const DisplayObject* parent) {
    std::vector<int32_t> out;
    for (const DisplayObject* o = parent->firstChild; o != nullptr; o = o->next) out.push_back(o->depth);
    return out;
  }
  static DisplayObject* At(const DisplayObject* parent, int32_t depth) {
    for (DisplayObject* o = parent->firstChild; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  int QueueLength(int queue) { return list().queues[queue]->Count(); }

  GarbageCollector* gc_ = nullptr;
  PlayerCore* player_ = nullptr;
};

}  // namespace vxm::test
