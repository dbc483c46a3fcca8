// Loads in the headless runner as in the window program: the movie's own URL
// and base, relative paths, and network loads that arrive while frames run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/net/test_http_server.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// Traces "<name> " and the movie's _url on its first frame; more frames
// follow so that the run goes on.
Bytes TracingMovie(const std::string& name, int frames) {
  MovieBuilder b(8);
  ActionAssembler a;
  a.Push(PushItem::String(name + " ")).Push(PushItem::String("")).Push(PushItem::Integer(15));
  a.Op("OpReadClipProperty").Op("OpTextConcat").Op("OpTrace");
  b.tags().Tag(EncodeFrameActions(a.End().Finish()));
  for (int i = 0; i < frames; ++i) b.tags().FrameEnd();
  return b.Build();
}

// The first movie traces its URL, then loads url into _level1 and plays on
// (with attributes, a local movie that asks for the network).
Bytes LoadingMovie(const std::string& url, int frames, bool network = false) {
  MovieBuilder b(8);
  if (network) b.tags().Tag(EncodeMovieAttributes(1));
  ActionAssembler a;
  a.Push(PushItem::String("first ")).Push(PushItem::String("")).Push(PushItem::Integer(15));
  a.Op("OpReadClipProperty").Op("OpTextConcat").Op("OpTrace");
  a.OpenUrl(url, "_level1");
  b.tags().Tag(EncodeFrameActions(a.End().Finish()));
  for (int i = 0; i < frames; ++i) b.tags().FrameEnd();
  return b.Build();
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Runs in the given working folder; the old one comes back.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& folder) {
    char old[PATH_MAX];
    if (getcwd(old, sizeof old) != nullptr) old_ = old;
    changed_ = chdir(folder.c_str()) == 0;
  }
  ~ScopedWorkingFolder() {
    if (changed_ && !old_.empty()) (void)chdir(old_.c_str());
  }
  bool changed() const { return changed_; }

 private:
  std::string old_;
  bool changed_ = false;
};

// The POSIX path a file URL of the runner names ("" when it is none).
std::string RealPathOfFileUrl(const std::string& url) {
  if (url.rfind("file:///", 0) != 0) return "";
  char real[PATH_MAX];
  return realpath(url.c_str() + 7, real) != nullptr ? real : "";
}

TEST(HeadlessLoadingTest, RelativeMovieLoadsIntoLevelOneWhateverTheCommandLinePath) {
  const std::string second = WriteMovie("second.vxm", TracingMovie("second", 10));
  const std::string first = WriteMovie("first.vxm", LoadingMovie(BaseName(second), 10));
  char real[PATH_MAX];
  ASSERT_NE(realpath(first.c_str(), real), nullptr);
  ScopedWorkingFolder here(Folder(first));
  ASSERT_TRUE(here.changed());
  // The absolute path, the bare name and paths through "." and ".." name the
  // same file: the movie gets an absolute file URL of it, and the second
  // movie is found beside it.
  const std::string folderName = BaseName(Folder(real));
  for (const std::string& path : {std::string(real), BaseName(first), "./" + BaseName(first),
                                  "../" + folderName + "/" + BaseName(first)}) {
    RunResult r = RunTool({"--trace", "--frames", "4", path});
    EXPECT_EQ(r.code, 0) << path << ": " << r.err;
    const size_t end = r.out.find('\n');
    ASSERT_NE(end, std::string::npos) << path << ": " << r.out;
    const std::string firstLine = r.out.substr(0, end);
    ASSERT_EQ(firstLine.rfind("trace: first ", 0), 0u) << r.out;
    const std::string url = firstLine.substr(13);
    EXPECT_EQ(RealPathOfFileUrl(url), std::string(real)) << path << ": " << url;
    EXPECT_EQ(r.out.substr(end + 1), "trace: second " + Folder(url) + "/" + BaseName(second) + "\n") << path;
  }
}

TEST(HeadlessLoadingTest, MissingRelativeMovieLoadsNothingAndTheRunGoesOn) {
  const std::string first = WriteMovie("lonely.vxm", LoadingMovie("no-such-movie.vxm", 10));
  char real[PATH_MAX];
  ASSERT_NE(realpath(first.c_str(), real), nullptr);
  RunResult r = RunTool({"--trace", "--frames", "3", first});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "trace: first file://" + std::string(real) + "\n");
}

// Serves the tracing movie at /second.vxm, after a pause of real time (at
// most delayMs) that no virtual frame time could cover.
class SecondMovieServer {
 public:
  explicit SecondMovieServer(uint32_t delayMs) {
    const Bytes movie = TracingMovie("second", 10);
    server_.Route("/second.vxm", [movie, delayMs](const test::TestHttpRequest&, test::TestHttpConnection& c) {
      for (uint32_t waited = 0; waited < delayMs && !c.Stopping(); waited += 10) usleep(10 * 1000);
      c.Send(test::TestHttpServer::Answer(200, std::string(movie.begin(), movie.end())));
    });
    started_ = server_.Start(false);
  }
  bool started() const { return started_; }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  int Requests(const std::string& path) { return server_.CountRequests(path); }

 private:
  test::TestHttpServer server_;
  bool started_ = false;
};

TEST(HeadlessLoadingTest, NetworkMovieArrivesBetweenFrames) {
  struct Case {
    uint32_t delayMs;
    const char* frames;
  };
  // The answer comes at once or after a real pause; either way the loaded
  // movie plays within the frames of the run, as in a window.
  for (const Case& c : {Case{0, "3"}, Case{300, "3"}, Case{300, "20"}}) {
    SecondMovieServer server(c.delayMs);
    ASSERT_TRUE(server.started());
    const std::string url = server.Url("/second.vxm");
    const std::string first = WriteMovie("net.vxm", LoadingMovie(url, 30, true));
    RunResult r = RunTool({"--trace", "--frames", c.frames, first});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\ntrace: second " + url + "\n"), std::string::npos) << c.delayMs << ": " << r.out;
    EXPECT_EQ(server.Requests("/second.vxm"), 1);
  }
}

TEST(HeadlessLoadingTest, MissingNetworkMovieEndsTheWaitAndTheRun) {
  SecondMovieServer server(0);
  ASSERT_TRUE(server.started());
  const std::string first = WriteMovie("net404.vxm", LoadingMovie(server.Url("/none.vxm"), 30, true));
  RunResult r = RunTool({"--trace", "--frames", "3", first});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("trace: second"), std::string::npos) << r.out;
  EXPECT_EQ(server.Requests("/none.vxm"), 1);
}


// A data load that the server redirects to another host needs that host's
// policy before its data are used. On the virtual clock the run waits for
// the policy rather than for the held load, which cannot go on without it.
TEST(HeadlessLoadingTest, DataRedirectedToAnotherHostArriveOnTheVirtualClock) {
  test::TestHttpServer server;
  ASSERT_TRUE(server.Start(false));
  const std::string port = std::to_string(server.port());
  server.Route("/crossdomain.xml", [](const test::TestHttpRequest&, test::TestHttpConnection& c) {
    c.Send(test::TestHttpServer::Answer(200, "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>",
                                        "Content-Type: text/x-cross-domain-policy\r\n"));
  });
  server.Route("/moved", [port](const test::TestHttpRequest&, test::TestHttpConnection& c) {
    c.Send(test::TestHttpServer::Answer(302, "", "Location: http://localhost:" + port + "/vars.txt\r\n"));
  });
  server.Route("/vars.txt", [](const test::TestHttpRequest&, test::TestHttpConnection& c) {
    c.Send(test::TestHttpServer::Answer(200, "a=1"));
  });
  const std::string script =
      "Push \"lv\", 0, \"LoadVars\"\nConstructNamed\nWriteVariable\n"
      "Push \"lv\"\nReadVariable\nPush \"onData\"\nfunction (v)\nPush \"data \"\nPush \"v\"\nReadVariable\nAdd\nTrace\n"
      "end\nWriteMember\n"
      "Push \"http://127.0.0.1:" + port + "/moved\", 1, \"lv\"\nReadVariable\nPush \"load\"\nCallMember\nDrop\n";
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeMovieAttributes(1));  // a local movie that uses the network
  movie.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  for (int i = 0; i < 10; ++i) movie.tags().FrameEnd();
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = PlayMovie(movie.Build(), 8);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(TracesOf(r), "data a=1\n") << r.out;
  EXPECT_EQ(server.CountRequests("/vars.txt"), 1);
  EXPECT_LT(elapsed, std::chrono::seconds(8)) << "the run waited out its network wait";
}

}  // namespace
}  // namespace vxm::tools
