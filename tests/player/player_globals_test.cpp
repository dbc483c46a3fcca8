// The process context: the shared mixer, stream registry and scheme list of
// all players, and stream tasks that outlive the registry while a worker
// still runs for them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "core/script/name_paths.h"
#include "platform/system/thread.h"
#include "player/player.h"
#include "net/stream_registry.h"

namespace vxm::test {
namespace {

TEST(PlayerGlobalsSharedTest, PlayersShareOneMixerAndRegistryUntilTheLastGoes) {
  PlayerGlobals globals;
  EXPECT_EQ(globals.mixer, nullptr);
  auto* a = new Player(&globals);
  ASSERT_TRUE(a->Init());
  SoundMixer* mixer = globals.mixer;
  StreamRegistry* streams = globals.streams;
  ASSERT_NE(mixer, nullptr);
  ASSERT_NE(streams, nullptr);
  ASSERT_NE(globals.schemes, nullptr);
  EXPECT_STREQ(globals.schemes->schemes[3], "rtmp://");
  EXPECT_EQ(globals.schemes->schemes[4], nullptr);
  ASSERT_NE(globals.liveOutputs, nullptr);
  ASSERT_NE(globals.rasterTables, nullptr);
  auto* b = new Player(&globals);
  ASSERT_TRUE(b->Init());
  EXPECT_EQ(b->globals()->mixer, mixer);
  EXPECT_EQ(b->globals()->streams, streams);
  delete a;
  EXPECT_EQ(globals.mixer, mixer);
  delete b;
  EXPECT_EQ(globals.mixer, nullptr);
  EXPECT_EQ(globals.streams, nullptr);
  EXPECT_EQ(globals.schemes, nullptr);
  EXPECT_EQ(globals.liveOutputs, nullptr);
}

// A task whose worker keeps using it for a while after it was cancelled.
class SlowTask : public StreamTask {
 public:
  explicit SlowTask(std::atomic<int>* deaths) : deaths_(deaths) {}
  static void Work(void* argument) {
    auto* task = static_cast<SlowTask*>(argument);
    while (!task->cancelled()) SleepMs(1);
    SleepMs(30);
    for (int i = 0; i < 64; ++i) task->scratch[i] = uint8_t(i);  // still its memory
    task->finishedWork.store(true);
    task->Release();
  }
  uint8_t scratch[64] = {};
  std::atomic<bool> finishedWork{false};
  std::atomic<bool>* workDoneSeen = nullptr;

 protected:
  ~SlowTask() override {
    if (workDoneSeen != nullptr) workDoneSeen->store(finishedWork.load());
    deaths_->fetch_add(1);
  }

 private:
  std::atomic<int>* deaths_;
};

TEST(StreamRegistryTest, TearDownLetsRunningWorkersFinishBeforeTheTaskIsFreed) {
  std::atomic<int> deaths{0};
  std::atomic<bool> workDone{false};
  PlayerGlobals globals;
  globals.Acquire();
  auto* task = new SlowTask(&deaths);
  task->workDoneSeen = &workDone;
  globals.streams->Add(task);
  task->AddRef();  // the worker's reference
  Thread worker;
  ASSERT_TRUE(worker.Start(&SlowTask::Work, task, kThreadPriorityNormal));
  task->Release();  // the opener's reference
  globals.Release();  // cancels; the worker still has the task
  EXPECT_EQ(worker.StopAndWait(5000), 1);
  EXPECT_EQ(deaths.load(), 1);
  EXPECT_TRUE(workDone.load());  // freed only after the worker was done with it
}

TEST(StreamRegistryTest, IdsLookupsRemovalAndCancelledTasks) {
  std::atomic<int> deaths{0};
  StreamRegistry registry;
  auto* a = new SlowTask(&deaths);
  auto* b = new SlowTask(&deaths);
  uint32_t ida = registry.Add(a);
  uint32_t idb = registry.Add(b);
  a->Release();
  b->Release();
  EXPECT_NE(ida, 0u);
  EXPECT_NE(ida, idb);
  EXPECT_EQ(registry.Count(), 2);
  StreamTask* found = registry.Acquire(idb);
  EXPECT_EQ(found, b);
  EXPECT_TRUE(registry.Remove(idb));
  EXPECT_FALSE(registry.Remove(idb));
  EXPECT_EQ(registry.Acquire(idb), nullptr);
  EXPECT_EQ(deaths.load(), 0);  // the lookup's reference keeps it
  found->Release();
  EXPECT_EQ(deaths.load(), 1);
  registry.CancelAll();
  EXPECT_EQ(registry.Acquire(ida), nullptr);  // late messages for a cancelled stream are dropped
  EXPECT_EQ(registry.Count(), 1);
  EXPECT_EQ(registry.Acquire(12345), nullptr);
}

}  // namespace
}  // namespace vxm::test
