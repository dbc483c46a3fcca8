/*
 * Feeds a PublishQueue stamped audio and video, takes messages back by traffic class through Pop
 * or the channels' source callbacks, and checks what was kept, what was dropped and which buffer
 * events were raised. Time comes from g_now, which the tests advance themselves because events are
 * released at most once a second. The queue takes media only once it has a non-zero buffer time
 * and a stream id; Publish sets both and then resets it. In the threaded test two producers push
 * while the calling thread pulls and moves the clock, so g_now is atomic.
 */
#include "server/stream/publish_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/server/stream/stream_buffer_support.h"

namespace vxm {
namespace {

std::atomic<uint32_t> g_now{1000};
uint32_t TestClock() { return g_now.load(); }

struct CountingConnection : QueueConnection {
  std::atomic<int> wakes{0};
  Gate TakeConnectGate(StreamMessage**) override { return Gate::Open; }
  void Wake() override { ++wakes; }
  StreamMessage* TakeUnclaimed(uint32_t) override { return nullptr; }
};

class PublishQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    queue = std::make_unique<PublishQueue>(&TestClock);
    queue->SetConnection(&connection);
  }
  // Reset comes last so that a reused queue starts empty and waits for a key frame; the table and
  // thread tests call this again for each case.
  void Publish(uint32_t bufferTimeMs) {
    queue->SetBufferTime(bufferTimeMs);
    queue->SetStreamId(1);
    queue->Reset();
  }
  std::vector<uint32_t> Drain(int trafficClass) {
    std::vector<uint32_t> stamps;
    while (StreamMessage* m = queue->Pop(trafficClass)) {
      stamps.push_back(m->Timestamp());
      // A popped message belongs to the caller, so it is disposed of once its stamp is noted.
      StreamMessage::Dispose(m);
    }
    return stamps;
  }
  std::vector<std::string> Events() {
    queue->PostBufferEvents(sink);
    return sink.Take();
  }

  // Declared before the queue, which is given a pointer to it: members are destroyed in reverse
  // order, so the queue goes first.
  CountingConnection connection;
  RecordingSink sink;
  std::unique_ptr<PublishQueue> queue;
};

TEST_F(PublishQueueTest, TheLimitIsTheBufferTimeAndAtLeastHalfASecond) {
  struct Case {
    uint32_t bufferTime, limit;
  } cases[] = {{0, 0}, {1, 500}, {200, 500}, {500, 500}, {1000, 1000}, {2500, 2500}};
  for (const Case& c : cases) {
    queue->SetBufferTime(c.bufferTime);
    EXPECT_EQ(queue->LimitMs(), c.limit) << c.bufferTime;
    EXPECT_EQ(queue->IsOpen(), c.limit != 0) << c.bufferTime;
  }
}

TEST_F(PublishQueueTest, MediaIsDiscardedWhileClosedOrBeforeTheStreamIdIsKnown) {
  queue->Push(AudioBlock(0, 0x0E, 10));  // closed
  queue->SetBufferTime(1000);
  queue->Push(AudioBlock(10, 0x0E, 10));  // no stream id yet
  EXPECT_EQ(queue->QueuedBytes(), 0u);
  EXPECT_EQ(connection.wakes, 0);
  queue->SetStreamId(5);
  queue->Push(AudioBlock(20, 0x0E, 10));
  queue->Push(DataMessage(25));  // data never goes through the queue
  EXPECT_EQ(connection.wakes, 1);
  EXPECT_EQ(Drain(kTrafficAudio), std::vector<uint32_t>{20});
  queue->Push(AudioBlock(30, 0x0E, 10));
  // Closing keeps what already waits but neither gives nor takes: 30 stays queued, 40 is
  // discarded, and reopening releases 30 alone.
  queue->SetBufferTime(0);
  EXPECT_EQ(queue->Pop(kTrafficAudio), nullptr);
  queue->Push(AudioBlock(40, 0x0E, 10));
  queue->SetBufferTime(1000);
  EXPECT_EQ(Drain(kTrafficAudio), std::vector<uint32_t>{30});
}

TEST_F(PublishQueueTest, VideoStartsWithAKeyFrame) {
  Publish(1000);
  queue->Push(VideoFrame(0, 2));
  queue->Push(VideoFrame(10, 3));
  queue->Push(VideoFrame(20, 1));
  queue->Push(VideoFrame(30, 2));
  queue->Push(VideoFrame(40, 3));
  EXPECT_EQ(Drain(kTrafficVideo), (std::vector<uint32_t>{20, 30, 40}));
}

TEST_F(PublishQueueTest, AConnectionThatFallsBehindLosesDisposableFramesThenVideoThenEverything) {
  // Buffer time 1 s: audio waits from 0 to `span`, with a key frame at 0
  // and inter frames after it; then one more message arrives.
  struct Case {
    uint32_t span;
    uint8_t arrivingType;  // 0 audio, else a video frame type
    size_t audioAfter, videoAfter;
    bool full;
  } cases[] = {
      {1000, 3, 11, 12, false},  // at the limit: all is taken
      {1200, 3, 13, 11, true},   // above it: disposable frames are refused
      {1200, 2, 13, 12, true},
      {1600, 2, 17, 0, true},    // above 1.5 L the waiting video goes, video waits for a key frame
      {1600, 1, 17, 1, true},
      {1600, 0, 18, 0, true},
      {2100, 0, 1, 0, true},     // above 2 L everything waiting goes
      {2100, 2, 0, 0, true},
  };
  for (const Case& c : cases) {
    Publish(1000);
    // A second passes and the events are taken, so nothing left from the previous case shows up in
    // the check below.
    g_now += 1000;
    Events();
    // The queue measures what waits before the new message joins: at span 2100 the last push of
    // this loop finds exactly 2000 ms, not above 2 L, so the audio survives until the arriving
    // message finds 2100 ms and clears it. Audio gives span / 100 + 1 messages, 17 for 1600; video
    // stops at stamp 1000, so 11 frames are pushed.
    for (uint32_t t = 0; t <= c.span; t += 100) {
      queue->Push(AudioBlock(t, 0x0E, 10));
      if (t <= 1000) queue->Push(VideoFrame(t, t == 0 ? 1 : 2));
    }
    ASSERT_EQ(queue->BufferLength(), c.span);
    if (c.arrivingType == 0) queue->Push(AudioBlock(c.span, 0x0E, 10));
    else queue->Push(VideoFrame(c.span, c.arrivingType));
    EXPECT_EQ(Drain(kTrafficAudio).size(), c.audioAfter) << c.span << " " << int(c.arrivingType);
    EXPECT_EQ(Drain(kTrafficVideo).size(), c.videoAfter) << c.span << " " << int(c.arrivingType);
    g_now += 1000;
    std::vector<std::string> events = Events();
    // Drain has emptied the queue by now, so Empty can be pending as well; Full was raised earlier
    // and must stand first.
    bool full = !events.empty() && events[0] == "NetStream.Buffer.Full/status";
    EXPECT_EQ(full, c.full) << c.span;
  }
}

TEST_F(PublishQueueTest, RunningDryRaisesEmptyOnceAndEventsComeOnceASecond) {
  Publish(500);
  queue->Push(AudioBlock(0, 0x0E, 10));
  queue->Push(AudioBlock(700, 0x0E, 10));
  // The second push found a single message and so 0 ms waiting; this third one finds 700 ms, above
  // the limit of 500.
  queue->Push(AudioBlock(701, 0x0E, 10));  // over the limit: full at 1000
  g_now += 10;
  EXPECT_EQ(Drain(kTrafficAudio).size(), 3u);  // empty at 1010
  EXPECT_EQ(Drain(kTrafficAudio).size(), 0u);
  EXPECT_EQ(Events(), std::vector<std::string>{});  // not a second since the last round
  // The clock reaches 2000, a full second after the start at 1000, so both held events come in one
  // round, in the order they arose.
  g_now += 990;
  EXPECT_EQ(Events(), (std::vector<std::string>{"NetStream.Buffer.Full/status",
                                                "NetStream.Buffer.Empty/status"}));
  g_now += 2000;
  EXPECT_EQ(Drain(kTrafficVideo).size(), 0u);  // polling an empty queue raises nothing
  EXPECT_EQ(Events(), std::vector<std::string>{});
  // Dry first, over the limit later: that order.
  queue->Push(AudioBlock(800, 0x0E, 10));
  EXPECT_EQ(Drain(kTrafficAudio).size(), 1u);
  g_now += 5;
  queue->Push(AudioBlock(0, 0x0E, 10));
  queue->Push(AudioBlock(600, 0x0E, 10));
  // Empty arose at 4000; at 4005 this push finds 600 ms waiting, which raises Full after it.
  queue->Push(AudioBlock(601, 0x0E, 10));
  g_now += 1000;
  EXPECT_EQ(Events(), (std::vector<std::string>{"NetStream.Buffer.Empty/status",
                                                "NetStream.Buffer.Full/status"}));
}

TEST_F(PublishQueueTest, TheChannelSourcesReportStreamIdAndStamp) {
  ChunkChannel* audio = queue->channel(kTrafficAudio);
  ChunkChannel* video = queue->channel(kTrafficVideo);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(video, nullptr);
  uint32_t id = 0, time = 0;
  EXPECT_EQ(audio->source(audio->sourceContext, 0, &id, &time), nullptr);  // closed
  queue->SetBufferTime(1000);
  queue->SetStreamId(7);
  StreamMessage* m = AudioBlock(1234, 0x0E, 10);
  m->SetStreamId(7);
  queue->Push(m);
  StreamMessage* key = VideoFrame(1240, 1);
  key->SetStreamId(7);
  queue->Push(key);
  // The source returns the very message that was pushed, not a copy, and fills in its stream id
  // and stamp; from here the caller has to dispose of it.
  StreamMessage* out = audio->source(audio->sourceContext, 0, &id, &time);
  ASSERT_EQ(out, m);
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(time, 1234u);
  StreamMessage::Dispose(out);
  out = video->source(video->sourceContext, 0, &id, &time);
  ASSERT_EQ(out, key);
  EXPECT_EQ(time, 1240u);
  StreamMessage::Dispose(out);
  EXPECT_EQ(video->source(video->sourceContext, 0, &id, &time), nullptr);
}

TEST_F(PublishQueueTest, RepeatedStampsCannotGrowTheQueuePastItsCap) {
  StreamMessage* probe = AudioBlock(0, 0x0E, 10);
  // The cap counts a message's whole buffer capacity and its header object, not just its payload,
  // so the cost is measured on a real block of the same size.
  const uint64_t cost = probe->capacity + sizeof(StreamMessage);
  StreamMessage::Dispose(probe);
  queue->SetMaxQueuedBytes(cost * 4);
  Publish(1000);
  for (int i = 0; i < 100; ++i) {
    // With every stamp 0 the waiting time stays 0 ms and the time limit never applies; only the
    // byte cap can hold the queue down.
    queue->Push(AudioBlock(0, 0x0E, 10));
    ASSERT_LE(queue->QueuedBytes(), cost * 4);
  }
  g_now += 1000;
  EXPECT_EQ(Events(), std::vector<std::string>{"NetStream.Buffer.Full/status"});
}

TEST_F(PublishQueueTest, AResetEmptiesTheQueueAndWaitsForAKeyFrame) {
  Publish(1000);
  queue->Push(VideoFrame(0, 1));
  queue->Push(AudioBlock(0, 0x0E, 10));
  queue->Reset();
  EXPECT_EQ(queue->QueuedBytes(), 0u);
  // The key frame at 0 came before the reset and no longer counts, so this inter frame is refused.
  queue->Push(VideoFrame(10, 2));
  EXPECT_EQ(queue->QueuedBytes(), 0u);
}

// The microphone's capture thread pushes audio and the window thread video
// while the sender pulls both through the channels: what arrives keeps its
// order; with a limit that the stamps never pass, everything arrives, and
// with a short one, whatever the threads' timing makes it drop.
struct PulledStamps {
  std::vector<uint32_t> audio, video;
};

PulledStamps PublishFromThreads(PublishQueue& queue) {
  std::atomic<int> producers{2};
  std::thread microphone([&] {
    for (uint32_t i = 0; i < 4000; ++i) queue.Push(AudioBlock(i * 5, 0x0E, 20));
    // Counted down after the last push, so at zero nothing more can arrive and the pulls after the
    // joins empty the queue for good.
    --producers;
  });
  std::thread camera([&] {
    for (uint32_t i = 0; i < 1000; ++i) queue.Push(VideoFrame(i * 20, i % 15 == 0 ? 1 : (i % 2 ? 3 : 2)));
    --producers;
  });
  PulledStamps pulled;
  ChunkChannel* channels[2] = {queue.channel(kTrafficAudio), queue.channel(kTrafficVideo)};
  std::vector<uint32_t>* stamps[2] = {&pulled.audio, &pulled.video};
  auto pull = [&] {
    // Both channels are polled on every call, since one may be empty while the other still has
    // messages; false means that neither gave one.
    bool any = false;
    for (int c = 0; c < 2; ++c) {
      uint32_t id, time;
      if (StreamMessage* m = channels[c]->source(channels[c]->sourceContext, 0, &id, &time)) {
        stamps[c]->push_back(time);
        StreamMessage::Dispose(m);
        any = true;
      }
    }
    return any;
  };
  while (producers > 0) {
    pull();
    g_now += 1;
  }
  microphone.join();
  camera.join();
  while (pull()) {
  }
  return pulled;
}

TEST_F(PublishQueueTest, CaptureWindowAndSenderThreadsShareTheQueue) {
  // The last stamps are 3999 * 5 = 19995 for audio and 999 * 20 = 19980 for video, so a limit of
  // 30000 is never passed, while 500 may be, depending on how the threads run.
  for (uint32_t bufferTime : {30000u, 500u}) {
    Publish(bufferTime);
    PulledStamps pulled = PublishFromThreads(*queue);
    EXPECT_EQ(queue->QueuedBytes(), 0u);
    for (auto* s : {&pulled.audio, &pulled.video})
      for (size_t i = 1; i < s->size(); ++i) ASSERT_LT((*s)[i - 1], (*s)[i]) << bufferTime;
    // Under the short limit the drops may take all the video, so there may be no first frame to
    // check.
    if (!pulled.video.empty()) {
      // Every 15th frame is a key frame and frames are 20 ms apart, so key frames have stamps that
      // are multiples of 300.
      EXPECT_EQ(pulled.video[0] % 300, 0u);  // a key frame comes first
    }
    if (bufferTime == 30000) {
      EXPECT_EQ(pulled.audio.size(), 4000u);
      EXPECT_EQ(pulled.video.size(), 1000u);
    }
  }
}

}  // namespace
}  // namespace vxm
