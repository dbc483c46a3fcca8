// Stream and event sounds of builder-made movies played through the mixer on
// the null device: what was recorded, sample by sample.
#include "tests/player/timeline/sound_fixture.h"

#include "media/codec/mpeg_audio_header.h"
#include "player/movie/character.h"
#include "tests/media/lame_tone.h"

namespace vxm::test {
namespace {

using tools::EncodeSound;
using tools::EncodeSoundStart;
using tools::EncodeStreamSoundBlock;
using tools::EncodeStreamSoundHead;
using tools::SoundDef;
using tools::SoundInfoRecord;

constexpr uint8_t kPcm44Mono16 = 0x3E;  // little-endian PCM, 44100 Hz, 16-bit, mono
constexpr int kBlock = 4410;            // samples per block at 10 frames per second
constexpr int kBufferFrames = 2048;     // of one mixer buffer

// A 10 fps movie whose frames carry stream blocks of constant level
// (frame k: level (k + 1) * 1000), with extra tags per frame.
MovieBuilder StreamMovie(int frames, uint8_t streamFormat = kPcm44Mono16,
                         const std::vector<std::vector<tools::EncodedTag>>& extra = {}) {
  MovieBuilder b;
  b.FrameRate(0x0A00);
  b.tags().Tag(EncodeStreamSoundHead(18, streamFormat, streamFormat, kBlock));
  for (int k = 0; k < frames; ++k) {
    if (size_t(k) < extra.size())
      for (const auto& t : extra[size_t(k)]) b.tags().Tag(t);
    b.tags().Tag(EncodeStreamSoundBlock(TimelineSoundTest::Constant16(kBlock, int16_t((k + 1) * 1000))));
    b.tags().FrameEnd();
  }
  return b;
}

TEST_F(TimelineSoundTest, StreamBlocksPlayInOrderEachForItsFrame) {
  Sprite* s = Start(StreamMovie(6).Build());
  ASSERT_NE(s->GetSoundState(), nullptr);
  ASSERT_NE(s->GetSoundState()->streamChannel, nullptr);
  EXPECT_EQ(list().streamSoundTimelines.Count(), 1);
  Play(900);
  auto left = Left();
  ASSERT_GT(left.size(), size_t(6 * kBlock + 20));
  for (int k = 1; k < 6; ++k) {
    EXPECT_EQ(left[size_t(k * kBlock - 1)], k * 1000) << k;
    EXPECT_EQ(left[size_t(k * kBlock)], (k + 1) * 1000) << k;
  }
  // After the last block the End tag finishes the channel.
  EXPECT_EQ(left[size_t(6 * kBlock + 10)], 0);
  EXPECT_EQ(mixer_.LiveChannels(), 0);
  // The first buffer fades in; the frames after it play at their level.
  EXPECT_LT(left[100], 1000);
  EXPECT_EQ(left[kBufferFrames + 10], 1000);
}

TEST_F(TimelineSoundTest, StreamThatStartsLaterCountsFromItsFrame) {
  // Frames 0 and 1 carry no block; the sound starts with frame 2's.
  MovieBuilder b;
  b.FrameRate(0x0A00);
  b.tags().Tag(EncodeStreamSoundHead(18, kPcm44Mono16, kPcm44Mono16, kBlock)).FrameEnd().FrameEnd();
  for (int k = 0; k < 20; ++k)
    b.tags().Tag(EncodeStreamSoundBlock(Constant16(kBlock, 3000))).FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_EQ(s->GetSoundState()->streamChannel, nullptr);
  s->AdvanceFrame();
  s->AdvanceFrame();
  EXPECT_EQ(s->currentFrame, 2);
  SoundChannel* c = s->LeadingStreamChannel();
  ASSERT_NE(c, nullptr);
  // Nothing played yet: the stream stands at its first frame, 2.
  EXPECT_EQ(c->StreamFrame(), 2);
  EXPECT_EQ(s->StreamFramesAhead(), -1);
  Play(500);
  // 0.5 s of a 10 fps stream: about five frames on.
  EXPECT_NEAR(s->StreamFramesAhead(), 4, 1);
}

TEST_F(TimelineSoundTest, StreamClockAgainstTheTimeline) {
  Sprite* s = Start(StreamMovie(30).Build());
  for (int i = 0; i < 3; ++i) s->AdvanceFrame();  // the timeline runs ahead of its sound
  EXPECT_EQ(s->currentFrame, 3);
  EXPECT_TRUE(s->AheadOfItsStreamSound());
  EXPECT_EQ(s->StreamFramesAhead(), -4);
  Play(1000);
  EXPECT_FALSE(s->AheadOfItsStreamSound());
  EXPECT_NEAR(s->StreamFramesAhead(), 10 - 4, 1);
  EXPECT_EQ(StreamSoundFrameMs(s->LeadingStreamChannel()), 100);
}

TEST_F(TimelineSoundTest, UnknownStreamCodecNeverStarts) {
  Sprite* s = Start(StreamMovie(4, 0xB2).Build());
  EXPECT_EQ(s->GetSoundState()->streamChannel, nullptr);
  EXPECT_EQ(list().streamSoundTimelines.Count(), 0);
  for (int i = 0; i < 3; ++i) s->AdvanceFrame();
  EXPECT_EQ(s->currentFrame, 3);  // the frames play on without sound
  Play(200);
  EXPECT_EQ(mixer_.LiveChannels(), 0);
  for (int16_t v : Left()) ASSERT_EQ(v, 0);
}

TEST_F(TimelineSoundTest, RootStreamBuffersUntilFramesLoadedReachTheBufferTime) {
  // 12 fps (83 ms): 5 s of buffer are 60 frames past the block's frame.
  constexpr uint8_t kPcm5kMono16 = 0x32;
  constexpr int kSmallBlock = 459;
  MovieBuilder b;
  b.FrameRate(0x0C00);
  b.tags().Tag(EncodeStreamSoundHead(18, kPcm5kMono16, kPcm5kMono16, kSmallBlock));
  for (int k = 0; k < 70; ++k) b.tags().Tag(EncodeStreamSoundBlock(Constant16(kSmallBlock, 4000))).FrameEnd();
  Bytes file = b.Build();
  auto* s = new (gc_) Sprite(player_);
  player_->SetLevel(0, s);
  size_t fed = 0;
  auto feedUntil = [&](int32_t frames) {
    while (fed < file.size() && s->framesLoaded < frames) s->PushMovieBytes(&file[fed++], 1);
  };
  feedUntil(1);
  ASSERT_EQ(s->GotoFrame(0, false), 0);
  ASSERT_NE(s->GetSoundState()->streamChannel, nullptr);
  feedUntil(59);
  ASSERT_EQ(s->framesLoaded, 59);
  Play(400);
  for (int16_t v : Left()) ASSERT_EQ(v, 0) << "fed before 60 frames were loaded";
  feedUntil(60);
  Play(400);
  EXPECT_NE(FirstAt(Left(), 4000), -1);
}

TEST_F(TimelineSoundTest, EventSoundsOfStartTagsFollowTheirSoundInfo) {
  struct Case {
    const char* name;
    SoundInfoRecord info;
    int starts;
    int expectFrames;  // frames at level 8000
    int expectDouble;  // frames at level 16000
  };
  SoundInfoRecord loops3, out, in, inOut, empty, noMultiple;
  loops3.loops = 3;
  out.outPoint = 2205;
  in.inPoint = 1000;
  inOut.inPoint = 1000;
  inOut.outPoint = 3000;
  empty.inPoint = 3000;
  empty.outPoint = 3000;
  noMultiple.syncFlags = 1;
  const Case cases[] = {
      {"plain", {}, 1, kBlock, 0},
      {"three loops", loops3, 1, 3 * kBlock, 0},
      {"out point", out, 1, 2205, 0},
      {"in point", in, 1, kBlock - 1000, 0},
      {"in and out", inOut, 1, 2000, 0},
      {"in at out", empty, 1, 0, 0},
      {"two starts mix", {}, 2, 0, kBlock},
      {"no multiple", noMultiple, 2, kBlock, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MovieBuilder b;
    b.tags().Tag(EncodeSound(SoundDef{7, kPcm44Mono16, kBlock, 0, Constant16(kBlock, 8000)}));
    for (int i = 0; i < c.starts; ++i) b.tags().Tag(EncodeSoundStart(7, c.info));
    b.tags().FrameEnd();
    Start(b.Build());
    Play(600);
    auto left = Left();
    int single = 0, twice = 0;
    for (int16_t v : left) {
      single += v == 8000;
      twice += v == 16000;
    }
    EXPECT_EQ(single, c.expectFrames);
    EXPECT_EQ(twice, c.expectDouble);
    EXPECT_EQ(mixer_.LiveChannels(), 0);
  }
}

TEST_F(TimelineSoundTest, EventSoundAt440HzThroughItsStartTag) {
  MovieBuilder b;
  b.tags().Tag(EncodeSound(SoundDef{3, 0x3A, 22050, 0, Sine16(22050, 440, 22050, 12000)}));  // 1 s at 22050 Hz
  b.tags().Tag(EncodeSoundStart(3, {})).FrameEnd();
  Start(b.Build());
  Play(1300);
  auto left = Left();
  long first = -1, last = -1;
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] != 0 && first < 0) first = long(i);
    if (left[i] != 0) last = long(i);
  }
  ASSERT_GE(first, 0);
  EXPECT_NEAR(last - first, 44100, 4);
  EXPECT_NEAR(Crossings(left, size_t(first), size_t(last)), 440, 2);
}

TEST_F(TimelineSoundTest, SyncStopAndCharacterFreeStopTheSound) {
  SoundInfoRecord stop;
  stop.syncFlags = 2;
  for (bool byFree : {false, true}) {
    SCOPED_TRACE(byFree ? "CharacterFree" : "sync stop");
    TearDown();
    SetUp();
    MovieBuilder b;
    b.tags().Tag(EncodeSound(SoundDef{7, kPcm44Mono16, 44100, 0, Constant16(44100, 8000)}));
    b.tags().Tag(EncodeSoundStart(7, {})).FrameEnd();
    b.tags().Tag(byFree ? tools::EncodeCharacterFree(7) : EncodeSoundStart(7, stop)).FrameEnd();
    Sprite* s = Start(b.Build());
    Play(200);
    EXPECT_EQ(mixer_.LiveChannels(), 1);
    s->AdvanceFrame();
    EXPECT_EQ(mixer_.LiveChannels(), 0);
    Play(300);
    int playing = 0;
    for (int16_t v : Left()) playing += v == 8000;
    EXPECT_GT(playing, 4000);
    EXPECT_LT(playing, 44100 / 2);
  }
}

TEST_F(TimelineSoundTest, UnloadStopsStreamAndEventSoundsBeforeTheDataGoes) {
  SoundDef def{7, kPcm44Mono16, 44100, 0, Constant16(44100, 500)};
  Sprite* s = Start(StreamMovie(20, kPcm44Mono16, {{EncodeSound(def), EncodeSoundStart(7, {})}}).Build());
  Play(200);
  EXPECT_EQ(mixer_.LiveChannels(), 2);
  s->Unload();
  EXPECT_EQ(mixer_.LiveChannels(), 0);
  EXPECT_EQ(list().streamSoundTimelines.Count(), 0);
  size_t before = Left().size();
  Play(200);  // the device plays out silence; nothing reads the freed buffer
  auto left = Left();
  for (size_t i = before + 4 * kBufferFrames; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
}

TEST_F(TimelineSoundTest, StartTagsAheadPlayWhenTheStreamReachesTheirFrame) {
  // The definition is in frame 3 and the start in frame 5; the timeline
  // itself stays at frame 0, so only the stream reaches them.
  SoundDef def{7, kPcm44Mono16, 20000, 0, Constant16(20000, 500)};
  std::vector<std::vector<tools::EncodedTag>> extra(6);
  extra[3] = {EncodeSound(def)};
  extra[5] = {EncodeSoundStart(7, {})};
  MovieBuilder b;
  b.FrameRate(0x0A00);
  b.tags().Tag(EncodeStreamSoundHead(18, kPcm44Mono16, kPcm44Mono16, kBlock));
  for (int k = 0; k < 30; ++k) {
    if (size_t(k) < extra.size())
      for (const auto& t : extra[size_t(k)]) b.tags().Tag(t);
    b.tags().Tag(EncodeStreamSoundBlock(Constant16(kBlock, 1000))).FrameEnd();
  }
  Sprite* s = Start(b.Build());
  Play(700);
  EXPECT_EQ(s->currentFrame, 0);
  EXPECT_EQ(mixer_.LiveChannels(), 2);
  // Showing frame 5 now starts nothing a second time.
  ASSERT_EQ(s->GotoFrame(5, false), 0);
  EXPECT_EQ(mixer_.LiveChannels(), 2);
  Play(900);
  auto left = Left();
  long start = FirstAt(left, 1500);
  ASSERT_GE(start, 0);
  // It begins with frame 5's block, late by at most the buffers queued
  // when the window thread started it.
  EXPECT_GE(start, 5 * kBlock) << start;
  EXPECT_LE(start, 5 * kBlock + 5 * kBufferFrames);
  int frames = 0;
  for (size_t i = kBufferFrames; i < left.size(); ++i) frames += left[i] == 1500 || left[i] == 500;
  EXPECT_EQ(frames, 20000);
}

TEST_F(TimelineSoundTest, ClipAndPlayerTransformsScaleTheClipsSounds) {
  tools::TagStream clip;
  clip.Tag(EncodeSoundStart(7, {})).FrameEnd();
  MovieBuilder b;
  b.tags().Tag(EncodeSound(SoundDef{7, kPcm44Mono16, kBlock, 0, Constant16(kBlock, 8000)}));
  b.tags().Tag(tools::EncodeSprite(20, clip)).Tag(Place(20, 1)).FrameEnd();
  Sprite* s = Start(b.Build());
  DisplayObject* o = At(s->displayObject, 1);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->timeline, nullptr);
  o->timeline->GetSoundState()->transform.volume = 50;
  player_->globalSoundTransform.volume = 50;
  Play(300);
  auto left = Left();
  int quarter = 0;
  for (int16_t v : left) quarter += v == 2000;
  EXPECT_EQ(quarter, kBlock);
  EXPECT_EQ(FirstAt(left, 8000), -1);
}

// MP3 frames of a lame-made tone cut into stream blocks of two frames.
struct Mp3Blocks {
  std::vector<Bytes> blocks;
  int samplesPerBlock = 0;
};
Mp3Blocks CutMp3(const Bytes& mp3) {
  Mp3Blocks out;
  size_t p = 0;
  Bytes block;
  int frames = 0, samples = 0;
  while (p + 4 <= mp3.size()) {
    MpegAudioFrameInfo info;
    if (!ParseMpegAudioHeader(&mp3[p], &info)) {
      ++p;
      continue;
    }
    size_t n = info.frameBits / 8;
    if (n == 0 || p + n > mp3.size()) break;
    block.insert(block.end(), mp3.begin() + long(p), mp3.begin() + long(p + n));
    samples += info.samplesPerFrame;
    p += n;
    if (++frames == 2) {
      out.blocks.push_back(block);
      out.samplesPerBlock = samples;
      block.clear();
      frames = samples = 0;
    }
  }
  return out;
}

TEST_F(TimelineSoundTest, Mp3StreamSoundPlaysItsToneAt440Hz) {
  Bytes mp3 = EncodeTone(22050 * 2, 22050);
  ASSERT_GT(mp3.size(), 1000u) << "lame did not make an MP3";
  Mp3Blocks cut = CutMp3(mp3);
  ASSERT_GT(cut.blocks.size(), 30u);
  ASSERT_EQ(cut.samplesPerBlock, 1152);  // two 576-sample frames at 22050 Hz
  constexpr uint8_t kMp3At22k = 0x2A;
  MovieBuilder b;
  b.FrameRate(uint16_t(22050 * 256 / 1152));
  b.tags().Tag(EncodeStreamSoundHead(18, kMp3At22k, kMp3At22k, 1152));
  for (const Bytes& block : cut.blocks)
    b.tags().Tag(tools::EncodeMp3StreamSoundBlock(1152, 0, block)).FrameEnd();
  Start(b.Build());
  Play(1500);
  auto left = Left();
  ASSERT_GT(left.size(), 44100u * 5 / 4);
  // The middle half second of the tone.
  EXPECT_NEAR(Crossings(left, 22050, 44100), 220, 3);
  int loud = 0;
  for (size_t i = 22050; i < 44100; ++i) loud += left[i] > 8000;
  EXPECT_GT(loud, 2000);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

class Mp3SyncTest : public TimelineSoundTest {
 protected:
  // Records the MP3 stream whose blocks all carry `seek` and whose head
  // announces `latency`, started at frame 0 or, after a stop at frame 10 and
  // a play command, at frame 11.
  std::vector<int16_t> Record(const Mp3Blocks& cut, int16_t seek, bool jump, int16_t latency = 0) {
    TearDown();
    SetUp();
    constexpr uint8_t kMp3At22k = 0x2A;
    MovieBuilder b;
    b.FrameRate(uint16_t(22050 * 256 / 1152));
    b.tags().Tag(EncodeStreamSoundHead(18, kMp3At22k, kMp3At22k, 1152, latency));
    for (const Bytes& block : cut.blocks)
      b.tags().Tag(tools::EncodeMp3StreamSoundBlock(1152, seek, block)).FrameEnd();
    Sprite* s = Start(b.Build());
    if (jump) {
      s->GotoAndStop(10);
      EXPECT_EQ(s->LeadingStreamChannel(), nullptr);
      s->Play(false);
      s->AdvanceFrame();
      EXPECT_EQ(s->currentFrame, 11);
      EXPECT_NE(s->LeadingStreamChannel(), nullptr);
    }
    Play(1200);
    return Left();
  }
  // Three seconds of lame's tone at 22050 Hz, cut into blocks.
  void CutTone() {
    Bytes mp3 = EncodeTone(22050 * 3, 22050);
    ASSERT_GT(mp3.size(), 1000u) << "lame did not make an MP3";
    cut_ = CutMp3(mp3);
    ASSERT_GT(cut_.blocks.size(), 40u);
  }
  Mp3Blocks cut_;
};

TEST_F(Mp3SyncTest, FirstBlockAfterAStartOrJumpSkipsItsSeekSamplesOnce) {
  ASSERT_NO_FATAL_FAILURE(CutTone());
  for (bool jump : {false, true}) {
    SCOPED_TRACE(jump ? "after a jump" : "at the start");
    std::vector<int16_t> reference = Record(cut_, 0, jump);
    std::vector<int16_t> skipped = Record(cut_, 300, jump);
    // 300 samples at 22050 Hz are 600 frames of output; the recordings
    // agree from the second buffer on over most of a second (the decoder
    // may differ in a sample where it was restarted).
    ASSERT_GT(reference.size(), 44100u);
    ASSERT_GT(skipped.size(), 44100u);
    int mismatches = 0;
    for (size_t i = kBufferFrames; i < 40000; ++i) mismatches += std::abs(skipped[i] - reference[i + 600]) > 2;
    EXPECT_LE(mismatches, 4);
    int shiftedOnce = 0;  // the skip is not made again for later blocks
    for (size_t i = kBufferFrames; i < 40000; ++i) shiftedOnce += skipped[i] != 0;
    EXPECT_GT(shiftedOnce, 30000);
  }
}

// The head's latency is dropped where the stream's decoder starts: at the
// first block, and again when a play command starts the stream anew; the
// blocks the decoder runs on into keep all their samples.
TEST_F(Mp3SyncTest, HeadLatencyIsDroppedEachTimeTheStreamStarts) {
  ASSERT_NO_FATAL_FAILURE(CutTone());
  for (bool jump : {false, true}) {
    SCOPED_TRACE(jump ? "after a jump" : "at the start");
    std::vector<int16_t> reference = Record(cut_, 0, jump);
    std::vector<int16_t> late = Record(cut_, 0, jump, 900);  // more than an MPEG frame
    ASSERT_GT(reference.size(), 44100u);
    ASSERT_GT(late.size(), 44100u);
    int mismatches = 0;
    // The first buffer fades in; the sample after it is still interpolated
    // from a faded one.
    for (size_t i = kBufferFrames + 1; i < 40000; ++i) mismatches += late[i] != reference[i + 1800];
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace vxm::test

#include "media/sound/live_audio_registry.h"
#include "media/sound/stream_sound_player.h"
#include "media/sound/stream_message.h"

namespace vxm::test {
namespace {

class AttachAudioCore : public PlayerCore {
 public:
  using PlayerCore::PlayerCore;
  LiveAudioRegistry* LiveAudioOutputs() override { return &registry; }
  LiveAudioRegistry registry;
};

StreamMessage* AudioMessage(const Bytes& pcm, uint32_t time) {
  StreamMessage* m = StreamMessage::New();
  EXPECT_NE(m, nullptr);
  EXPECT_TRUE(m->Resize(uint32_t(pcm.size() + 1)));
  m->SetType(kMsgAudio);
  m->SetTimestamp(time);
  m->data[0] = 0x06;  // 11025 Hz 16-bit mono PCM
  std::memcpy(m->data + 1, pcm.data(), pcm.size());
  return m;
}

TEST_F(TimelineSoundTest, AttachAudioKeepsOnePlayerPerSourceAndDropsItWithTheTimeline) {
  delete player_;
  auto* core = new AttachAudioCore(gc_);
  player_ = core;
  ASSERT_TRUE(player_->InitCore());
  MovieBuilder b;
  b.tags().FrameEnd();
  Sprite* s = Start(b.Build());
  int sourceA = 0, sourceB = 0;
  EXPECT_GT(s->AttachAudio(AudioMessage(Constant16(441, 1000), 0), &sourceA), 0u);
  EXPECT_EQ(core->registry.Count(), 1);
  StreamSoundPlayer* first = s->GetSound()->livePlayer;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner(), &sourceA);
  s->AttachAudio(AudioMessage(Constant16(441, 1000), 40), &sourceA);
  EXPECT_EQ(s->GetSound()->livePlayer, first);
  s->AttachAudio(AudioMessage(Constant16(441, 1000), 80), &sourceB);  // another source: a new player
  ASSERT_NE(s->GetSound()->livePlayer, nullptr);
  EXPECT_EQ(s->GetSound()->livePlayer->owner(), &sourceB);
  EXPECT_EQ(core->registry.Count(), 1);
  s->ReleaseSound();
  EXPECT_EQ(core->registry.Count(), 0);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(TimelineSoundTest, StreamingSoundLoadBuffersByTimeAndNeverLeadsTheFrames) {
  Sprite* s = Load(StreamMovie(200).Build());
  s->loadFlags |= 0x800;
  ASSERT_EQ(s->GotoFrame(0, false), 0);
  ASSERT_NE(s->GetSoundState()->streamChannel, nullptr);
  EXPECT_EQ(s->LeadingStreamChannel(), nullptr);
  // 5 s of buffer time on the mixer clock, which starts at 1 s.
  Play(3800);
  for (int16_t v : Left()) ASSERT_EQ(v, 0);
  Play(600);
  EXPECT_NE(FirstAt(Left(), 1000), -1);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(TimelineSoundTest, ShortFormBlockTagsFeedFromTheirOwnHeader) {
  // 20-frame blocks (40 bytes) are written with the 2-byte tag header.
  constexpr int kTiny = 20;
  MovieBuilder b;
  b.FrameRate(0x0A00);
  b.tags().Tag(EncodeStreamSoundHead(18, kPcm44Mono16, kPcm44Mono16, kTiny));
  for (int k = 0; k < 300; ++k)
    b.tags().Tag(EncodeStreamSoundBlock(Constant16(kTiny, int16_t((k % 20 + 1) * 1000)))).FrameEnd();
  Start(b.Build());
  Play(300);
  auto left = Left();
  ASSERT_GT(left.size(), size_t(300 * kTiny));
  for (int k = 110; k < 300; ++k) {
    ASSERT_EQ(left[size_t(k * kTiny)], (k % 20 + 1) * 1000) << k;
    ASSERT_EQ(left[size_t(k * kTiny + kTiny - 1)], (k % 20 + 1) * 1000) << k;
  }
}

}  // namespace
}  // namespace vxm::test

#include "platform/system/clock.h"
#include "platform/system/periodic_timer.h"

namespace vxm::test {
namespace {

// The mixer's own timer thread feeds the stream in real time while this
// thread runs the timeline, its ahead tags and its feed refreshes.
TEST_F(TimelineSoundTest, RealTimeMixerThreadFeedsWhileTheTimelineRuns) {
  mixer_.Shutdown();
  NullWaveOut::SetVirtualTime(false);
  NullWaveOut::ClearRecording();
  mixer_.SetClock(&timeGetTime);
  mixer_.SetTimerEnabled(true);
  mixer_.Init();
  SoundDef def{7, kPcm44Mono16, 2000, 0, Constant16(2000, 500)};
  std::vector<std::vector<tools::EncodedTag>> extra(8);
  extra[2] = {EncodeSound(def)};
  extra[3] = {EncodeSoundStart(7, {})};
  Sprite* s = Start(StreamMovie(8, kPcm44Mono16, extra).Build());
  ASSERT_NE(s->LeadingStreamChannel(), nullptr);
  uint32_t start = timeGetTime();
  // 0.8 s of sound; a loaded machine gets up to 20 s. When a late window
  // thread let the stream run dry, the frame clock moves the timeline on.
  while ((mixer_.LiveChannels() > 0 || s->currentFrame < 7) && timeGetTime() - start < 20000) {
    ServiceTimelineSounds(list());
    int32_t ahead = mixer_.LiveChannels() > 0 ? s->StreamFramesAhead() : 1;
    for (int32_t i = 0; i < ahead && s->currentFrame < 7; ++i) s->AdvanceFrame();
    SleepMs(5);
  }
  EXPECT_EQ(mixer_.LiveChannels(), 0);
  auto left = Left();
  EXPECT_NE(FirstAt(left, 3000), -1);
  EXPECT_NE(FirstAt(left, 4500), -1);  // the event sound over frame 3's block
  EXPECT_GE(s->currentFrame, 6);
}

}  // namespace
}  // namespace vxm::test
