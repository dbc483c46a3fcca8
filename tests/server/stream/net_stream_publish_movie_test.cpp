// Publishing end to end: a movie run by vxm-run on the wall clock gets the
// camera (a test picture source) and the microphone (SDL's disk driver
// recording a tone made by sox), attaches both to a NetStream, publishes
// it to the tests' streaming server on loopback and sends a data message;
// the server records what arrives. Directly through the stream's queues
// (no buffer time) and through the publish queue (a buffer time).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/stream/publish_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tests/server/test_stream_server.h"
#include "tests/server/stream/video_script_movie.h"

namespace vxm::test {
namespace {

constexpr uint32_t kStreamId = 1;
constexpr int kKeyFrameInterval = 15;  // the camera's default

// Runs the publishing movie to its end (at most a minute); its trace lines.
std::vector<std::string> RunPublisher(const std::string& script, const std::string& name,
                                      const std::string& camera = kPublishCamera) {
  TempUserFolders user;  // the privacy answer goes here
  const std::string tone = tools::WriteMovie(name + ".raw", {});
  if (!MakeTone(tone)) {
    ADD_FAILURE() << "sox failed";
    return {};
  }
  const std::string movie = tools::WriteMovie(name, VideoScriptMovie(script, 160, 120));
  const pid_t pid = StartPublisher(movie, tone, 1200, camera);
  if (pid <= 0) {
    ADD_FAILURE() << "vxm-run did not start";
    return {};
  }
  const int code = hosttest::WaitForExit(pid, 60000);
  if (code == -1) hosttest::Stop(pid);
  EXPECT_EQ(code, 0) << FileText(movie + ".err");
  return tools::TraceLines(FileText(movie + ".out"));
}

struct PublishCase {
  const char* name;
  const char* bufferTime;  // empty: none set
};

class NetStreamPublishMovieTest : public ::testing::TestWithParam<PublishCase> {};

// Accepts connect, answers createStream with stream 1 and publish with
// NetStream.Publish.Start.
void AcceptPublishing(TestStreamServer& server) {
  server.SetHandler([](TestStreamServer& s, const std::vector<Amf>& c) {
    if (c.empty() || c[0].kind != Amf::String) return;
    if (c[0].text == "connect") s.AcceptConnect(c);
    if (c[0].text == "createStream") {
      s.Send({Amf::Str("_result"), Amf::Num(c.size() > 1 ? c[1].number : 0), Amf::Nil(), Amf::Num(kStreamId)});
    }
    if (c[0].text == "publish") {
      s.Send({Amf::Str("onStatus"), Amf::Num(0), Amf::Nil(),
              Amf::Obj({{"code", Amf::Str("NetStream.Publish.Start")}, {"level", Amf::Str("status")}})},
             kMsgCommand, kStreamId);
    }
  });
}

// The audio and video messages the server received, each kind in order.
void SplitMedia(TestStreamServer& server, std::vector<TestStreamServer::Media>* video,
                std::vector<TestStreamServer::Media>* audio) {
  for (const auto& m : server.media()) {
    EXPECT_EQ(m.streamId, kStreamId);
    (m.type == kMsgVideo ? video : audio)->push_back(m);
  }
}

TEST_P(NetStreamPublishMovieTest, CameraMicrophoneAndDataReachTheServer) {
  TestStreamServer server;
  AcceptPublishing(server);
  ASSERT_TRUE(server.Start());
  PublishPlan plan;
  plan.bufferTime = GetParam().bufferTime;
  const auto run = RunPublisher(PublishScript(Url(server.port()), plan),
                                  std::string("publish_") + GetParam().name + ".vxm");
  server.Stop();

  // The publish queue's events depend on how fast the connection drains it.
  std::vector<std::string> lines;
  for (const std::string& line : run)
    if (line.rfind("stream NetStream.Buffer.", 0) != 0) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "stream NetStream.Publish.Start", "time true", "frames true"}));

  // publish with the name, the data message as the movie sent it, then closeStream.
  std::vector<std::vector<Amf>> streamCommands;
  for (const auto& c : server.commands())
    if (!c.empty() && (c[0].text == "publish" || c[0].text == "onCaption" || c[0].text == "closeStream"))
      streamCommands.push_back(c);
  ASSERT_EQ(streamCommands.size(), 3u);
  ASSERT_EQ(streamCommands[0].size(), 4u);
  EXPECT_EQ(streamCommands[0][3].text, "cam");
  ASSERT_EQ(streamCommands[1].size(), 3u);
  EXPECT_EQ(streamCommands[1][1].text, "hello");
  EXPECT_EQ(streamCommands[1][2].number, 42);
  EXPECT_EQ(streamCommands[2][0].text, "closeStream");

  // Video: H.263-style frames, a key frame first and every 15th after it,
  // in stamp order. Audio: the speech codec at 8 kHz, 256 samples a
  // message, and the empty message that ends the sound when the
  // microphone goes.
  std::vector<TestStreamServer::Media> video, audio;
  SplitMedia(server, &video, &audio);
  ASSERT_GT(video.size(), 3u);
  for (size_t i = 0; i < video.size(); ++i) {
    EXPECT_EQ(video[i].head[0] & 0x0F, 2) << i;
    const int frameType = video[i].head[0] >> 4;
    if (i % kKeyFrameInterval == 0) {
      EXPECT_EQ(frameType, 1) << i;
    } else {
      EXPECT_TRUE(frameType == 2 || frameType == 3) << i << " " << frameType;
    }
    if (i > 0) {
      EXPECT_GE(video[i].stamp, video[i - 1].stamp) << i;
    }
  }
  ASSERT_GT(audio.size(), 3u);
  for (size_t i = 0; i + 1 < audio.size(); ++i) {
    EXPECT_EQ(audio[i].length, 65u) << i;
    EXPECT_EQ(audio[i].head[0], 0x52) << i;
    if (i > 0) {
      EXPECT_GE(audio[i].stamp, audio[i - 1].stamp) << i;
    }
  }
  EXPECT_EQ(audio.back().length, 0u);
}

TEST(NetStreamPublishMovieTest, ASnapshotSendsOnePictureAndATrailerThenLetsTheCameraGo) {
  TestStreamServer server;
  AcceptPublishing(server);
  ASSERT_TRUE(server.Start());
  PublishPlan plan;
  plan.snapshotMs = "2000";
  RunPublisher(PublishScript(Url(server.port()), plan), "publish_snapshot.vxm");
  server.Stop();
  std::vector<TestStreamServer::Media> video, audio;
  SplitMedia(server, &video, &audio);
  ASSERT_EQ(video.size(), 2u);
  EXPECT_EQ(video[0].head[0], 0x12);
  EXPECT_GT(video[0].length, 1u);
  EXPECT_EQ(video[1].length, 1u);
  EXPECT_EQ(video[1].head[0], 2);
  EXPECT_EQ(video[1].stamp - video[0].stamp, 2000u);
  // The microphone stays published.
  EXPECT_GT(audio.size(), 3u);
}

TEST(NetStreamPublishMovieTest, AThrottledConnectionFillsThePublishQueue) {
  // Noise at a high quality makes far more video than the server lets
  // through: the queue goes over its limit, says so and drops, and what
  // arrives still begins with a key frame.
  TestStreamServer server;
  server.SetPeerBandwidth(20000);
  AcceptPublishing(server);
  ASSERT_TRUE(server.Start());
  PublishPlan plan;
  plan.bufferTime = "0.5";
  plan.lastFrame = 200;
  plan.setup = "Push 90, 0, 2, \"cam\"\nReadVariable\nPush \"setQuality\"\nCallMember\nDrop\n";
  const auto lines = RunPublisher(PublishScript(Url(server.port()), plan), "publish_throttled.vxm",
                                  "Noise Camera=snow:160x120@15");
  server.Stop();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "stream NetStream.Buffer.Full"), lines.end());
  std::vector<TestStreamServer::Media> video, audio;
  SplitMedia(server, &video, &audio);
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(video[0].head[0], 0x12);
}

INSTANTIATE_TEST_SUITE_P(Queues, NetStreamPublishMovieTest,
                         ::testing::Values(PublishCase{"Direct", ""}, PublishCase{"Queued", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vxm::test
