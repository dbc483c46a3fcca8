// Sounds that ended by themselves report onSoundComplete on the next frame's
// dispatch: once, on the Sound object that started them, never on objects
// collected in the meantime; stopped sounds report nothing.
#include <gtest/gtest.h>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "player/player.h"
#include "player/timeline/sound_object_link.h"
#include "player/timeline/sound_service.h"
#include "tests/core/memory/gc_test_support.h"
#include "tests/media/mixer_test_support.h"

namespace vxm::test {
namespace {
using gctest::Hide;
using gctest::Reveal;

struct HandlerCalls {
  int count = 0;
  ScriptValue lastThis = ScriptValue::Undefined();
  int lastArgc = -1;
};
HandlerCalls g_calls;

void CountingHandler(NativeCall* call) {
  ++g_calls.count;
  g_calls.lastThis = call->thisValue;
  g_calls.lastArgc = call->argc;
}

class SoundCompletionTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    SetProcessMixer(&mixer);  // in place of the one the player's globals made
    player_->setTargetVersion(8);
    g_calls = HandlerCalls{};
    keep_ = NewScriptObject(*player_, 4);
    keep_->AddRef();  // holds the test's objects, where the collector looks
    root_ = new GcRoot(player_->collector(), &keep_, sizeof(keep_));
  }
  void TearDown() override {
    mixer.StopAll();
    delete root_;
    keep_->Release();
    delete player_;
    SetProcessMixer(nullptr);
    MixerTest::TearDown();
  }
  Player& p() { return *player_; }

  // A Sound object with an onSoundComplete handler, kept under the name.
  ScriptObject* KeptSound(const char* name) {
    ScriptObject* sound = NewSound();
    ScriptValue v;
    v.SetObject(p(), sound);
    EXPECT_TRUE(keep_->PutByName(p(), name, v, 0));
    return sound;
  }
  ScriptObject* NewSound() {
    ScriptObject* sound = NewScriptObject(p(), 4);
    sound->setClassCode(kClassSound);
    ScriptObject* handler = NewScriptObject(p(), 4);
    handler->SetNativeDispatcher(&CountingHandler);
    ScriptValue h;
    h.SetObject(p(), handler);
    EXPECT_TRUE(sound->PutByName(p(), "onSoundComplete", h, 0));
    return sound;
  }
  // A Sound object nothing refers to, already on the completion list.
  __attribute__((noinline)) uintptr_t PendingUnreachableSound() {
    ScriptObject* sound = NewSound();
    p().AddSoundComplete(p().soundLinks.LinkFor(p().collector(), sound));
    return Hide(sound);
  }
  __attribute__((noinline)) void Collect() {
    gctest::ScrubStack();
    p().collector()->Collect();
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  ScriptObject* keep_ = nullptr;
  GcRoot* root_ = nullptr;
};

TEST_F(SoundCompletionTest, LinksBelongToSoundObjectsOnly) {
  ScriptObject* sound = KeptSound("s");
  SoundObjectLink* link = p().soundLinks.LinkFor(p().collector(), sound);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->object(), sound);
  EXPECT_EQ(p().soundLinks.LinkFor(p().collector(), sound), link) << "one link per object";
  ScriptObject* plain = NewScriptObject(p(), 4);
  ScriptValue v;
  v.SetObject(p(), plain);
  ASSERT_TRUE(keep_->PutByName(p(), "plain", v, 0));
  EXPECT_EQ(p().soundLinks.LinkFor(p().collector(), plain), nullptr);
  EXPECT_EQ(p().soundLinks.LinkFor(p().collector(), nullptr), nullptr);
  EXPECT_EQ(p().soundLinks.count(), 1);
}

TEST_F(SoundCompletionTest, EachPendingSoundIsCalledOnceWithoutArguments) {
  ScriptObject* a = KeptSound("a");
  ScriptObject* b = KeptSound("b");
  p().AddSoundComplete(p().soundLinks.LinkFor(p().collector(), a));
  p().AddSoundComplete(p().soundLinks.LinkFor(p().collector(), b));
  p().AddSoundComplete(nullptr);
  EXPECT_EQ(p().soundCompletions.count(), 2);
  p().DispatchSoundComplete();
  EXPECT_EQ(g_calls.count, 2);
  EXPECT_EQ(g_calls.lastArgc, 0);
  EXPECT_EQ(g_calls.lastThis.LookThrough().Object(), b);
  EXPECT_EQ(p().soundCompletions.count(), 0);
  p().DispatchSoundComplete();
  EXPECT_EQ(g_calls.count, 2) << "the list was emptied";
}

TEST_F(SoundCompletionTest, ACollectedSoundObjectIsSkipped) {
  PendingUnreachableSound();
  Collect();
  EXPECT_EQ(p().soundCompletions.count(), 1);
  p().DispatchSoundComplete();
  EXPECT_EQ(g_calls.count, 0);
  EXPECT_EQ(p().soundCompletions.count(), 0);
}

TEST_F(SoundCompletionTest, OnlyASoundThatEndedByItselfReportsThroughTheMixer) {
  TestSound tone = TestSound::Constant16(0x0A, 1000, 5);
  ScriptObject* ends = KeptSound("ends");
  ScriptObject* stopped = KeptSound("stopped");
  struct Case {
    ScriptObject* object;
    int32_t loops;
  } cases[] = {{ends, 1}, {stopped, 1000}};
  for (const Case& c : cases) {
    SoundChannel* channel = EventChannel(tone, c.loops);
    channel->soundObject = p().soundLinks.LinkFor(p().collector(), c.object);
    channel->completionList = &p().soundCompletions;
    ASSERT_EQ(Start(channel), 1);
  }
  Play(100);
  p().DispatchSoundComplete();  // reaps the mixer first
  EXPECT_EQ(g_calls.count, 1);
  EXPECT_EQ(g_calls.lastThis.LookThrough().Object(), ends);
  EXPECT_GT(p().soundLinks.LinkFor(p().collector(), ends)->SoundPosition(), 0u);
  mixer.StopAll();
  p().DispatchSoundComplete();
  EXPECT_EQ(g_calls.count, 1) << "a stopped sound never completes";
}

}  // namespace
}  // namespace vxm::test
