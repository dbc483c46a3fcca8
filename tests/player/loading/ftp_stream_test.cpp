/*
 * Runs FTP loads against a small server on its own thread and checks both a plain stream and a
 * download to a file. The server accepts one control session at a time and hands its content over
 * a second, passive connection. On the client side a worker posts messages, and Pump dispatches
 * them on the test's thread until the stream is done. The player has to be destroyed before the
 * server stops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "player/loading/file_download.h"
#include "player/loading/url_stream.h"
#include "platform/system/clock.h"
#include "platform/net/tcp_socket.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "tests/player/loading/recording_stream_client.h"

namespace vxm::test {
namespace {

// A passive-mode FTP server on loopback that serves one file, for one
// session at a time: enough of the protocol for a client's anonymous
// download (USER, PASS, PWD, CWD, EPSV/PASV, TYPE, SIZE, RETR, QUIT).
class TinyFtpServer {
 public:
  explicit TinyFtpServer(std::string content) : content_(std::move(content)) {}
  ~TinyFtpServer() { Stop(); }
  bool Start() {
    if (!control_.ListenLoopback()) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  // Ends the server thread and may be called again, since a joined thread is no longer joinable;
  // TearDown and the destructor both come here. The flag is set before the sockets are shut down,
  // so a loop that wakes up sees it and ends instead of serving on.
  void Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    control_.Shutdown();
    if (session_ != nullptr) session_->Shutdown();
    thread_.join();
  }
  uint16_t port() const { return control_.port(); }
  int retrievals() const { return retrievals_.load(); }

 private:
  void Run() {
    while (!stopping_) {
      TcpSocket session;
      if (!control_.Accept(&session)) return;
      // session_ points at a local of this loop and must be cleared before that local goes away.
      session_ = &session;
      Serve(session);
      session_ = nullptr;
      session.Shutdown();
    }
  }
  static bool Reply(TcpSocket& s, const std::string& line) { return s.Send((line + "\r\n").data(), line.size() + 2); }
  // Reads byte by byte, so nothing beyond the newline is taken from the socket. CR is dropped, and
  // a closed connection or a line of more than 4096 characters gives false, which ends the
  // session.
  static bool ReadLine(TcpSocket& s, std::string* line) {
    line->clear();
    char c;
    while (s.Receive(&c, 1) == 1) {
      if (c == '\n') return true;
      if (c != '\r') line->push_back(c);
      if (line->size() > 4096) return false;
    }
    return false;
  }
  void Serve(TcpSocket& s) {
    Reply(s, "220 ready");
    std::unique_ptr<TcpSocket> passive;
    std::string line;
    while (!stopping_ && ReadLine(s, &line)) {
      // Without a space find returns npos and substr takes the whole line, so PWD works as well as
      // RETR with a path.
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "USER") {
        Reply(s, "331 password");
      } else if (verb == "PASS") {
        Reply(s, "230 in");
      } else if (verb == "PWD") {
        Reply(s, "257 \"/\"");
      } else if (verb == "CWD") {
        Reply(s, "250 ok");
      } else if (verb == "TYPE") {
        Reply(s, "200 ok");
      } else if (verb == "SIZE") {
        Reply(s, "213 " + std::to_string(content_.size()));
      } else if (verb == "EPSV" || verb == "PASV") {
        // A new listener replaces the one of an earlier EPSV or PASV, and its port is chosen
        // before the reply can name it.
        passive = std::make_unique<TcpSocket>();
        if (!passive->ListenLoopback()) return;
        const int p = passive->port();
        if (verb == "EPSV") {
          Reply(s, "229 passive (|||" + std::to_string(p) + "|)");
        } else {
          // PASV sends the port as two bytes: 50000 becomes 195,80, because 195 * 256 + 80 =
          // 50000.
          Reply(s, "227 passive (127,0,0,1," + std::to_string(p / 256) + "," + std::to_string(p % 256) + ")");
        }
      } else if (verb == "RETR" && passive != nullptr) {
        // The requested path is ignored, as there is one content to serve. A RETR without a
        // passive listener falls through to the 502 reply.
        TcpSocket data;
        if (!passive->Accept(&data)) return;
        Reply(s, "150 sending");
        data.Send(content_.data(), content_.size());
        // In this transfer mode the end of the data connection marks the end of the file, so it is
        // closed before the 226.
        data.Shutdown();
        data.Close();
        ++retrievals_;
        Reply(s, "226 done");
      } else if (verb == "QUIT") {
        Reply(s, "221 bye");
        return;
      } else {
        Reply(s, "502 no");
      }
    }
  }

  std::string content_;
  TcpSocket control_;
  TcpSocket* session_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<int> retrievals_{0};
  std::thread thread_;
};

class FtpStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pattern repeats every 23 bytes, which divides no power of two, so a lost or doubled
    // block of such a size would show up in the comparison.
    for (int i = 0; i < 90000; ++i) content_.push_back(char('A' + i % 23));
    server_ = std::make_unique<TinyFtpServer>(content_);
    ASSERT_TRUE(server_->Start());
    player_ = std::make_unique<Player>(&globals_);
    ASSERT_TRUE(player_->Init());
    url_ = "ftp://127.0.0.1:" + std::to_string(server_->port()) + "/pub/file.bin";
  }
  void TearDown() override {
    // The player goes first, so its loads are over while the server can still answer.
    player_.reset();
    server_->Stop();
  }
  // Accepts null, which skips the loop and fails the assertion. The unsigned subtraction keeps the
  // 10 s limit right even when the millisecond clock wraps.
  void Pump(UrlStream* stream) {
    const uint32_t start = timeGetTime();
    while (stream != nullptr && !stream->done() && timeGetTime() - start < 10000) {
      globals_.streams->WaitForMessage(50);
      player_->DispatchStreamMessages();
    }
    ASSERT_TRUE(stream != nullptr && stream->done());
  }

  std::string content_;
  std::unique_ptr<TinyFtpServer> server_;
  PlayerGlobals globals_;
  std::unique_ptr<Player> player_;
  std::string url_;
};

TEST_F(FtpStreamTest, AnFtpLoadDeliversTheFileWithALengthOfZero) {
  RecordingStreamClient client;
  UrlStreamRequest request;
  request.url = url_.c_str();
  Pump(OpenUrlStream(*player_, &client, request));
  // The server does answer SIZE with 90000, so the length of 0 below is the stream's own doing and
  // the data still arrives whole.
  EXPECT_EQ(client.data, content_);
  ASSERT_GE(client.events.size(), 2u);
  EXPECT_EQ(client.events[0], "open");
  EXPECT_EQ(client.events[1], "length 0");  // ftp announces no length
  EXPECT_EQ(client.events.back(), "complete 0");
}

TEST_F(FtpStreamTest, AnFtpDownloadToAFileSucceeds) {
  struct Job : FileDownloadJob {
    std::vector<std::string> events;
    void OnDownloadComplete() override { events.push_back("complete"); }
    void OnDownloadError(int32_t code) override { events.push_back("error " + std::to_string(code)); }
  } job;
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("vxm-ftp-" + std::to_string(std::random_device()()))).string();
  std::filesystem::create_directory(dir);
  const std::string destination = dir + "/file.bin";
  {
    // The block ends the client before the file is read back, so the comparison sees what it left
    // on disk.
    FileDownloadClient client(&job, destination);
    Pump(client.Start(*player_, url_.c_str(), nullptr, nullptr, nullptr));
  }
  // One completion and no error, before or after it.
  EXPECT_EQ(job.events, (std::vector<std::string>{"complete"}));
  std::ifstream in(destination, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), content_);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vxm::test
