// The upload worker against a loopback HTTP server: the exact multipart
// request, the empty first request of a large file, the answers that fail
// or redirect, a refused connection and a stop in the middle.
#include "player/loading/file_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "net/multipart_body.h"
#include "platform/net/http_fetch.h"
#include "platform/net/tcp_socket.h"
#include "platform/system/periodic_timer.h"
#include "tests/net/loopback_hosts.h"
#include "tests/net/test_http_server.h"

namespace vxm::test {
namespace {

// Gives the tests a plain HTTP server with one route per kind of answer, and a temporary directory
// for the files to upload. A test makes a file, starts an upload, waits in Finish, and then
// compares the upload's state with the requests the server recorded.
class FileUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(false));
    dir_ = (std::filesystem::temp_directory_path() / ("vxm-ul-" + std::to_string(std::random_device()()))).string();
    std::filesystem::create_directory(dir_);
    server_.Route("/ok", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, "thanks")); });
    server_.Route("/broken", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(500, "no")); });
    server_.Route("/bad", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(400, "no")); });
    server_.Route("/login", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(401, "who")); });
    // The target of this redirect answers 200, so a final status of 302 shows that the upload did
    // not end there.
    server_.Route("/moved", [](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(302, "", "Location: /ok\r\n"));
    });
  }
  void TearDown() override {
    server_.Stop();
    std::filesystem::remove_all(dir_);
  }
  // Writes a file of the given size and keeps its bytes in files_ under the full path, for
  // comparison with the request body. The pattern takes every byte value once in 256 steps, so
  // longer files also hold NUL, CR and LF.
  std::string MakeFile(const std::string& name, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 31 + 7) & 0xFF);
    const std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    files_[path] = bytes;
    return path;
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  // Runs the upload to its end (at most 20 s).
  static void Finish(FileUpload& upload) {
    for (int i = 0; i < 2000 && !upload.state().done.load(); ++i) SleepMs(10);
    // A fatal assertion leaves only this function; the calling test goes on with its own checks.
    ASSERT_TRUE(upload.state().done.load());
    // The done flag can be set while the worker is still winding down. Up to 200 waits of 10 ms
    // give it 2 s more to end, and running over that is not reported here.
    for (int i = 0; i < 200 && upload.running(); ++i) SleepMs(10);
  }
  // The boundary of a request, from its Content-Type header.
  static std::string BoundaryOf(const TestHttpRequest& request) {
    const std::string type = request.Header("content-type");
    const std::string prefix = "multipart/form-data; boundary=";
    // With a start position of 0, rfind matches at the front or not at all, which makes it a
    // prefix test.
    EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
    // The size check keeps substr from throwing on a header shorter than the prefix.
    return type.size() > prefix.size() ? type.substr(prefix.size()) : std::string();
  }

  TestHttpServer server_;
  std::string dir_;
  std::map<std::string, std::string> files_;
};

TEST_F(FileUploadTest, ASmallFileGoesInOneRequestOfExactBytes) {
  const std::string path = MakeFile("notes.txt", 100);
  FileUpload upload;
  // The last argument seeds the boundary: MakeBoundary(4242) below must give the same one, which
  // makes the whole body predictable.
  ASSERT_TRUE(upload.Start(Url("/ok"), path, "notes.txt", 4242));
  EXPECT_FALSE(upload.Start(Url("/ok"), path, "notes.txt", 1)) << "one worker at a time";
  Finish(upload);
  EXPECT_FALSE(upload.state().failed.load());
  EXPECT_EQ(upload.state().httpStatus.load(), 200);
  // Progress counts the file's bytes alone. The multipart text around them is part of the content
  // length but not of these 100.
  EXPECT_EQ(upload.state().bytesDone.load(), 100u);
  EXPECT_EQ(upload.state().bytesTotal.load(), 100u);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const TestHttpRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/ok");
  EXPECT_EQ(r.Header("accept"), "text/*");
  MultipartBody expected;
  expected.MakeBoundary(4242);
  EXPECT_EQ(BoundaryOf(r), expected.boundary());
  const std::string body = expected.FilePart("notes.txt", false) + files_[path] + expected.UploadPart(false);
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(r.Header("content-length"), std::to_string(body.size()));
  EXPECT_EQ(r.rawHeaders.find("HTTP/1.1"), std::string::npos) << "an HTTP/1.0 request: " << r.rawHeaders;
}

TEST_F(FileUploadTest, ALargeFileIsAnnouncedByAnEmptyRequestFirst) {
  // At 20000 bytes the file is sent in two steps, while the 100 bytes of the test before went in
  // one; the limit lies somewhere between.
  const std::string path = MakeFile("big.bin", 20000);
  FileUpload upload;
  ASSERT_TRUE(upload.Start(Url("/ok"), path, "big.bin", 9));
  Finish(upload);
  EXPECT_FALSE(upload.state().failed.load());
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].Header("content-length"), "0");
  EXPECT_EQ(BoundaryOf(requests[0]), BoundaryOf(requests[1])) << "one boundary for both";
  MultipartBody expected;
  expected.MakeBoundary(9);
  EXPECT_EQ(requests[1].body, expected.FilePart("big.bin", false) + files_[path] + expected.UploadPart(false));
  EXPECT_EQ(upload.state().bytesDone.load(), 20000u);
}

TEST_F(FileUploadTest, AnswersThatFailKeepTheirStatusAndRedirectsAreTriedFourTimes) {
  const std::string path = MakeFile("a.txt", 50);
  // The count is the number of requests the server sees per upload: error answers are not tried
  // again, while the redirect is asked four times before the upload gives up with 302.
  const struct {
    const char* route;
    int32_t status;
    int requests;
  } kCases[] = {{"/broken", 500, 1}, {"/bad", 400, 1}, {"/login", 401, 1}, {"/moved", 302, 4}};
  for (const auto& c : kCases) {
    // The server's list grows over the whole loop, so each case counts from where the last one
    // ended.
    const int before = int(server_.Requests().size());
    FileUpload upload;
    ASSERT_TRUE(upload.Start(Url(c.route), path, "a.txt", 1));
    Finish(upload);
    EXPECT_TRUE(upload.state().failed.load()) << c.route;
    EXPECT_EQ(upload.state().httpStatus.load(), c.status) << c.route;
    EXPECT_EQ(int(server_.Requests().size()) - before, c.requests) << c.route;
  }
}

TEST_F(FileUploadTest, NoServerOrNoFileFailsWithoutAStatus) {
  TcpSocket closed;
  ASSERT_TRUE(closed.ListenLoopback());
  const uint16_t port = closed.port();
  // Listening and closing again yields a port number where nobody answers, so the connection is
  // refused.
  closed.Close();
  const std::string path = MakeFile("a.txt", 10);
  FileUpload refused;
  ASSERT_TRUE(refused.Start("http://127.0.0.1:" + std::to_string(port) + "/up", path, "a.txt", 1));
  Finish(refused);
  EXPECT_TRUE(refused.state().failed.load());
  EXPECT_EQ(refused.state().httpStatus.load(), 0);

  // An empty file is treated like a missing one. Start still succeeds in both cases, and the
  // failure shows up in the state later.
  for (const std::string& missing : {dir_ + "/none.txt", MakeFile("empty.txt", 0)}) {
    FileUpload upload;
    ASSERT_TRUE(upload.Start(Url("/ok"), missing, "x", 1));
    Finish(upload);
    EXPECT_TRUE(upload.state().failed.load()) << missing;
  }
  // Both failures come before a request goes out, although the server was ready to answer.
  EXPECT_EQ(server_.CountRequests("/ok"), 0);
}

TEST_F(FileUploadTest, StopEndsARunningUploadAsFailed) {
  // A server that takes the request and never reads the body.
  TcpSocket listener;
  ASSERT_TRUE(listener.ListenLoopback());
  // 16 << 20 is 16777216 bytes, meant to exceed what the socket buffers take, so the worker cannot
  // finish while nobody reads.
  const std::string path = MakeFile("huge.bin", 16 << 20);
  FileUpload upload;
  ASSERT_TRUE(upload.Start("http://127.0.0.1:" + std::to_string(listener.port()) + "/up", path, "huge.bin", 1));
  // The accepted connection stays open to the end of the test; closing it would make the upload
  // fail without Stop.
  TcpSocket connection;
  ASSERT_TRUE(listener.Accept(&connection));
  for (int i = 0; i < 500 && !upload.state().started.load(); ++i) SleepMs(10);
  upload.Stop();
  // Stop returns with the result already set and does not wait for the worker, which is why
  // running() is polled separately below.
  EXPECT_TRUE(upload.state().done.load());
  EXPECT_TRUE(upload.state().failed.load());
  EXPECT_LT(upload.state().bytesDone.load(), uint32_t(16 << 20));
  for (int i = 0; i < 500 && upload.running(); ++i) SleepMs(10);
  EXPECT_FALSE(upload.running()) << "the worker ends soon after";
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// Over https the server's certificate is checked: the test's own trusted
// one passes, and without it the upload fails before anything is sent.
TEST(FileUploadTlsTest, HttpsUploadsGoToAServerWhoseCertificateIsTrusted) {
  TestHttpServer server;
  ASSERT_TRUE(server.Start(true));
  server.Route("/up", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(201, "")); });
  const std::string dir = ::testing::TempDir() + "vxm-ul-tls-" + std::to_string(std::random_device()());
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/secret.txt";
  std::ofstream(path, std::ios::binary) << "payload";
  const std::string url = "https://a.test:" + std::to_string(server.port()) + "/up";
  for (bool trusted : {true, false}) {
    // The overrides are replaced on both passes. A null certificate file adds no trust, so the
    // second pass meets the same server without the test's certificate.
    ResolveToLoopback(server.port(), {"a.test"}, trusted ? TestHttpServer::CertificateFile().c_str() : nullptr);
    FileUpload upload;
    ASSERT_TRUE(upload.Start(url, path, "secret.txt", 3));
    // Waiting for the worker to end as well keeps it from still running when the overrides change.
    for (int i = 0; i < 2000 && (!upload.state().done.load() || upload.running()); ++i) SleepMs(10);
    EXPECT_EQ(upload.state().failed.load(), !trusted);
    // A 201 counts as success here. The untrusted pass never gets an answer, so its status stays
    // 0.
    EXPECT_EQ(upload.state().httpStatus.load(), trusted ? 201 : 0);
  }
  // The overrides outlive the test object unless they are cleared, and would reach later tests in
  // the process.
  SetHttpTestOverrides(nullptr, nullptr);
  EXPECT_EQ(server.CountRequests("/up"), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vxm::test
