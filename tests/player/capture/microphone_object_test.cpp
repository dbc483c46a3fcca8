// Microphone objects of two players over one capture: consumer counting
// under the privacy answer, the messages handed to publishing streams, and
// the back-references let go when an object goes.
#include "player/capture/microphone_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "media/sound/live_audio_registry.h"
#include "media/sound/microphone_capture.h"
#include "media/sound/stream_message.h"
#include "platform/audio/wave_in.h"
#include "platform/system/periodic_timer.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/player_storage.h"

namespace vxm {
namespace {

class AnsweringStorage : public PlayerStorage {
 public:
  void ServiceFrame() override {}
  void ServiceDialog() override {}
  void Reset() override {}
  bool IsTrustedPath(const char*) override { return false; }
  bool IsCaptureDenied(ScriptObject*, bool ask) override {
    if (ask) ++questions;
    return denied;
  }
  bool denied = false;
  int questions = 0;
};

// Delivered to on the capture thread; read on the test's.
class TestPublisher : public MicrophonePublisher {
 public:
  ~TestPublisher() override {
    for (StreamMessage* m : delivered_) StreamMessage::Dispose(m);
  }
  bool PublishingAudio() override { return publishing.load(); }
  void DeliverAudio(StreamMessage* message) override {
    std::lock_guard<std::mutex> hold(lock_);
    delivered_.push_back(message);
  }
  std::vector<StreamMessage*> Delivered() {
    std::lock_guard<std::mutex> hold(lock_);
    return delivered_;
  }
  size_t Count() { return Delivered().size(); }
  std::atomic<bool> publishing{true};

 private:
  std::mutex lock_;
  std::vector<StreamMessage*> delivered_;
};

struct TestPlayer {
  Player player;
  AnsweringStorage* storage = new AnsweringStorage();
  ScriptValue made = ScriptValue::Undefined();
  MicrophoneObject* microphone = nullptr;

  bool Start(MicrophoneCapture* capture) {
    if (!player.Init()) return false;
    player.AttachStorage(storage);
    if (!made.AssignNewObject(player)) return false;
    microphone = new MicrophoneObject(player, capture, made.Object(), false);
    player.Microphones()->Add(microphone);
    return true;
  }
  ~TestPlayer() {
    if (player.microphones() != nullptr) player.microphones()->DeleteAll();
    made.Clear();
  }
};

class MicrophoneObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWaveBackend(WaveBackend::kNull);
    const char* names[] = {"Null Microphone"};
    NullWaveIn::SetDeviceNames(names, 1);
    NullWaveIn::SetSignal(440, 8000);
    capture = registry.Capture(0, nullptr);
    ASSERT_NE(capture, nullptr);
    capture->SetSilenceLevel(0, 2000);
    ASSERT_TRUE(first.Start(capture));
    ASSERT_TRUE(second.Start(capture));
  }
  // The capture thread records the null device's tone in virtual time until
  // the publisher holds n messages (bounded).
  static bool RecordUntil(TestPublisher& publisher, size_t n) {
    for (int i = 0; i < 4000 && publisher.Count() < n; ++i) {
      NullWaveIn::Advance(20);
      SleepMs(1);
    }
    return publisher.Count() >= n;
  }
  // One loud buffer through the capture as its thread would hand it on, for
  // the times when no capture thread runs.
  void Feed() {
    ASSERT_FALSE(capture->threadRunning());
    std::vector<int16_t> s(256);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(5000 * std::sin(0.3 * double(i)));
    capture->ProcessBuffer(s.data(), uint32_t(s.size()), false);
  }

  LiveAudioRegistry registry;  // goes last: the players' objects leave it first
  MicrophoneCapture* capture = nullptr;
  TestPlayer first, second;
};

TEST_F(MicrophoneObjectTest, TwoPlayersShareOneCaptureAndItsThread) {
  EXPECT_EQ(registry.Capture(0, nullptr), capture);
  TestPublisher a, b;
  first.microphone->AttachPublisher(&a);
  EXPECT_EQ(a.microphone, first.microphone);
  EXPECT_TRUE(capture->threadRunning());
  second.microphone->AttachPublisher(&b);
  EXPECT_TRUE(capture->threadRunning());
  // One of two consumers leaving keeps the thread; the last stops it.
  first.microphone->DetachPublisher(&a);
  EXPECT_EQ(a.microphone, nullptr);
  EXPECT_TRUE(capture->threadRunning());
  second.microphone->DetachPublisher(&b);
  EXPECT_FALSE(capture->threadRunning());
}

TEST_F(MicrophoneObjectTest, CountsConsumersOnlyWhileCaptureIsAllowed) {
  struct Case {
    int publishers;
    bool denied;
    int count;
  } cases[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {3, false, 2}, {1, true, 0}, {3, true, 0}};
  for (const Case& c : cases) {
    first.storage->denied = c.denied;
    std::vector<TestPublisher> publishers(size_t(c.publishers));
    for (TestPublisher& p : publishers) first.microphone->AttachPublisher(&p);
    EXPECT_EQ(first.microphone->ConsumerCount(), c.count) << c.publishers << " " << c.denied;
    EXPECT_EQ(capture->threadRunning(), c.count > 0) << c.publishers << " " << c.denied;
    EXPECT_EQ(first.microphone->CaptureDenied(false), c.denied);
    if (c.denied) {
      EXPECT_EQ(first.microphone->ActivityLevel(), -1);
    }
    for (TestPublisher& p : publishers) first.microphone->DetachPublisher(&p);
  }
  // Attaching asked the privacy question.
  EXPECT_GT(first.storage->questions, 0);
}

TEST_F(MicrophoneObjectTest, EveryPublishingStreamGetsItsOwnAudioMessage) {
  TestPublisher a, b, idle;
  idle.publishing = false;
  first.microphone->AttachPublisher(&a);
  first.microphone->AttachPublisher(&idle);
  second.microphone->AttachPublisher(&b);
  ASSERT_TRUE(RecordUntil(a, 2));
  ASSERT_TRUE(RecordUntil(b, 2));
  // Every message until the first stream left went to both streams; the
  // second one, still attached, got the later ones alone.
  first.microphone->DetachPublisher(&a);
  first.microphone->DetachPublisher(&idle);
  second.microphone->DetachPublisher(&b);
  ASSERT_FALSE(capture->threadRunning());
  const std::vector<StreamMessage*> fromA = a.Delivered(), fromB = b.Delivered();
  ASSERT_GE(fromA.size(), 2u);
  ASSERT_GE(fromB.size(), fromA.size());
  EXPECT_TRUE(idle.Delivered().empty());
  for (size_t i = 0; i < fromA.size(); ++i) {
    StreamMessage* x = fromA[i];
    StreamMessage* y = fromB[i];
    EXPECT_NE(x, y);
    EXPECT_EQ(x->Type(), kMsgAudio);
    ASSERT_EQ(x->Length(), 65u);
    EXPECT_EQ(x->data[0], 0x52);
    EXPECT_EQ(x->Timestamp(), y->Timestamp());
    EXPECT_EQ(std::vector<uint8_t>(x->data, x->data + 65), std::vector<uint8_t>(y->data, y->data + 65));
  }
}

TEST_F(MicrophoneObjectTest, ADeniedObjectTakesNothing) {
  TestPublisher a, b;
  first.storage->denied = true;
  first.microphone->AttachPublisher(&a);
  second.microphone->AttachPublisher(&b);
  ASSERT_TRUE(RecordUntil(b, 1));
  first.microphone->DetachPublisher(&a);
  second.microphone->DetachPublisher(&b);
  ASSERT_FALSE(capture->threadRunning());
  EXPECT_TRUE(a.Delivered().empty());
}

TEST_F(MicrophoneObjectTest, AGoingObjectLetsItsPublishersGoAndLeavesTheCapture) {
  TestPublisher a;
  first.microphone->AttachPublisher(&a);
  first.player.microphones()->DeleteAll();
  EXPECT_EQ(a.microphone, nullptr);
  EXPECT_FALSE(capture->threadRunning());
  // The other player's object still receives the capture's messages.
  TestPublisher b;
  second.microphone->AttachPublisher(&b);
  EXPECT_TRUE(RecordUntil(b, 1));
  second.microphone->DetachPublisher(&b);
}

// Around a change of the privacy answer the microphones that were capturing
// keep taking the capture's messages (those it hands on while its thread
// stops); once the marks are cleared the new answer alone decides.
TEST_F(MicrophoneObjectTest, CapturingMarksKeepMessagesFlowingAcrossAPrivacyChange) {
  TestPublisher a;
  first.microphone->AttachPublisher(&a);
  ASSERT_TRUE(capture->threadRunning());
  MicrophoneList& list = *first.player.microphones();
  list.MarkCapturing(true);
  EXPECT_TRUE(first.microphone->capturingMark());
  EXPECT_FALSE(second.microphone->capturingMark());  // it has no consumers
  // The user denies: the capture follows at once.
  first.storage->denied = true;
  first.microphone->RefreshCapture(false);
  EXPECT_EQ(first.microphone->ConsumerCount(), 0);
  ASSERT_FALSE(capture->threadRunning());
  const size_t before = a.Count();
  Feed();
  EXPECT_EQ(a.Count(), before + 1);
  list.MarkCapturing(false);
  EXPECT_FALSE(first.microphone->capturingMark());
  Feed();
  EXPECT_EQ(a.Count(), before + 1);
  // Allowed again: the capture starts without waiting for the next frame.
  first.storage->denied = false;
  list.MarkCapturing(true);
  EXPECT_FALSE(first.microphone->capturingMark());  // denied until now: nothing consumed
  first.microphone->RefreshCapture(false);
  list.MarkCapturing(false);
  EXPECT_TRUE(capture->threadRunning());
  EXPECT_TRUE(RecordUntil(a, before + 2));
  first.microphone->DetachPublisher(&a);
  EXPECT_FALSE(capture->threadRunning());
}

}  // namespace
}  // namespace vxm
