/*
 * Queues short buffers on wave output devices and checks that they come back finished, in order
 * for the null backend, and that a periodic timer stops for good. DoneLog collects the completion
 * messages and Buffers owns the samples and headers, which have to stay alive while a device holds
 * them. The backend is a global choice, so each device test sets it before opening. On the null
 * backend time moves by explicit steps, while the SDL test waits for real playback.
 */
#include "platform/audio/wave_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/periodic_timer.h"

namespace vxm {
namespace {

struct DoneLog {
  // SDL runs its audio callback on a thread of its own, so the list is written and counted under
  // this lock.
  std::mutex mutex;
  std::vector<uintptr_t> order;
  static void Callback(void* self, uint32_t message, WaveHeader* header) {
    // Other messages are dropped, so Count equals the number of finished buffers.
    if (message != kWaveOutDone) return;
    auto* log = static_cast<DoneLog*>(self);
    std::lock_guard<std::mutex> hold(log->mutex);
    log->order.push_back(header->user);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(mutex);
    return order.size();
  }
};

struct Buffers {
  std::vector<std::vector<uint8_t>> data;
  std::vector<WaveHeader> headers;
  // The headers point into the inner vectors, which are sized here once. Resizing one of them
  // later would leave its header with a stale pointer.
  Buffers(int count, uint32_t bytes) : data(size_t(count), std::vector<uint8_t>(bytes, 0)), headers(size_t(count)) {
    for (int i = 0; i < count; ++i) {
      headers[size_t(i)].data = data[size_t(i)].data();
      headers[size_t(i)].length = bytes;
      headers[size_t(i)].user = uintptr_t(i);
    }
  }
};

TEST(NullWaveOut, BuffersFinishInOrderAndStillPlayingCannotBeUnprepared) {
  SetWaveBackend(WaveBackend::kNull);
  NullWaveOut::SetVirtualTime(true);
  NullWaveOut::SetOpenFails(false);
  DoneLog log;
  WaveOut* device = OpenWaveOutDevice(WaveFormat(), &DoneLog::Callback, &log, false);
  ASSERT_NE(device, nullptr);
  Buffers b(3, 4410 * 4);  // 100 ms each
  EXPECT_EQ(device->Write(&b.headers[0]), kWaveError);  // not prepared
  for (auto& h : b.headers) {
    ASSERT_EQ(device->Prepare(&h), kWaveOk);
    ASSERT_EQ(device->Write(&h), kWaveOk);
  }
  EXPECT_EQ(device->Unprepare(&b.headers[2]), kWaveStillPlaying);
  // The buffers end at 100, 200 and 300 ms. At 150 one is done, and after the next step, at 250,
  // two are, with the third half played.
  NullWaveOut::Advance(150);
  ASSERT_EQ(log.Count(), 1u);
  NullWaveOut::Advance(100);
  ASSERT_EQ(log.Count(), 2u);
  EXPECT_EQ(log.order[0], 0u);
  EXPECT_EQ(log.order[1], 1u);
  // Reset marks the pending buffer done, which is what lets Unprepare succeed where it answered
  // kWaveStillPlaying before.
  device->Reset();  // the third comes back unplayed
  ASSERT_EQ(log.Count(), 3u);
  EXPECT_TRUE(b.headers[2].flags & kWaveHeaderDone);
  EXPECT_EQ(device->Unprepare(&b.headers[2]), kWaveOk);
  CloseWaveOutDevice(device);
}

TEST(SdlWaveOut, DummyDriverPlaysBuffersToTheirEnd) {
  // The final 0 keeps a driver that the environment already names.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SetWaveBackend(WaveBackend::kSdl);
  uint32_t caps = 0;
  if (!GetWaveOutCaps(&caps)) GTEST_SKIP() << "no SDL audio";
  DoneLog log;
  WaveOut* device = OpenWaveOutDevice(WaveFormat(), &DoneLog::Callback, &log, false);
  if (device == nullptr) GTEST_SKIP() << "SDL audio device did not open";
  Buffers b(3, 2205 * 4);  // 50 ms each
  for (auto& h : b.headers) {
    device->Prepare(&h);
    device->Write(&h);
  }
  // The sound lasts 150 ms; the deadline keeps a device that never finishes from hanging the test.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (log.Count() < 3 && std::chrono::steady_clock::now() < deadline) SleepMs(5);
  EXPECT_EQ(log.Count(), 3u);
  CloseWaveOutDevice(device);
  SetWaveBackend(WaveBackend::kNull);
}

TEST(PeriodicTimer, RunsUntilStoppedAlsoFromItsOwnCallback) {
  struct Context {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
  } context;
  ASSERT_TRUE(context.timer.Start(2, [](void* c) {
    auto* self = static_cast<Context*>(c);
    // Stop is called on the timer's own callback here, so it must not wait for that callback to
    // return.
    if (++self->ticks == 5) self->timer.Stop();
  }, &context));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (context.timer.running() && std::chrono::steady_clock::now() < deadline) SleepMs(2);
  // About ten periods pass, so a tick arriving after the stop would raise the count above 5.
  SleepMs(20);
  EXPECT_EQ(context.ticks.load(), 5);
}

}  // namespace
}  // namespace vxm
