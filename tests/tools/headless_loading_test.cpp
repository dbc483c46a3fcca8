// Loads in the headless runner as in the window program: the movie's own URL
// and base, relative paths, and network loads that arrive while frames run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/run_in_process.h"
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

// The first movie traces its URL, then loads url into _level1 and plays on.
Bytes LoadingMovie(const std::string& url, int frames) {
  MovieBuilder b(8);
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
  const std::string second = WriteTempFile("second.vxm", TracingMovie("second", 10));
  const std::string first = WriteTempFile("first.vxm", LoadingMovie(BaseName(second), 10));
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
  const std::string first = WriteTempFile("lonely.vxm", LoadingMovie("no-such-movie.vxm", 10));
  char real[PATH_MAX];
  ASSERT_NE(realpath(first.c_str(), real), nullptr);
  RunResult r = RunTool({"--trace", "--frames", "3", first});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "trace: first file://" + std::string(real) + "\n");
}

}  // namespace
}  // namespace vxm::tools
