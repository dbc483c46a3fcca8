/*
 * Downloads from a loopback HTTP server through FileDownloadClient and checks both the order of
 * the callbacks and the files left on disk. The Download helper starts a stream on the fixture's
 * player and pumps stream messages until it is done, while a RecordingJob turns open, complete and
 * error callbacks into strings to compare. Destinations lie in a temporary directory that is
 * removed after the test.
 */
#include "player/loading/file_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/clock.h"
#include "platform/net/http_fetch.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "tests/net/test_http_server.h"

namespace vxm::test {
namespace {

// Progress stays out of events because the number of progress calls depends on how the bytes
// arrive, which would make exact comparisons unstable.
struct RecordingJob : FileDownloadJob {
  std::vector<std::string> events;
  int64_t lastLoaded = 0;
  void OnDownloadOpen() override { events.push_back("open"); }
  void OnDownloadProgress(int64_t loaded, int64_t) override { lastLoaded = loaded; }
  void OnDownloadComplete() override { events.push_back("complete"); }
  void OnDownloadError(int32_t code) override { events.push_back("error " + std::to_string(code)); }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(false));
    dir_ = (std::filesystem::temp_directory_path() / ("vxm-dl-" + std::to_string(std::random_device()()))).string();
    std::filesystem::create_directory(dir_);
    player_ = std::make_unique<Player>(&globals_);
    ASSERT_TRUE(player_->Init());
    body_.assign(100000, 'd');
    // Every seventh byte becomes a letter that changes with its position, such as 'h' at index 7,
    // so lost or shifted data shows.
    for (size_t i = 0; i < body_.size(); i += 7) body_[i] = char('a' + i % 26);
    server_.Route("/sized", [this](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, body_)); });
    server_.Route("/unsized", [this](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, body_, "", false));
    });
    // Promises 5000 bytes but sends 100, so the download opens and then fails.
    server_.Route("/broken", [](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + std::string(100, 'x'));
    });
  }
  void TearDown() override {
    player_.reset();
    server_.Stop();
    std::filesystem::remove_all(dir_);
  }
  std::vector<std::string> Download(const std::string& path, const std::string& destination) {
    RecordingJob job;
    FileDownloadClient client(&job, destination);
    const std::string url = "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    UrlStream* stream = client.Start(*player_, url.c_str(), nullptr, nullptr, nullptr);
    EXPECT_NE(stream, nullptr);
    const uint32_t start = timeGetTime();
    // Gives up after ten seconds with the events so far, so a stuck download fails the comparison
    // instead of hanging. The unsigned subtraction holds even if the clock wraps.
    while (stream != nullptr && !stream->done() && timeGetTime() - start < 10000) {
      globals_.streams->WaitForMessage(50);
      player_->DispatchStreamMessages();
    }
    return job.events;
  }

  TestHttpServer server_;
  std::string dir_;
  std::string body_;
  // Declared before player_, which is built on its address, so that it is destroyed later.
  PlayerGlobals globals_;
  std::unique_ptr<Player> player_;
};

TEST_F(FileDownloadTest, DownloadsWithAndWithoutALengthSucceed) {
  for (const char* path : {"/sized", "/unsized"}) {
    // path + 1 drops the slash, so /sized is saved as "got sized.bin", a name with a space.
    const std::string destination = dir_ + "/got " + (path + 1) + ".bin";
    const auto events = Download(path, destination);
    EXPECT_EQ(events, (std::vector<std::string>{"open", "complete"})) << path;
    EXPECT_EQ(ReadFile(destination), body_) << path;
    EXPECT_FALSE(std::filesystem::exists(destination + ".part")) << path;
  }
}

TEST_F(FileDownloadTest, AFailedDownloadPutsTheOldFileBack) {
  const std::string destination = dir_ + "/keep.bin";
  { std::ofstream(destination + ".tmp") << "old content"; }
  // Only the .tmp copy exists here, not the destination, so finding the old content at the
  // destination afterwards shows the copy was put back.
  const auto broken = Download("/broken", destination);
  EXPECT_EQ(broken, (std::vector<std::string>{"open", "error -7"}));
  EXPECT_EQ(ReadFile(destination), "old content");
  EXPECT_FALSE(std::filesystem::exists(destination + ".tmp"));
  EXPECT_FALSE(std::filesystem::exists(destination + ".part"));

  // A file already at the destination, with no copy kept, survives a failure.
  const std::string existing = dir_ + "/existing.bin";
  { std::ofstream(existing) << "the user's file"; }
  EXPECT_EQ(Download("/broken", existing), (std::vector<std::string>{"open", "error -7"}));
  EXPECT_EQ(ReadFile(existing), "the user's file");
  EXPECT_FALSE(std::filesystem::exists(existing + ".part"));

  const std::string missing = dir_ + "/missing.bin";
  // A path with no route fails without an "open" first.
  EXPECT_EQ(Download("/nothing-here", missing), (std::vector<std::string>{"error -7"}));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace vxm::test
