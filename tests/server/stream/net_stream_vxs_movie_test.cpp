// VXS files played by NetStream on a null connection, end to end: movies
// built by the test-movie builder play in vxm-run on the wall clock beside
// a VXS file of H.263-style frames; the last picture shown is the codec's
// own decoding of the last frame; a missing file is not found; seeks land
// on key frames or report the last time they could reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/net_connection_script.h"
#include "tests/server/stream/video_script_movie.h"
#include "tests/server/stream/vxs_play_script.h"
#include "tests/tools/h263_test_video.h"
#include "tools/lib/vxs_writer.h"

namespace vxm::test {
namespace {

constexpr int kWidth = 64, kHeight = 48;

// Plays the movie of PlayScript(file, onStart) with the VXS bytes (none:
// no file) beside it under the name the script plays.
PictureRun PlayBeside(const std::string& name, const tools::Bytes& vxs, const std::string& onStart,
                      uint32_t attributes = 0, const std::string& everyFrame = "") {
  // The temporary folder's prefix is the process's own: learn the names first.
  const std::string movie = tools::WriteMovie(name + ".vxm", {});
  const std::string vxsPath = movie.substr(0, movie.size() - 4) + ".vxs";
  const std::string bare = vxsPath.substr(vxsPath.rfind('/') + 1);
  tools::WriteMovie(name + ".vxm", VideoScriptMovie(PlayScript(bare, onStart, everyFrame), kWidth, kHeight, attributes));
  std::remove(vxsPath.c_str());
  if (!vxs.empty()) {
    std::ofstream(vxsPath, std::ios::binary).write(reinterpret_cast<const char*>(vxs.data()), std::streamsize(vxs.size()));
  }
  return PlayForPicture(movie);
}

const tools::EncodedVideo& Video() {
  static const tools::EncodedVideo video =
      tools::EncodeH263(std::vector<std::pair<int, int>>(8, {kWidth, kHeight}), 4);
  return video;
}

TEST(NetStreamVxsMovieTest, PlaysALocalFileToItsLastFrame) {
  const tools::Bytes file = VxsFile(Video(), 4);
  const PictureRun run = PlayBeside("whole", file, "");
  EXPECT_EQ(run.lines, (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.Start",
                                                 "stream NetStream.Play.Stop", "total " + std::to_string(file.size()),
                                                 "time past 0.6 true"}));
  EXPECT_EQ(tools::Mismatches(run.picture, Video().decoded.back()), 0);
}

TEST(NetStreamVxsMovieTest, AMissingFileIsNotFound) {
  const PictureRun run = PlayBeside("missing", {}, "");
  EXPECT_EQ(run.lines, (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.StreamNotFound"}));
}

TEST(NetStreamVxsMovieTest, AMovieThatMayNotReadLocalFilesFindsNoStream) {
  // A local movie with network access may not read local files: the file
  // beside it is refused as any load of it would be.
  const PictureRun run = PlayBeside("refused", VxsFile(Video(), 4), "", tools::kMovieUsesNetwork);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.StreamNotFound"}));
}

TEST(NetStreamVxsMovieTest, FilesPlayWithAtLeastATenthOfASecondBufferedAndNoScriptAddresses) {
  // setBufferTime(0.05) on a null connection keeps 0.1 s; a play of a
  // script address starts nothing and raises nothing.
  const std::string script =
      "Push \"nc\", 0, \"NetConnection\"\nConstructNamed\nWriteVariable\n"
      "Push null, 1, \"nc\"\nReadVariable\nPush \"connect\"\nCallMember\nDrop\n"
      "Push \"ns\", \"nc\"\nReadVariable\nPush 1, \"NetStream\"\nConstructNamed\nWriteVariable\n"
      "Push \"ns\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" + TraceOf("stream ", "info", "code") +
      "end\nWriteMember\n"
      "Push 0.05, 1, \"ns\"\nReadVariable\nPush \"setBufferTime\"\nCallMember\nDrop\n" +
      TraceOf("buffer time ", "ns", "bufferTime") +
      "Push \"XSFUNCTION:alert\", 1, \"ns\"\nReadVariable\nPush \"play\"\nCallMember\nDrop\n" +
      TraceOf("total ", "ns", "bytesTotal") +
      "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n"
      "Push \"n\", \"n\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"n\"\nReadVariable\nPush 10\nLess\nJumpIf Wait\nPush \"quiet\"\nTrace\n" +
      std::string(kQuit) + "Wait:\nend\nWriteMember\n";
  const std::string movie = tools::WriteMovie("script_address.vxm", VideoScriptMovie(script, kWidth, kHeight, 0));
  tools::RunResult r = tools::RunTool({"--frames", "100", "--trace", movie});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(tools::TraceLines(r.out), (std::vector<std::string>{"buffer time 0.1", "total 0", "quiet"}));
}

TEST(NetStreamVxsMovieTest, APauseHoldsTheTimeAndASecondPauseResumes) {
  const tools::Bytes file = VxsFile(Video(), 4);
  // Once 0.2 s played: pause (and keep the time); 30 frames later the time
  // has not moved, and pause() again resumes. A second stream that plays
  // the file and closes at once lets its reader go meanwhile.
  const std::string second =
      "Push \"other\", \"nc\"\nReadVariable\nPush 1, \"NetStream\"\nConstructNamed\nWriteVariable\n"
      "Push \"fileName\"\nReadVariable\nPush 1, \"other\"\nReadVariable\n"
      "Push \"play\"\nCallMember\nDrop\nPush 0, \"other\"\nReadVariable\nPush \"close\"\nCallMember\nDrop\n";
  const std::string everyFrame =
      "Push \"pausedFor\"\nReadVariable\nJumpIf Counting\n"
      "Push 0.2, \"ns\"\nReadVariable\nPush \"time\"\nReadMember\nGreater\nJumpIf NotYet\n"
      "Push \"resumed\"\nReadVariable\nJumpIf NotYet\n"
      "Push true, 1, \"ns\"\nReadVariable\nPush \"pause\"\nCallMember\nDrop\n"
      "Push \"held\", \"ns\"\nReadVariable\nPush \"time\"\nReadMember\nWriteVariable\n"
      "Push \"pausedFor\", 1\nWriteVariable\n" + second + "Jump NotYet\n"
      "Counting:\nPush \"pausedFor\", \"pausedFor\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"pausedFor\"\nReadVariable\nPush 30\nLess\nJumpIf NotYet\n"
      "Push \"held \", \"held\"\nReadVariable\nPush \"ns\"\nReadVariable\nPush \"time\"\nReadMember\nEquals\n"
      "Add\nTrace\nPush 0, \"ns\"\nReadVariable\nPush \"pause\"\nCallMember\nDrop\n"
      "Push \"pausedFor\", 0\nWriteVariable\nPush \"resumed\", 1\nWriteVariable\nNotYet:\n";
  const PictureRun run = PlayBeside("pause", file, "", 0, everyFrame);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.Start", "held true",
                                                 "stream NetStream.Play.Stop", "total " + std::to_string(file.size()),
                                                 "time past 0.6 true"}));
  EXPECT_EQ(tools::Mismatches(run.picture, Video().decoded.back()), 0);
}

TEST(NetStreamVxsMovieTest, ASeekPastTheEndReportsTheLastReachableTime) {
  const tools::Bytes file = VxsFile(Video(), 4);
  // On the start: a seek past the end, and one to a negative time, which does nothing.
  const std::string seeks = "Push 99, 1, \"ns\"\nReadVariable\nPush \"seek\"\nCallMember\nDrop\n"
                            "Push -1, 1, \"ns\"\nReadVariable\nPush \"seek\"\nCallMember\nDrop\n";
  const PictureRun run = PlayBeside("seek_past", file, seeks);
  // The last key frame is at 0.4 s. Play goes on from where the reader was
  // (with this small file, often its end) up to the end of the file.
  ASSERT_EQ(run.lines.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 6),
            (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.Start",
                                      "stream NetStream.Seek.InvalidTime", "details 0.4", "stream NetStream.Play.Stop",
                                      "total " + std::to_string(file.size())}));
}

TEST(NetStreamVxsMovieTest, ASeekLandsOnAKeyFrame) {
  const tools::Bytes file = VxsFile(Video(), 4);
  const std::string seek = "Push 0.4, 1, \"ns\"\nReadVariable\nPush \"seek\"\nCallMember\nDrop\n";
  const PictureRun run = PlayBeside("seek_key", file, seek);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"play returned undefined", "stream NetStream.Play.Start",
                                                 "stream NetStream.Seek.Notify", "stream NetStream.Play.Stop",
                                                 "total " + std::to_string(file.size()), "time past 0.6 true"}));
  EXPECT_EQ(tools::Mismatches(run.picture, Video().decoded.back()), 0);
}

}  // namespace
}  // namespace vxm::test
