/*
 * Drives SoundMixer against the null wave backend, which records what the mixer writes. A typical
 * test sets up a SoundChannel, starts it, advances playback and then inspects the recorded samples
 * or the number of live channels. Starting returns 1 when the channel plays and 0 when it is
 * refused or only served to stop others. The last two tests switch virtual time off, so real timer
 * and device threads run and the process lock matters. The backend's settings are static and
 * outlast a test, so these two set them first and turn virtual time on again at the end.
 */
#include "media/sound/sound_mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/media/mixer_test_support.h"
#include "platform/system/process_lock.h"

namespace vxm {
namespace {

TEST_F(MixerTest, OutputIsFullQualityOnACapableDevice) {
  EXPECT_EQ(mixer.outputFormat(), 0x0Fu);
  EXPECT_EQ(mixer.bufferFrames(), 2048);
  EXPECT_EQ(mixer.bufferCount(), 4);
}

TEST_F(MixerTest, ChannelLimitsByVersion) {
  // Versions below 8 are held to 8 channels, later ones to 32. The counts add up as 8 + 1 + 23 =
  // 32, and the limit looks at all live channels, so version 7 is refused at the end too.
  TestSound sound = TestSound::Constant16(0x0E, 44100, 0);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Start(EventChannel(sound), 7), 1);
  EXPECT_EQ(Start(EventChannel(sound), 7), 0);  // ninth below version 8
  EXPECT_EQ(Start(EventChannel(sound), 8), 1);
  for (int i = 9; i < 32; ++i) ASSERT_EQ(Start(EventChannel(sound), 9), 1);
  EXPECT_EQ(mixer.LiveChannels(), 32);
  EXPECT_EQ(Start(EventChannel(sound), 9), 0);  // 33rd
  EXPECT_EQ(Start(EventChannel(sound), 7), 0);
}

TEST_F(MixerTest, StopSyncStopsEverySoundOfThatFormatEvenAtTheLimit) {
  TestSound a = TestSound::Constant16(0x0E, 44100, 0);
  TestSound b = TestSound::Constant16(0x0E, 44100, 0);
  // 31 + 1 fills all 32 channels: a stop request must work without a free slot, and it returns 0
  // because nothing starts.
  for (int i = 0; i < 31; ++i) ASSERT_EQ(Start(EventChannel(a)), 1);
  ASSERT_EQ(Start(EventChannel(b)), 1);
  SoundChannel* stop = EventChannel(a);
  stop->syncFlags = SoundChannel::kSyncStop;
  EXPECT_EQ(Start(stop), 0);
  EXPECT_FALSE(mixer.IsSoundPlaying(&a.format));
  EXPECT_TRUE(mixer.IsSoundPlaying(&b.format));
  EXPECT_EQ(mixer.LiveChannels(), 1);
  SoundChannel* again = EventChannel(b);
  again->syncFlags = SoundChannel::kSyncStop;
  EXPECT_EQ(Start(again), 0);
  EXPECT_EQ(mixer.LiveChannels(), 0);
}

TEST_F(MixerTest, NoMultipleLeavesThePlayingChannelAlone) {
  TestSound a = TestSound::Constant16(0x0E, 44100, 0);
  ASSERT_EQ(Start(EventChannel(a)), 1);
  SoundChannel* second = EventChannel(a);
  second->syncFlags = SoundChannel::kSyncNoMultiple;
  EXPECT_EQ(Start(second), 0);
  EXPECT_EQ(mixer.LiveChannels(), 1);
}

TEST_F(MixerTest, InPointAtOrAfterOutPointStartsNothing) {
  TestSound a = TestSound::Constant16(0x0E, 1000, 0);
  struct Case {
    int32_t in, out;
    int expected;
  };
  // The points are frames at 44.1 kHz, which is also the rate of this 1000-frame sound. With
  // 0x7FFFFFFF the sound's own length is the limit: starting at 999 leaves one frame, at 1000
  // none.
  for (Case c : {Case{400, 400, 0}, Case{800, 400, 0}, Case{4000, 0x7FFFFFFF, 0},
                 Case{0, 4, 1}, Case{999, 0x7FFFFFFF, 1}, Case{1000, 0x7FFFFFFF, 0}}) {
    SoundChannel* ch = EventChannel(a);
    ch->inPoint = c.in;
    ch->outPoint = c.out;
    EXPECT_EQ(Start(ch), c.expected) << c.in << " " << c.out;
    mixer.StopAll();
  }
}

// Frames of the recording (left channel) that are not silence.
int LoudFrames(const std::vector<int16_t>& samples) {
  int n = 0;
  for (size_t i = 0; i < samples.size(); i += 2) n += samples[i] != 0;
  return n;
}

TEST_F(MixerTest, LoopCountsPlayTheSoundThatManyTimes) {
  TestSound a = TestSound::Constant16(0x0F, 1000, 1234);
  struct Case {
    int32_t loops;
    int frames;
  };
  // A loop count of 0 plays the sound once, just like 1.
  for (Case c : {Case{0, 1000}, Case{1, 1000}, Case{3, 3000}}) {
    // The recording accumulates, so without this the second case would also count the first one's
    // 1000 frames.
    NullWaveOut::ClearRecording();
    ASSERT_EQ(Start(EventChannel(a, c.loops)), 1);
    Play(300);
    EXPECT_EQ(LoudFrames(Recording()), c.frames) << c.loops;
    EXPECT_EQ(mixer.LiveChannels(), 0);
  }
}

TEST_F(MixerTest, InAndOutPointsSelectThePlayedPart) {
  std::vector<uint8_t> ramp(2000 * 2);
  for (int i = 0; i < 2000; ++i) {
    // Starts at 1, because a value of 0 would look like silence to LoudFrames.
    int16_t v = int16_t(i + 1);
    std::memcpy(&ramp[size_t(i) * 2], &v, 2);
  }
  TestSound a(0x0A, ramp);  // 22050 Hz 16-bit mono: shift 1
  SoundChannel* c = EventChannel(a);
  // Points are given in 44.1 kHz frames whatever the sound's own rate, hence the halving at shift
  // 1.
  c->inPoint = 200;   // frame 100
  c->outPoint = 600;  // frame 300
  ASSERT_EQ(Start(c), 1);
  Play(200);
  auto samples = Recording();
  ASSERT_GT(samples.size(), 1000u);
  // 200 frames doubled, and one frame interpolated into the silence after them.
  EXPECT_EQ(LoudFrames(samples), 401);
  // Index 2 is the left sample of output frame 1; frame 0 is interpolated from the silence before
  // the sound. The value is 101 because the ramp holds i + 1 at frame 100.
  EXPECT_EQ(samples[2], 101);           // odd output frames are the source frames
}

TEST_F(MixerTest, MixingSaturatesAndSilencesAreSilent) {
  TestSound loud = TestSound::Constant16(0x0F, 3000, 30000);
  TestSound quiet = TestSound::Constant16(0x0F, 3000, 0);
  ASSERT_EQ(Start(EventChannel(loud)), 1);
  ASSERT_EQ(Start(EventChannel(loud)), 1);
  ASSERT_EQ(Start(EventChannel(loud)), 1);
  ASSERT_EQ(Start(EventChannel(quiet)), 1);
  Play(100);
  auto samples = Recording();
  ASSERT_GT(samples.size(), 6000u);
  // Three times 30000 is 90000, which has to clip to 32767 rather than wrap. The 3000 stereo
  // frames make 6000 samples.
  for (int i = 0; i < 6000; ++i) ASSERT_EQ(samples[i], 32767) << i;
}

TEST_F(MixerTest, ThreeEightBitSilencesMixTo128) {
  // The output format follows from the device capabilities at Init, so the mixer is shut down
  // before they change and started again after.
  mixer.Shutdown();
  NullWaveOut::SetCaps(0);  // 11025 Hz 8-bit mono output
  mixer.Init();
  EXPECT_EQ(mixer.outputFormat(), 0x04u);
  std::vector<uint8_t> silence(3000, 128);
  // Three rates against the 11025 Hz output, so one sound is stretched, one matches and one is
  // thinned out. Mixing has to work on the distance from 128: adding the raw bytes would give 384.
  TestSound a(0x00, silence), b(0x04, silence), c(0x08, silence);
  ASSERT_EQ(Start(EventChannel(a)), 1);
  ASSERT_EQ(Start(EventChannel(b)), 1);
  ASSERT_EQ(Start(EventChannel(c)), 1);
  Play(100);
  std::vector<uint8_t> out(NullWaveOut::RecordedBytes());
  NullWaveOut::CopyRecording(out.data(), 0, out.size());
  ASSERT_GT(out.size(), 500u);
  for (uint8_t v : out) ASSERT_EQ(v, 128);
}

TEST_F(MixerTest, DeviceCapsReduceTheOutputFormat) {
  struct Case {
    uint32_t caps;
    uint32_t format;
  };
  // The expected nibbles read as rate, sample size and channels: 0x0B is 22050 Hz 16-bit stereo,
  // 0x05 is 11025 Hz 8-bit stereo and 0x0E is 44100 Hz 16-bit mono.
  const Case cases[] = {
      {kWaveCapsAll, 0x0F},
      {kWaveCaps2S16 | kWaveCaps2M16, 0x0B},         // no 44.1 kHz mono 16-bit
      {kWaveCaps2S16 | kWaveCaps4M16, 0x05},         // no 22.05 kHz mono 16-bit
      {kWaveCaps2M16 | kWaveCaps4M16, 0x0E},         // no 22.05 kHz stereo 16-bit
  };
  for (const Case& c : cases) {
    NullWaveOut::SetCaps(c.caps);
    int32_t count, size;
    // The format goes in and comes out: its upper nibble must survive, and only the lower one is
    // replaced.
    uint32_t format = 0x20;
    mixer.GetDeviceCaps(&count, &size, &format);
    EXPECT_EQ(format, 0x20 | c.format) << c.caps;
    EXPECT_EQ(count, 4);
    EXPECT_EQ(size, 8192);
  }
}

TEST_F(MixerTest, SpeechNibbleOpensTheDeviceAt8000Hz) {
  ASSERT_TRUE(mixer.OpenWaveOut(0x52));
  EXPECT_EQ(NullWaveOut::RecordedFormat().sampleRate, 8000u);
  EXPECT_EQ(NullWaveOut::RecordedFormat().channels, 1);
  EXPECT_EQ(mixer.timerPeriod(), 23u);  // half of a 46 ms buffer
  mixer.CloseWaveOut();
  ASSERT_TRUE(mixer.OpenWaveOut(0x42));
  EXPECT_EQ(NullWaveOut::RecordedFormat().sampleRate, 16000u);
  mixer.CloseWaveOut();
}

TEST_F(MixerTest, RefusedDeviceRefusesTheChannelAndStopsTheOthers) {
  TestSound a = TestSound::Constant16(0x0E, 44100, 0);
  NullWaveOut::SetOpenFails(true);
  EXPECT_EQ(Start(EventChannel(a)), 0);
  EXPECT_EQ(mixer.LiveChannels(), 0);
  NullWaveOut::SetOpenFails(false);
  // The refusal leaves nothing behind, so the same sound starts once the device opens again.
  EXPECT_EQ(Start(EventChannel(a)), 1);
}

TEST_F(MixerTest, DeviceClosesAfterIdleAndReopens) {
  TestSound a = TestSound::Constant16(0x0F, 100, 5);
  ASSERT_EQ(Start(EventChannel(a)), 1);
  EXPECT_TRUE(mixer.DeviceOpen());
  // 100 frames end almost at once; for the rest of the time the mixer is idle, until it closes the
  // device.
  Play(1000);
  EXPECT_FALSE(mixer.DeviceOpen());
  EXPECT_EQ(NullWaveOut::OpenCount(), 1);
  ASSERT_EQ(Start(EventChannel(a)), 1);
  EXPECT_TRUE(mixer.DeviceOpen());
  EXPECT_EQ(mixer.idleCount(), 0);
  EXPECT_EQ(NullWaveOut::OpenCount(), 2);
}

TEST_F(MixerTest, BufferCountGrowsWhenTheDeviceRunsDry) {
  TestSound a = TestSound::Constant16(0x0F, 44100 * 4, 5);
  ASSERT_EQ(Start(EventChannel(a)), 1);
  mixer.FillBuffers();  // right after the open: no growth
  EXPECT_EQ(mixer.bufferCount(), 4);
  // Four buffers of 2048 frames last about 186 ms at 44.1 kHz, so 200 ms drains them all. The
  // four-second sound is still live, so this is an underrun and not an idle device.
  NullWaveOut::Advance(200);  // every buffer played out
  mixer.FillBuffers();
  EXPECT_EQ(mixer.bufferCount(), 5);
  mixer.FillBuffers();  // nothing free: no growth
  EXPECT_EQ(mixer.bufferCount(), 5);
}

// Lets a test read back the position that the mixer stores when a sound completes.
struct FakeSoundObject : SoundObjectRef {
  uint32_t position = 0;
  uint32_t SoundPosition() const override { return position; }
  void SetSoundPosition(uint32_t p) override { position = p; }
};

TEST_F(MixerTest, CompletionOnlyOnANaturalEnd) {
  TestSound a = TestSound::Constant16(0x0A, 1000, 5);
  SoundCompletionList list;
  FakeSoundObject ended, stopped;
  SoundChannel* c = EventChannel(a);
  c->soundObject = &ended;
  c->completionList = &list;
  ASSERT_EQ(Start(c), 1);
  SoundChannel* d = EventChannel(a);
  d->soundObject = &stopped;
  d->completionList = &list;
  // 100 loops of 1000 frames last over four seconds, so this channel is still live when StopAll
  // cuts it off and must not reach the list.
  d->loops = 100;
  ASSERT_EQ(Start(d), 1);
  Play(100);
  mixer.Reap();
  mixer.StopAll();
  ASSERT_EQ(list.count(), 1);
  SoundObjectRef* out[4];
  EXPECT_EQ(list.Take(out, 4), 1);
  EXPECT_EQ(out[0], &ended);
  // The position is reported in 44.1 kHz frames: 1000 frames at 22050 Hz count as 2000.
  EXPECT_EQ(ended.position, 1000u << 1);
  EXPECT_EQ(list.count(), 0);
}

TEST_F(MixerTest, StopOwnerSoundsByOwnerAndName) {
  TestSound a = TestSound::Constant16(0x0E, 44100, 0);
  int ownerA = 0, ownerB = 0;
  const char* names[] = {"Drum", "bell", nullptr};
  for (const char* name : names) {
    for (int* owner : {&ownerA, &ownerB}) {
      SoundChannel* c = EventChannel(a);
      c->ownerTag = owner;
      c->exportName = name;
      ASSERT_EQ(Start(c), 1);
    }
  }
  // Names match without regard to case and only within the given owner, so one of the six channels
  // goes. A null name then takes all three of the second owner, the unnamed one included, and
  // StopSound clears the last two by format alone.
  mixer.StopOwnerSounds(&ownerA, "DRUM");
  EXPECT_EQ(mixer.LiveChannels(), 5);
  mixer.StopOwnerSounds(&ownerB, nullptr);
  EXPECT_EQ(mixer.LiveChannels(), 2);
  mixer.StopSound(&a.format);
  EXPECT_EQ(mixer.LiveChannels(), 0);
}

TEST_F(MixerTest, EnvelopeShapesTheOutput) {
  TestSound a = TestSound::Constant16(0x0F, 4096, 10000);
  SoundChannel* c = EventChannel(a);
  c->envelope.count = 1;
  // A single point holds for the whole sound. Its values are position, left level and right level,
  // with 32768 as full: 10000 * 16384 / 32768 = 5000 on the left and 0 on the right.
  c->envelope.points[0] = {0, 16384, 0};
  ASSERT_EQ(Start(c), 1);
  Play(100);
  auto s = Recording();
  ASSERT_GT(s.size(), 8000u);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(s[2 * i], 5000) << i;
    ASSERT_EQ(s[2 * i + 1], 0) << i;
  }
}

// Supplies transforms that a test sets directly. Without a display ClipTransforms returns -1,
// otherwise the number of entries written to out. The root starts as the object itself, which
// makes it a root timeline until a test points it elsewhere.
struct FakeOwner : SoundTransformOwner {
  SoundTransform state, global, clip;
  bool hasDisplay = false;
  FakeOwner* root = this;
  int ClipTransforms(const SoundTransform** out, int) const override {
    if (!hasDisplay) return -1;
    out[0] = &clip;
    return 1;
  }
  const SoundTransform& StateTransform() const override { return state; }
  const SoundTransform& GlobalTransform() const override { return global; }
  SoundTransformOwner* RootOwner() override { return root; }
};

TEST_F(MixerTest, TransformOwnersScaleTheirSoundsAndMoveToTheRoot) {
  TestSound a = TestSound::Constant16(0x0F, 2048, 10000);
  FakeOwner rootTimeline, child;
  child.root = &rootTimeline;
  child.hasDisplay = true;
  // The first value is the volume in percent, the other four are the channel matrix. 10000 at 50
  // percent is 5000, and the swap below exchanges two equal sides.
  child.clip = {50, 100, 0, 0, 100};
  child.global = {100, 0, 100, 100, 0};  // swap
  SoundChannel* c = EventChannel(a);
  c->transformOwner = &child;
  ASSERT_EQ(Start(c), 1);
  auto* second = EventChannel(a);
  // Keeps the channel valid for the checks after Start; the Release below gives this reference
  // back.
  second->AddRef();
  second->transformOwner = &child;
  ASSERT_EQ(Start(second), 1);
  mixer.ReparentChannels(&child);
  EXPECT_EQ(second->transformOwner, &rootTimeline);
  // An owner that is its own root has nowhere to pass its channels, so they end up without an
  // owner.
  mixer.ReparentChannels(&rootTimeline);
  EXPECT_EQ(second->transformOwner, nullptr);
  second->Stop();
  second->Release();
  c = EventChannel(a);
  c->transformOwner = &child;
  // Ends the first channel, which would otherwise mix into the samples checked below.
  mixer.StopAll();
  ASSERT_EQ(Start(c), 1);
  Play(60);
  auto s = Recording();
  ASSERT_GT(s.size(), 4u);
  EXPECT_EQ(s[0], 5000);  // half volume, both channels after the swap
  EXPECT_EQ(s[1], 5000);
}

TEST_F(MixerTest, EventSoundAt440HzPlaysAt440HzForItsLength) {
  TestSound tone = TestSound::Sine16Mono(0x0A, 22050, 440, 12000);  // 1 s at 22050 Hz
  ASSERT_EQ(Start(EventChannel(tone)), 1);
  Play(1300);
  auto s = Recording();
  int first = -1, last = -1, crossings = 0;
  // Stops one frame early because the crossing test also reads the next frame's left sample.
  for (size_t f = 0; f + 1 < s.size() / 2; ++f) {
    if (s[2 * f] != 0 && first < 0) first = int(f);
    if (s[2 * f] != 0) last = int(f);
    if ((s[2 * f] < 0) != (s[2 * f + 2] < 0)) ++crossings;
  }
  ASSERT_GE(first, 0);
  EXPECT_LE(first, 2);
  EXPECT_NEAR(last - first, 44100, 4);
  // A sine crosses zero twice a cycle, so 440 cycles give 880, with a little room for the ends.
  EXPECT_NEAR(crossings, 880, 4);
}

TEST(MixerRealTime, TimerAndDeviceThreadsPlayASoundToItsEnd) {
  SetWaveBackend(WaveBackend::kNull);
  NullWaveOut::SetVirtualTime(false);
  NullWaveOut::SetCaps(kWaveCapsAll);
  NullWaveOut::SetOpenFails(false);
  SoundMixer mixer;
  mixer.Init();
  TestSound tone = TestSound::Sine16Mono(0x0A, 2205, 440, 8000);  // 100 ms
  SoundCompletionList list;
  struct Object : SoundObjectRef {
    // Atomic because a mixer thread may store the position while other threads run.
    std::atomic<uint32_t> position{0};
    uint32_t SoundPosition() const override { return position; }
    void SetSoundPosition(uint32_t p) override { position = p; }
  } object;
  auto* c = new SoundChannel();
  c->format = &tone.format;
  c->movieSound = true;
  c->soundObject = &object;
  c->completionList = &list;
  ASSERT_EQ(mixer.StartChannel(c, 8), 1);
  // Gives up the creator's reference; from here on the channel lives by the mixer's own.
  c->Release();
  // Waits for the completion itself: a busy machine only makes it come later.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    mixer.Reap();
    {
      // The list is read under the process lock, which is held only for this block so that the
      // timer thread can take it between polls.
      ProcessLockGuard lock;
      if (list.count() == 1) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ProcessLockEnter();
  int completed = list.count();
  ProcessLockLeave();
  EXPECT_EQ(completed, 1);
  // The mixer is declared first and so destroyed last. Shutting it down here ends its use of tone,
  // list and object while they still exist.
  mixer.Shutdown();
  NullWaveOut::SetVirtualTime(true);
}

// Refills and stops from a thread that holds the process lock (the
// rasterizer's road) while the timer thread wants it too.
TEST(MixerRealTime, ClosingUnderTheProcessLockDoesNotWaitForTheTimerForever) {
  SetWaveBackend(WaveBackend::kNull);
  NullWaveOut::SetVirtualTime(false);
  NullWaveOut::SetCaps(kWaveCapsAll);
  NullWaveOut::SetOpenFails(false);
  TestSound shortTone = TestSound::Sine16Mono(0x0A, 441, 440, 8000);  // 20 ms
  TestSound longTone = TestSound::Sine16Mono(0x0A, 22050, 440, 8000);
  for (int round = 0; round < 3; ++round) {
    SoundMixer mixer;
    mixer.Init();
    auto* c = new SoundChannel();
    c->format = &shortTone.format;
    ASSERT_EQ(mixer.StartChannel(c, 8), 1);
    c->Release();
    // Until the device has closed, however long a busy machine takes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    {
      ProcessLockGuard lock;
      // The lock is held through the sleeps, so the timer thread can be waiting for it when
      // FillBuffers closes the device. If closing waited for that thread without limit, neither
      // could go on.
      while (mixer.DeviceOpen() && std::chrono::steady_clock::now() < deadline) {
        mixer.FillBuffers();  // closes the device once idle, stopping the timer
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    }
    EXPECT_FALSE(mixer.DeviceOpen());
    c = new SoundChannel();
    c->format = &longTone.format;
    ASSERT_EQ(mixer.StartChannel(c, 8), 1);
    c->Release();
    // Lets the timer run while the one-second sound is live, so that Shutdown meets an active
    // thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Declared after the mixer, so the lock is released before the mixer's destructor runs.
    ProcessLockGuard lock;
    mixer.Shutdown();  // under the lock, with the timer running
    EXPECT_FALSE(mixer.DeviceOpen());
  }
  NullWaveOut::SetVirtualTime(true);
}

}  // namespace
}  // namespace vxm
