// Camera objects over an in-memory camera: the publishing pass (a picture
// per ready stream, the single-frame trailer) and the device's users.
#include "player/capture/camera_object.h"
#include "player/capture/status_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "media/capture/capture_binding.h"
#include "media/capture/capture_device.h"
#include "media/capture/capture_manager.h"
#include "media/capture/h263_video_encoder.h"
#include "media/sound/stream_message.h"
#include "player/capture/camera_publisher.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/player_storage.h"
#include "tests/media/capture_test_backend.h"

namespace vxm {
namespace {

// Shared by the device, the encoder and StreamTime, and never reset between tests, so expectations
// are written relative to it. Starting above 40000 keeps the unsigned subtraction in StreamTime
// from wrapping.
uint32_t g_now = 50000;
uint32_t Now() { return g_now; }

class AllowingStorage : public PlayerStorage {
 public:
  void ServiceFrame() override {}
  void ServiceDialog() override {}
  void Reset() override {}
  bool IsTrustedPath(const char*) override { return false; }
  // Neither the asking object nor the flag counts: the answer is the field below, read at each
  // call, so a test can change it at any point.
  bool IsCaptureDenied(ScriptObject*, bool) override { return denied; }
  bool denied = false;
};

class TestPublisher : public CameraPublisher {
 public:
  TestPublisher() { encoder_.SetClock(&Now); }
  // The publisher owns what Deliver received. Pointers that a test takes from the delivered list
  // are therefore good only while the publisher lives.
  ~TestPublisher() override {
    for (StreamMessage* m : delivered) StreamMessage::Dispose(m);
  }
  bool ReadyForFrame() override { return ready; }
  H263VideoEncoder* Encoder() override { return &encoder_; }
  void Deliver(StreamMessage* picture, StreamMessage* trailer) override {
    // Pictures and trailers share one list in arrival order. A size of two means a picture with
    // its trailer in the single-frame test, but two pictures in the others.
    delivered.push_back(picture);
    if (trailer != nullptr) delivered.push_back(trailer);
  }
  uint32_t StreamId() override { return 7; }
  uint32_t StreamTime(uint32_t clock) override { return clock - 40000; }

  bool ready = true;
  std::vector<StreamMessage*> delivered;

 private:
  H263VideoEncoder encoder_;
};

class CameraObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(player.Init());
    player.AttachStorage(storage);
    // The camera is listed before the manager is built and asked for a device. The lookup key "0"
    // is the position in this list, not the name "Test".
    backend.cameras.push_back({"Test", {RawMode(160, 120, 15)}, true});
    manager = std::make_unique<CaptureManager>(&backend);
    device = manager->FindDevice("0");
    ASSERT_NE(device, nullptr);
    device->SetClock(&Now);
    ASSERT_TRUE(made.AssignNewObject(player));
    camera = new CameraObject(player, player.Cameras(), device, made.Object(), false);
    ASSERT_NE(camera, nullptr);
    player.Cameras()->Append(camera);
  }
  void TearDown() override {
    // The list deletes the camera object while its device and script object still exist; only then
    // is the script value cleared.
    player.Cameras()->DeleteAll();
    made.Clear();
  }
  // A new picture reaches the device.
  void Capture(uint8_t shade) {
    // Time moves before the sample arrives, so each picture gets a later stamp than the last. The
    // step of 70 is a little longer than one frame at the mode's 15 a second (1000 / 15 = 66.7).
    g_now += 70;
    std::vector<uint8_t> pixels(160 * 120 * 3, shade);
    // The last value is the row length in bytes: 160 pixels of 3 bytes make 480, and 120 such rows
    // fill the 57600-byte buffer.
    VideoSample sample{pixels.data(), pixels.size(), 160, 120, 480};
    device->binding()->RenderSample(sample);
  }
  int Process() {
    // Both answers are dropped; the tests judge a pass by the device's users and by what was
    // delivered.
    bool evaluated = false, active = false;
    return camera->ProcessFrame(&evaluated, &active);
  }

  // Members are destroyed in reverse order, so the manager goes before the backend it points to,
  // and the player before its globals. Keep this order when adding fields.
  PlayerGlobals globals;
  Player player{&globals};
  AllowingStorage* storage = new AllowingStorage();
  FakeCaptureBackend backend;
  std::unique_ptr<CaptureManager> manager;
  CaptureDevice* device = nullptr;
  ScriptValue made = ScriptValue::Undefined();
  CameraObject* camera = nullptr;
};

TEST_F(CameraObjectTest, SingleFramePublisherGetsOnePictureAndItsTrailer) {
  TestPublisher publisher;
  publisher.singleFrameState = 1;
  publisher.trailerMs = 1000;
  camera->AttachPublisher(&publisher);
  EXPECT_EQ(publisher.camera, camera);
  Process();  // starts the device; no picture yet
  EXPECT_EQ(device->users(), 1);
  EXPECT_TRUE(publisher.delivered.empty());
  Capture(90);
  Process();
  ASSERT_EQ(publisher.delivered.size(), 2u);
  const StreamMessage* picture = publisher.delivered[0];
  const StreamMessage* trailer = publisher.delivered[1];
  EXPECT_EQ(picture->Type(), kMsgVideo);
  EXPECT_EQ(picture->StreamId(), 7u);
  EXPECT_EQ(picture->data[0], 0x12);
  EXPECT_EQ(picture->Timestamp(), g_now - 40000);
  EXPECT_EQ(trailer->Type(), kMsgVideo);
  EXPECT_EQ(trailer->Length(), 1u);
  EXPECT_EQ(trailer->data[0], 2);
  EXPECT_EQ(trailer->StreamId(), 7u);
  // With the clock at 50070 the picture is stamped 10070 and the trailer 11070, which is trailerMs
  // later.
  EXPECT_EQ(trailer->Timestamp(), picture->Timestamp() + 1000);
  // Detached after its picture: the next one does not reach it, and the
  // device has no user left.
  EXPECT_EQ(publisher.camera, nullptr);
  EXPECT_EQ(publisher.singleFrameState, 0);
  Capture(120);
  Process();
  EXPECT_EQ(publisher.delivered.size(), 2u);
  EXPECT_EQ(device->users(), 0);
}

TEST_F(CameraObjectTest, PublishersTakePicturesOnlyWhenReady) {
  TestPublisher publisher;
  camera->AttachPublisher(&publisher);
  Process();
  Capture(30);
  // A picture that arrives while the publisher is not ready is passed over, not kept for it.
  // Becoming ready is not enough: a new capture has to follow.
  publisher.ready = false;
  Process();
  EXPECT_TRUE(publisher.delivered.empty());
  publisher.ready = true;
  Process();  // the same picture again: nothing new to send
  EXPECT_TRUE(publisher.delivered.empty());
  Capture(60);
  Process();
  ASSERT_EQ(publisher.delivered.size(), 1u);
  EXPECT_EQ(publisher.delivered[0]->data[0], 0x12);
  Capture(61);
  Process();
  ASSERT_EQ(publisher.delivered.size(), 2u);
  // Only the first picture must begin with the key frame's byte; the next one, at the same size,
  // must not.
  EXPECT_NE(publisher.delivered[1]->data[0], 0x12);
  EXPECT_GE(camera->activityLevel(), 0);
  // The last consumer gone: the device stops at once.
  camera->DetachPublisher(&publisher);
  EXPECT_EQ(device->users(), 0);
  EXPECT_FALSE(device->capturing());
  EXPECT_EQ(camera->activityLevel(), -1);
}

TEST_F(CameraObjectTest, DeniedCaptureKeepsTheDeviceIdle) {
  TestPublisher publisher;
  // Set before attaching, so that attaching already meets the refusal.
  storage->denied = true;
  camera->AttachPublisher(&publisher);
  Process();
  EXPECT_EQ(device->users(), 0);
  // The sample is pushed in by hand although nobody uses the device, to show that even then
  // nothing reaches the publisher.
  Capture(10);
  Process();
  EXPECT_TRUE(publisher.delivered.empty());
  EXPECT_EQ(camera->activityLevel(), -1);
  // The publisher is a local and dies before TearDown deletes the camera, so the two are parted
  // here.
  camera->DetachPublisher(&publisher);
}

TEST_F(CameraObjectTest, ModeChangeRestartsWithTheNewSize) {
  backend.cameras[0].modes = {RawMode(160, 120, 15)};
  TestPublisher publisher;
  camera->AttachPublisher(&publisher);
  Process();
  Capture(40);
  Process();
  ASSERT_EQ(publisher.delivered.size(), 1u);
  // The change stops capturing at once; the restart waits for the next ProcessFrame.
  device->SetMode(80, 60, 15, true);
  EXPECT_FALSE(device->capturing());
  Process();  // deactivated and active again on the same frame
  EXPECT_TRUE(device->capturing());
  // One, not two: the camera is not counted again when it restarts the device.
  EXPECT_EQ(device->users(), 1);
  g_now += 70;
  std::vector<uint8_t> pixels(160 * 120 * 3, 50);
  // Samples still come in the backend's only mode, 160 x 120, though the device was asked for 80 x
  // 60.
  VideoSample sample{pixels.data(), pixels.size(), 160, 120, 480};
  device->binding()->RenderSample(sample);
  Process();
  ASSERT_EQ(publisher.delivered.size(), 2u);
  EXPECT_EQ(publisher.delivered[1]->data[0], 0x12);  // a new size starts with a key frame
  camera->DetachPublisher(&publisher);
}

TEST_F(CameraObjectTest, NewDefaultDeviceTakesTheOldSettings) {
  FakeCaptureBackend otherBackend;
  // Neither mode runs at 10 frames a second. The device must take the 160 x 120 size from the old
  // settings and still report 10 as its rate, not 30.
  otherBackend.cameras.push_back({"Second", {RawMode(320, 240, 30), RawMode(160, 120, 30)}, true});
  CaptureManager other(&otherBackend);
  CaptureDevice* second = other.FindDevice("0");
  ASSERT_NE(second, nullptr);
  device->SetMode(160, 120, 10, false);
  device->SetQuality(9000, 60);
  device->SetMotionLevel(30, 700);
  device->SetKeyFrameInterval(5);
  device->SetLoopback(true);
  camera->SwitchDevice(second);
  EXPECT_EQ(camera->device(), second);
  EXPECT_EQ(second->width(), 160);
  EXPECT_DOUBLE_EQ(second->fps(), 10);
  EXPECT_FALSE(second->favorArea());
  EXPECT_EQ(second->settings().bandwidth, 9000);
  EXPECT_EQ(second->settings().quality, 60);
  EXPECT_EQ(second->settings().motionLevel, 30);
  EXPECT_EQ(second->settings().motionTimeout, 700);
  EXPECT_EQ(second->settings().keyFrameInterval, 5);
  EXPECT_EQ(second->settings().loopback, 1u);
  camera->SwitchDevice(device);  // back before the other manager goes
}

// A status event is made whole or not at all at the heap's ceiling: a
// handler never sees one without its code or level.
TEST_F(CameraObjectTest, AStatusEventIsWholeOrNotMadeAtTheCeiling) {
  auto text = [&](ScriptValue info, const char* name) {
    PropEntry* e = info.Object()->GetPropertyByName(player, name);
    // A missing or non-text property reads as an empty string, so the comparison fails with a
    // message instead of the test crashing.
    if (e == nullptr || !e->value.IsStringOrName()) return std::string();
    std::string out;
    // Each 16-bit unit is cut to one char, which is enough for the ASCII texts compared here.
    for (const uint16_t* u = e->value.String()->Chars(); u != nullptr && *u != 0; ++u) out += char(*u);
    return out;
  };
  // One undisturbed event shows how many collected allocations a whole one takes. That count
  // bounds the loop below, which aims the failure at each position in turn.
  const uint64_t before = CollectedAllocationsMade();
  ScriptValue whole = NewStatusEvent(player, "Camera.Muted");
  const uint64_t count = CollectedAllocationsMade() - before;
  ASSERT_FALSE(whole.IsUndefined());
  EXPECT_EQ(text(whole, "code"), "Camera.Muted");
  whole.Clear();
  ASSERT_GT(count, 1u);
  uint64_t refused = 0;
  for (uint64_t n = 1; n <= count; ++n) {
    FailCollectedAllocationsForTesting(n);
    ScriptValue info = NewStatusEvent(player, "Camera.Muted");
    // Lifted before the result is looked at, so that only the making of the event meets the
    // failure.
    FailCollectedAllocationsForTesting(0);
    if (info.IsUndefined()) {
      ++refused;
      continue;
    }
    EXPECT_EQ(text(info, "code"), "Camera.Muted") << "allocation " << n;
    EXPECT_EQ(text(info, "level"), "status") << "allocation " << n;
    info.Clear();
  }
  // Without at least one refusal the loop would prove nothing, since every event would simply have
  // been made whole.
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace vxm
