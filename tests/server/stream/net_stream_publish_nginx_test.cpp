// Publishing through a real streaming server: a vxm-run process publishes
// the camera (a test picture source), the microphone (a 440 Hz tone
// recorded through SDL's disk driver) and metadata to nginx's rtmp live
// application on loopback; a second player plays the live stream back and
// shows the camera's picture (as the camera shows it locally, within the
// encoder's error) and plays the tone (heard in its WAV recording).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/child_process.h"
#include "tests/server/stream/publish_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tests/server/test_nginx_server.h"
#include "tests/server/stream/video_script_movie.h"
#include "tests/tools/wav_samples.h"

namespace vxm::test {
namespace {

constexpr int kWidth = 160, kHeight = 120;

using Wav = test::WavSamples;

// The tone's frequency from the zero crossings of the first channel over
// the loud stretch of the recording (0 when nothing is loud).
double ToneFrequency(const Wav& wav) {
  if (wav.channels < 1 || wav.rate <= 0) return 0;
  const size_t frames = wav.samples.size() / size_t(wav.channels);
  size_t first = frames, last = 0;
  for (size_t i = 0; i < frames; ++i) {
    if (std::abs(int(wav.samples[i * size_t(wav.channels)])) < 1000) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first >= last || last - first < size_t(wav.rate) / 4) return 0;
  int crossings = 0;
  for (size_t i = first + 1; i <= last; ++i) {
    const int16_t a = wav.samples[(i - 1) * size_t(wav.channels)], b = wav.samples[i * size_t(wav.channels)];
    crossings += (a < 0) != (b < 0);
  }
  return crossings / 2.0 / (double(last - first) / wav.rate);
}

// Mean absolute difference of the colour channels of two pictures.
double MeanDifference(const tools::Picture& a, const tools::Picture& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16}) sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
  return sum / (a.size() * 3.0);
}

class NetStreamPublishNginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestNginxServer::Available()) GTEST_SKIP() << "nginx with its rtmp module is not installed";
    ASSERT_TRUE(nginx_.Start("live", 4096, 5000000));
    tone_ = tools::WriteMovie("publish_nginx_tone.raw", {});
    ASSERT_TRUE(MakeTone(tone_));
  }
  void TearDown() override {
    hosttest::Stop(publisher_);
    nginx_.Stop();
  }

  // The camera's own picture in a local run: the reference.
  tools::Picture LocalCameraPicture() {
    const std::string script =
        "Push \"cam\", 0, \"Camera\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n"
        "Push \"cam\"\nReadVariable\nPush 1, \"vid\"\nReadVariable\nPush \"attachVideo\"\nCallMember\nDrop\n";
    const std::string movie = tools::WriteMovie("publish_nginx_local.vxm", VideoScriptMovie(script, kWidth, kHeight));
    const std::string events = movie + ".events", png = movie + ".png";
    std::ofstream(events, std::ios::binary) << kAllowCapture << "frames 30\n";
    setenv("VXM_TEST_CAMERAS", kPublishCamera, 1);
    const tools::RunResult r = tools::RunTool({"--frames", "0", "--events", events, "--png", png, movie});
    unsetenv("VXM_TEST_CAMERAS");
    EXPECT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0;
    return tools::ReadPngPicture(png, &w, &h);
  }

  TestNginxServer nginx_;
  std::string tone_;
  pid_t publisher_ = -1;
};

TEST_F(NetStreamPublishNginxTest, ASecondPlayerSeesTheCameraAndHearsTheMicrophone) {
  const tools::Picture local = LocalCameraPicture();
  ASSERT_EQ(local.size(), size_t(kWidth * kHeight));

  // The publisher: metadata (as a stream's data frame, which the server
  // keeps and hands to every player), then it publishes until stopped.
  TempUserFolders user;  // both players' privacy answers go here
  PublishPlan plan;
  plan.send =
      "Push \"width\", 160, 1\nMakeObject\nPush \"onMetaData\", \"@setDataFrame\", 3\n";
  plan.finish = false;
  const std::string publisherMovie =
      tools::WriteMovie("publish_nginx_publisher.vxm", VideoScriptMovie(PublishScript(Url(nginx_.port()), plan), kWidth, kHeight));
  publisher_ = StartPublisher(publisherMovie, tone_, 3000);
  ASSERT_GT(publisher_, 0);

  // The player: shows the stream in vid and, 60 frames after its 30th
  // decoded frame, reports the codecs and quits.
  const std::string onSuccess =
      "Push \"ns\", \"nc\"\nReadVariable\nPush 1, \"NetStream\"\nConstructNamed\nWriteVariable\n"
      "Push \"ns\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" +
      TraceOf("stream ", "info", "code") + "end\nWriteMember\n" +
      "Push \"ns\"\nReadVariable\nPush \"onMetaData\"\nfunction (a)\n" + TraceOf("meta ", "a", "width") +
      "end\nWriteMember\n"
      "Push \"ns\"\nReadVariable\nPush 1, \"vid\"\nReadVariable\nPush \"attachVideo\"\nCallMember\nDrop\n"
      "Push \"cam\"\n" +
      CallStream("play", 1);
  const std::string poll =
      "Push \"k\", 0\nWriteVariable\n"
      "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n"
      "Push \"ns\"\nReadVariable\nLogicalNot\nJumpIf Wait\n"
      "Push 30, \"ns\"\nReadVariable\nPush \"decodedFrames\"\nReadMember\nLess\nLogicalNot\nJumpIf Wait\n"
      "Push \"k\", \"k\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"k\"\nReadVariable\nPush 60\nEquals\nLogicalNot\nJumpIf Wait\n" +
      TraceOf("video codec ", "ns", "videocodec") + TraceOf("audio codec ", "ns", "audiocodec") +
      std::string(kQuit) + "Wait:\nend\nWriteMember\n";
  const std::string playerMovie = tools::WriteMovie(
      "publish_nginx_player.vxm", VideoScriptMovie(ConnectScript(Url(nginx_.port()), onSuccess, poll), kWidth, kHeight));
  const std::string png = playerMovie + ".png", wav = playerMovie + ".wav";
  const tools::RunResult r =
      tools::RunTool({"--realtime", "--frames", "1800", "--trace", "--png", png, "--wav", wav, playerMovie});
  EXPECT_EQ(r.code, 0) << r.err;

  std::vector<std::string> lines;
  for (const std::string& line : tools::TraceLines(r.out))
    if (line.rfind("stream NetStream.Buffer.", 0) != 0) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "stream NetStream.Play.Start",
                                             "meta 160", "video codec 2", "audio codec 5"}));
  int w = 0, h = 0;
  const tools::Picture shown = tools::ReadPngPicture(png, &w, &h);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  EXPECT_LT(MeanDifference(shown, local), 12.0);
  EXPECT_NEAR(ToneFrequency(test::ReadWavSamples(wav)), 440, 20);

  // The publisher ran on, publishing, until now (it is stopped at the end).
  EXPECT_EQ(hosttest::WaitForExit(publisher_, 0), -1);
}

}  // namespace
}  // namespace vxm::test
