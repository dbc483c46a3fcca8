// A player core whose function objects run C++ lambdas, over a fresh
// collector, with builder movies of named clips in levels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {

class LambdaPlayer : public PlayerCore {
 public:
  using Native = std::function<ScriptValue(ScriptObject* self, const ScriptValue* args, int argc)>;
  explicit LambdaPlayer(GarbageCollector* gc) : PlayerCore(gc) {}

  ScriptObject* MakeFunction(Native fn) {
    ScriptObject* f = NewScriptObject(*this, 4);
    if (f == nullptr) return nullptr;
    f->SetNativeDispatcher(&Dispatch);
    f->SetNativeData(natives_.size() * 8);  // reads as an integer to the collector
    natives_.push_back(std::move(fn));
    return f;
  }
  bool CallFunction(ScriptObject* function, ScriptObject* self, const ScriptValue* args, int argc,
                    ScriptValue* result) override {
    if (function == nullptr || function->rare().dispatcher != &Dispatch) return false;
    ++calls;
    *result = natives_[function->rare().nativeData / 8](self, args, argc);
    return true;
  }
  bool CanAccessMovie(const ScriptObject*, int) override { return allowOthers; }
  int calls = 0;
  bool allowOthers = true;  // whether another domain's objects may be reached

 private:
  static void Dispatch(NativeCall*) {}
  std::vector<Native> natives_;
};

class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc_ = new GarbageCollector();
    ASSERT_TRUE(gc_->valid());
    player_ = new LambdaPlayer(gc_);
    ASSERT_TRUE(player_->InitCore());
    for (ScriptValue& v : pins_) v.SetUndefined();
    root_ = new GcRoot(gc_, pins_, sizeof(pins_));
  }
  void TearDown() override {
    delete root_;
    delete player_;
    delete gc_;
  }

  LambdaPlayer& p() { return *player_; }
  DisplayList& list() { return player_->displayList(); }

  // Keeps a value alive across collections.
  ScriptValue& Pin(ScriptValue v) {
    ScriptValue& slot = pins_[pinned_++ % kPins];
    slot = v;
    return slot;
  }

  // A root movie at a level, shown at its first frame.
  Sprite* Start(const tools::Bytes& file, int level = 0) {
    auto* s = new (gc_) Sprite(player_);
    player_->SetLevel(level, s);
    s->PushMovieBytes(file.data(), file.size());
    EXPECT_EQ(s->GotoFrame(0, false), 0);
    return s;
  }


 public:
  static tools::EncodedTag PlaceClip(uint16_t id, uint16_t depth, const std::string& name) {
    return tools::EncodeNamedPlacement(id, depth, name);
  }
 protected:
  // Sprite 2 (empty) and sprite 3 (holding sprite 2 as "b"); frame 0 shows
  // sprite 3 as "a", frame 1 removes it, frame 2 places it again, frame 3
  // removes it for good.
  static tools::Bytes NestedClipsMovie(int version) {
    tools::MovieBuilder b(version);
    tools::TagStream inner;
    inner.Tag(PlaceClip(2, 1, "b")).FrameEnd();
    b.tags()
        .Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd()))
        .Tag(tools::EncodeSprite(3, inner))
        .Tag(PlaceClip(3, 1, "a"))
        .FrameEnd()
        .Tag(tools::EncodeRemove2(1))
        .FrameEnd()
        .Tag(PlaceClip(3, 1, "a"))
        .FrameEnd()
        .Tag(tools::EncodeRemove2(1))
        .FrameEnd();
    return b.Build();
  }

  static TimelineThread* ChildClip(TimelineThread* parent, const char* name) {
    for (DisplayObject* o = parent->displayObject->firstChild; o != nullptr; o = o->next) {
      char* text = o->name.IsStringOrName() ? o->name.String()->ToNarrowCopy() : nullptr;
      bool same = text != nullptr && std::string(text) == name;
      MemFree(text);
      if (same) return o->timeline;
    }
    return nullptr;
  }
  ScriptValue Name(const char* text) { return player_->InternNarrow(text, 8); }

  GarbageCollector* gc_ = nullptr;
  LambdaPlayer* player_ = nullptr;
  static constexpr int kPins = 32;
  ScriptValue pins_[kPins];
  int pinned_ = 0;
  GcRoot* root_ = nullptr;
};

}  // namespace vxm::test
