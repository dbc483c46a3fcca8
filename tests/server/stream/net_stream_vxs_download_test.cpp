// VXS files that a stream on a null connection plays from an HTTP server
// on loopback, end to end in vxm-run: the loader's bytes reach the stream's
// reader (in a temporary file or in memory), play starts before the file
// is whole, seeks beyond the bytes that have arrived follow the movie
// version, and missing, cut and damaged files end as a user would expect.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/test_http_server.h"
#include "tests/server/stream/video_script_movie.h"
#include "tests/server/stream/vxs_play_script.h"

namespace vxm::test {
namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr int kFrames = 12;  // one every 100 ms, key frames at 0, 0.4 and 0.8 s

const tools::EncodedVideo& Video() {
  static const tools::EncodedVideo video =
      tools::EncodeH263(std::vector<std::pair<int, int>>(kFrames, {kWidth, kHeight}), 4);
  return video;
}

tools::VxsWriter VideoFile() {
  tools::VxsWriter writer;
  for (size_t f = 0; f < Video().frames.size(); ++f) {
    writer.Add(tools::VxsVideoTag(uint32_t(f * 100), f % 4 == 0 ? 1 : 2, 2, Video().frames[f]));
  }
  return writer;
}

std::string Text(const tools::Bytes& bytes, size_t from = 0, size_t to = std::string::npos) {
  if (to > bytes.size()) to = bytes.size();
  return std::string(bytes.begin() + long(from), bytes.begin() + long(to));
}

// The script's request that lets a held-back answer go on (a load into a
// level, which asks for no data access).
std::string RequestGo(int port) {
  return "Push \"http://127.0.0.1:" + std::to_string(port) + "/go\", \"_level7\"\nOpenUrlFromStack 0\n";
}

class VxsDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(false));
    server_.Route("/go", [go = go_](const TestHttpRequest&, TestHttpConnection& c) {
      *go = true;
      c.Send(TestHttpServer::Answer(200, "ok=1"));
    });
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }

  // Serves the file whole.
  void Serve(const std::string& path, const tools::Bytes& file) {
    server_.Route(path, [body = Text(file)](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, body));
    });
  }

  // Serves the file's first `head` bytes (with the whole length announced)
  // and the rest once the movie asked for /go (at most 10 s later).
  void ServeHeldBack(const std::string& path, const tools::Bytes& file, size_t head) {
    server_.Route(path, [file, head, go = go_](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(file.size()) + "\r\n\r\n" +
             Text(file, 0, head));
      for (int waited = 0; waited < 10000 && !*go && !c.Stopping(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      c.Send(Text(file, head));
    });
  }

  PictureRun Run(const std::string& name, const std::string& script, int version = 8) {
    return PlayForPicture(tools::WriteMovie(name, VideoScriptMovie(script, kWidth, kHeight, tools::kMovieUsesNetwork, version)));
  }

  // The run played the whole file: between its start and its stop it traced
  // `between`, and its last picture is the file's last frame.
  static void ExpectPlayedToTheEnd(const PictureRun& run, const std::vector<std::string>& between) {
    std::vector<std::string> expected{"play returned undefined", "stream NetStream.Play.Start"};
    expected.insert(expected.end(), between.begin(), between.end());
    expected.insert(expected.end(), {"stream NetStream.Play.Stop",
                                     "total " + std::to_string(VideoFile().bytes().size()), "time past 0.6 true"});
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(tools::Mismatches(run.picture, Video().decoded.back()), 0);
  }

  TestHttpServer server_;
  std::shared_ptr<std::atomic<bool>> go_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(VxsDownloadTest, AServedFilePlaysToItsLastFrameFromATemporaryFileOrFromMemory) {
  const tools::VxsWriter file = VideoFile();
  Serve("/a.vxs", file.bytes());
  for (const char* start : {"", "0"}) {
    SCOPED_TRACE(start);
    const PictureRun run = Run("served.vxm", PlayScript(Url("/a.vxs"), "", "", start));
    ExpectPlayedToTheEnd(run, {});
  }
  EXPECT_EQ(server_.CountRequests("/a.vxs"), 2);
}

TEST_F(VxsDownloadTest, PlayBeginsBeforeTheFileHasArrived) {
  // The first four frames come at once, the rest only once the movie has
  // played past 0.1 s with bytes still to come.
  const tools::VxsWriter file = VideoFile();
  ServeHeldBack("/slow.vxs", file.bytes(), file.positions()[4]);
  const std::string everyFrame =
      "Push \"reported\"\nReadVariable\nJumpIf Done\n"
      "Push 0.1, \"ns\"\nReadVariable\nPush \"time\"\nReadMember\nLess\nLogicalNot\nJumpIf Done\n"
      "Push \"played while loading \", \"ns\"\nReadVariable\nPush \"bytesLoaded\"\nReadMember\n"
      "Push \"ns\"\nReadVariable\nPush \"bytesTotal\"\nReadMember\nLess\nAdd\nTrace\n" +
      TraceOf("loaded ", "ns", "bytesLoaded") + "Push \"reported\", 1\nWriteVariable\n" +
      RequestGo(server_.port()) + "Done:\n";
  const PictureRun run = Run("slow.vxm", PlayScript(Url("/slow.vxs"), "", everyFrame));
  ExpectPlayedToTheEnd(run, {"played while loading true", "loaded " + std::to_string(file.positions()[4])});
  EXPECT_EQ(server_.CountRequests("/go"), 1);
}

TEST_F(VxsDownloadTest, ASeekWithinTheArrivedBytesLandsOnAKeyFrame) {
  const tools::VxsWriter file = VideoFile();
  Serve("/a.vxs", file.bytes());
  const std::string seek = "Push 0.5, 1, \"ns\"\nReadVariable\nPush \"seek\"\nCallMember\nDrop\n";
  const PictureRun run = Run("seek.vxm", PlayScript(Url("/a.vxs"), seek, ""));
  ExpectPlayedToTheEnd(run, {"stream NetStream.Seek.Notify"});
}

TEST_F(VxsDownloadTest, AVersion8SeekBeyondTheArrivedBytesReportsTheLastKeyFrame) {
  // Only frames up to 0.3 s have come: a seek to 0.7 s cannot be served and
  // reports the last key frame indexed (0 s); then the rest comes and play
  // goes on to the end.
  const tools::VxsWriter file = VideoFile();
  ServeHeldBack("/slow.vxs", file.bytes(), file.positions()[4]);
  const std::string seek = "Push 0.7, 1, \"ns\"\nReadVariable\nPush \"seek\"\nCallMember\nDrop\n";
  std::string script = PlayScript(Url("/slow.vxs"), seek, "");
  // The rest is asked for once the seek was refused.
  const std::string invalid = "Push \"details \"\nPush \"info\"\nReadVariable\nPush \"details\"\nReadMember\nAdd\nTrace\n";
  const size_t at = script.find(invalid);
  ASSERT_NE(at, std::string::npos);
  script.insert(at + invalid.size(), RequestGo(server_.port()));
  const PictureRun run = Run("seek_beyond.vxm", script);
  ExpectPlayedToTheEnd(run, {"stream NetStream.Seek.InvalidTime", "details 0"});
}

TEST_F(VxsDownloadTest, AVersion7SeekBeyondTheArrivedBytesWaitsForThem) {
  // Below version 8 the seek to 0.5 s waits, without an event, until the
  // key frame after it (0.8 s) has come, and play goes on from there.
  const tools::VxsWriter file = VideoFile();
  ServeHeldBack("/slow.vxs", file.bytes(), file.positions()[4]);
  const std::string seek = "Push 0.5, 1, \"ns\"\nReadVariable\nPush \"seek\"\nCallMember\nDrop\n"
                           "Push \"seeking\", 1\nWriteVariable\n";
  const std::string everyFrame =
      "Push \"seeking\"\nReadVariable\nLogicalNot\nJumpIf Done\n"
      "Push \"seeking\", \"seeking\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"seeking\"\nReadVariable\nPush 30\nEquals\nLogicalNot\nJumpIf Done\n" +
      TraceOf("time while waiting ", "ns", "time") + RequestGo(server_.port()) + "Done:\n";
  const PictureRun run = Run("seek_wait.vxm", PlayScript(Url("/slow.vxs"), seek, everyFrame), 7);
  ExpectPlayedToTheEnd(run, {"time while waiting 0"});
}

TEST_F(VxsDownloadTest, ANewPlayDuringALoadStopsTheLoad) {
  // The first file stops coming after 0.3 s of it; the stream closes and
  // plays another file, and only then may the first file's rest come: none
  // of it reaches the new play.
  const tools::VxsWriter file = VideoFile();
  ServeHeldBack("/slow.vxs", file.bytes(), file.positions()[4]);
  Serve("/a.vxs", file.bytes());
  const std::string replay = "Push \"replayed\"\nReadVariable\nJumpIf Again\nPush \"replayed\", 1\nWriteVariable\n"
                             "Push 0, \"ns\"\nReadVariable\nPush \"close\"\nCallMember\nDrop\n"
                             "Push \"" + Url("/a.vxs") + "\", 1, \"ns\"\nReadVariable\nPush \"play\"\nCallMember\nDrop\n" +
                             RequestGo(server_.port()) + "Again:\n";
  const PictureRun run = Run("replay.vxm", PlayScript(Url("/slow.vxs"), replay, ""));
  ExpectPlayedToTheEnd(run, {"stream NetStream.Play.Start"});
}

TEST_F(VxsDownloadTest, AMissingFileIsNotFound) {
  // The server's error page is not the file.
  const PictureRun run = Run("missing.vxm", PlayScript(Url("/missing.vxs"), "", ""));
  EXPECT_EQ(run.lines, (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.StreamNotFound"}));
}

TEST_F(VxsDownloadTest, CutAndDamagedFilesPlayTheirWholeTagsAndStop) {
  const tools::VxsWriter file = VideoFile();
  const tools::Bytes& bytes = file.bytes();
  const uint32_t sixth = file.positions()[6];
  // The connection ends inside the tag at 0.6 s though the whole length was
  // announced; or the whole file comes with that tag claiming 16 MB.
  server_.Route("/cut.vxs", [bytes, sixth](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" +
           Text(bytes, 0, sixth + 30));
  });
  tools::Bytes damaged = bytes;
  damaged[sixth + 1] = damaged[sixth + 2] = damaged[sixth + 3] = 0xFF;
  Serve("/damaged.vxs", damaged);
  struct Case {
    const char* path;
    size_t total;
  };
  for (const Case& c : {Case{"/cut.vxs", sixth + 30u}, Case{"/damaged.vxs", bytes.size()}}) {
    SCOPED_TRACE(c.path);
    const PictureRun run = Run("cut.vxm", PlayScript(Url(c.path), "", ""));
    ASSERT_GE(run.lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 4),
              (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.Start",
                                        "stream NetStream.Play.Stop", "total " + std::to_string(c.total)}));
    EXPECT_EQ(tools::Mismatches(run.picture, Video().decoded[5]), 0);
  }
}

}  // namespace
}  // namespace vxm::test
