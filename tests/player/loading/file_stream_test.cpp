/*
 * Loads local files through OpenUrlStream and checks the events that a recording client receives.
 * A file load runs to its end inside the open call, so the tests read the results right after
 * Open, with no message dispatch in between. Write puts a file into a fresh temporary directory,
 * UrlOf turns its path into a file URL, and Open starts the stream with the fixture's client_.
 * That client gathers events over the whole test, so tests that compare them after several loads
 * clear them in between.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "net/file_url_paths.h"
#include "player/loading/url_stream.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "tests/player/loading/recording_stream_client.h"

namespace vxm::test {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(player_.Init());
    dir_ = (std::filesystem::temp_directory_path() / ("vxm-net-" + std::to_string(std::random_device()()))).string();
    ASSERT_TRUE(std::filesystem::create_directory(dir_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  std::string UrlOf(const std::string& path) {
    StringBuffer url;
    EXPECT_TRUE(PosixPathToFileUrl(path.c_str(), &url));
    return url.Data();
  }
  UrlStream* Open(const std::string& url, void* loaderRecord = nullptr) {
    UrlStreamRequest request;
    request.url = url.c_str();
    request.loaderRecord = loaderRecord;
    return OpenUrlStream(player_, &client_, request);
  }

  // globals_ must be declared before player_, which takes its address on construction and is
  // destroyed first.
  PlayerGlobals globals_;
  Player player_{&globals_};
  RecordingStreamClient client_;
  std::string dir_;
};

TEST_F(FileStreamTest, ReadsAWholeFileInOrderedEvents) {
  std::string bytes;
  // Since 7 and 256 share no factor, the low byte runs through all 256 values before it repeats,
  // zero and newline among them.
  for (int i = 0; i < 150000; ++i) bytes.push_back(char(i * 7));
  std::filesystem::create_directory(dir_ + "/with space %");
  // The space, the percent signs and the two-byte UTF-8 letters must survive the way into the URL
  // and back to a path.
  const std::string path = Write("with space %/\xC3\xA9t\xC3\xA9 100%.vxm", bytes);
  int record = 0;
  UrlStream* stream = Open(UrlOf(path), &record);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->done());
  EXPECT_EQ(client_.data, bytes);
  // The client's own completion comes before the loader's, and the record is released last, after
  // its final event.
  const std::vector<std::string> expected = {
      "open", "length 150000", "onLoadStart", "data", "onLoadProgress", "data", "onLoadProgress",
      "data", "onLoadProgress", "complete 0", "onLoadComplete", "release record"};
  EXPECT_EQ(client_.events, expected);
}

TEST_F(FileStreamTest, FailuresReportOnceWithTheLoaderError) {
  int record = 0;
  const std::string missing = UrlOf(dir_ + "/missing.vxm");
  UrlStream* stream = Open(missing, &record);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->done());
  const std::vector<std::string> expected = {"fail 0", "onLoadError URLNotFound", "release record"};
  EXPECT_EQ(client_.events, expected);

  // A stream whose target refuses the open fails without data.
  client_.events.clear();
  client_.openAnswer = false;
  const std::string path = Write("a.txt", "a=1");
  Open(UrlOf(path));
  // No fail event follows the refusal, and without a loader record there are no loader events
  // either.
  EXPECT_EQ(client_.events, (std::vector<std::string>{"open"}));
  EXPECT_TRUE(client_.data.empty());
  globals_.streams->Purge();
  EXPECT_EQ(globals_.streams->Count(), 0);  // a refused open leaves nothing behind
}

TEST_F(FileStreamTest, RefusedFileUrlsOpenNothing) {
  // The file exists, so a refusal below comes from the form of the URL and not from a missing
  // file.
  Write("secret.txt", "x");
  // In the first URL %00 stands for a NUL byte, at which a C string path would end, leaving
  // secret.txt. The second climbs out of the directory with dot segments and comes back to the
  // same file.
  const std::string refused[] = {
      "file://" + dir_ + "/secret.txt%00.vxm",
      "file://" + dir_ + "/../../../../../../.." + dir_ + "/secret.txt",
      "file:///" + dir_ + "/secret.txt",  // four slashes: a share form
  };
  for (const std::string& url : refused) {
    client_.events.clear();
    Open(url);
    ASSERT_FALSE(client_.events.empty()) << url;
    EXPECT_EQ(client_.events.back(), "fail 0") << url;
    EXPECT_EQ(std::count(client_.events.begin(), client_.events.end(), "open"), 0) << url;
  }
  // The administrator setting turns local reads off altogether.
  globals_.settings.localFileReadDisable = 1;
  // Here no stream comes back at all, whereas the refused URLs above report fail 0 to the client.
  EXPECT_EQ(Open(UrlOf(dir_ + "/secret.txt")), nullptr);
  globals_.settings.localFileReadDisable = 0;
}

TEST_F(FileStreamTest, DoneStreamsArePurgedAtTheNextOpen) {
  const std::string path = Write("b.txt", "b");
  Open(UrlOf(path));
  Open(UrlOf(path));
  // The first one went at the second open; the second waits for the next purge.
  EXPECT_EQ(globals_.streams->Count(), 1);
  globals_.streams->Purge();
  EXPECT_EQ(globals_.streams->Count(), 0);
}

}  // namespace
}  // namespace vxm::test
