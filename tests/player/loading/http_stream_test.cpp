/*
 * Loads over HTTP and HTTPS from a local test server and checks both sides: the requests the
 * server recorded and the events the client received. Load opens a stream and Pump dispatches the
 * worker's messages on the test's thread, which is where the client's callbacks run. Made-up host
 * names are resolved to loopback through process-wide overrides, which must be cleared after use.
 * The parameterized tests run once per scheme, and a separate test covers a certificate that is
 * not trusted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "player/loading/url_stream.h"
#include "platform/system/clock.h"
#include "platform/net/http_fetch.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "core/script/security_context.h"
#include "tests/player/loading/recording_stream_client.h"
#include "tests/net/loopback_hosts.h"
#include "tests/net/test_http_server.h"

namespace vxm::test {
namespace {

// Compares whole strings, so "fail 20" would not find "fail 200".
bool Has(const std::vector<std::string>& events, const std::string& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

// The parameter chooses the scheme: false is plain HTTP, true is TLS with the test's own
// certificate made trusted.
class HttpStreamTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(GetParam()));
    // Two names lead to the same server, which lets one server play two domains in the redirect
    // test.
    ResolveToLoopback(server_.port(), {"a.test", "b.test"},
                      GetParam() ? TestHttpServer::CertificateFile().c_str() : nullptr);
    player_ = std::make_unique<Player>(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override {
    // Destroying the player reports a failure to the clients of loads still running. client_ is a
    // member and still alive here, but would be gone if player_ were left to its own destructor,
    // as it is declared after it.
    player_.reset();
    server_.Stop();
    SetHttpTestOverrides(nullptr, nullptr);
  }
  std::string Url(const std::string& host, const std::string& path) {
    return std::string(GetParam() ? "https://" : "http://") + host + ":" + std::to_string(server_.port()) + path;
  }
  // Opens a load and dispatches worker messages until it ended.
  uint32_t Load(UrlStreamRequest request, const std::string& url, RecordingStreamClient* client = nullptr) {
    if (client == nullptr) client = &client_;
    // The request borrows the characters of url, which the caller's string keeps alive until Pump
    // has returned.
    request.url = url.c_str();
    UrlStream* stream = OpenUrlStream(*player_, client, request);
    if (stream == nullptr) return 0;
    const uint32_t id = stream->id();
    Pump(stream);
    return id;
  }
  // Needs a stream that is not null. A done stream may still be read afterwards, because it stays
  // in the list until a later purge, for example at the next open.
  void Pump(UrlStream* stream) {
    const uint32_t start = timeGetTime();
    while (!stream->done() && timeGetTime() - start < 10000) {
      globals_.streams->WaitForMessage(50);
      player_->DispatchStreamMessages();
    }
    ASSERT_TRUE(stream->done());
  }

  TestHttpServer server_;
  // player_ holds the address of globals_, so globals_ is declared first and destroyed last of the
  // two.
  PlayerGlobals globals_;
  std::unique_ptr<Player> player_;
  RecordingStreamClient client_;
};

TEST_P(HttpStreamTest, GetSendsTheRequestHeadersAndDeliversTheBody) {
  std::string body;
  for (int i = 0; i < 200000; ++i) body.push_back(char('a' + i % 26));
  server_.Route("/pic.JPG", [&](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(200, body, "X-Answer: yes\r\n"));
  });
  const std::string url = Url("a.test", "/pic.JPG");
  int record = 0;
  UrlStreamRequest request;
  request.loaderRecord = &record;
  Load(request, url);
  EXPECT_EQ(client_.data, body);
  // The fixed positions below need this check first. Later events are looked up by text, since the
  // number of data events depends on how the body arrives.
  ASSERT_GE(client_.events.size(), 4u);
  EXPECT_EQ(client_.events[0], "open");
  EXPECT_EQ(client_.events[1], "length 200000");
  EXPECT_EQ(client_.events[2], "onLoadStart");
  EXPECT_TRUE(Has(client_.events, "complete 200"));
  EXPECT_TRUE(Has(client_.events, "onLoadComplete"));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const TestHttpRequest& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  // The request names no requester, and the expected referer is the loaded URL itself.
  EXPECT_EQ(r.Header("referer"), url);
  EXPECT_EQ(r.Header("x-vexil-version"), "8,0,42,0");
  EXPECT_EQ(r.Header("cache-control"), "no-transform");
  EXPECT_EQ(r.Header("user-agent"), "Tremlor Vexil");
}

TEST_P(HttpStreamTest, PostBodiesAndTheirContentTypes) {
  server_.Route("/post", [](const TestHttpRequest& r, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, r.body)); });
  struct Case {
    const char* block;
    uint32_t flags;
    const char* contentType;
    bool customSent;
  };
  // The first line of a header block is the content type and the rest are headers. Without a block
  // the type follows from the flags. The string with \x01 is split in two because the escape would
  // otherwise take the following b as another hex digit.
  const Case cases[] = {
      {nullptr, 0, "application/x-www-form-urlencoded", false},
      {nullptr, kRequestAmfBody, "application/x-amf", false},
      // The script's headers pass; reserved ones and broken lines do not.
      {"text/xml\r\nX-Mine: one\r\nCookie: stolen\r\nReferer: x\r\nX-Bad: a\x01" "b", 0, "text/xml", true},
  };
  for (const Case& c : cases) {
    RecordingStreamClient client;
    UrlStreamRequest request;
    const std::string post = "a=1&b=2";
    // The request points into post, which therefore has to live until Load returns.
    request.postData = reinterpret_cast<const uint8_t*>(post.c_str());
    request.postLength = int32_t(post.size());
    request.headerBlock = c.block;
    request.flags = c.flags;
    // The server keeps its requests over all cases, so the new one is found by counting from here.
    const size_t before = server_.Requests().size();
    Load(request, Url("a.test", "/post"), &client);
    // The route sends the request body back, so equal data proves the body in both directions.
    EXPECT_EQ(client.data, post);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const TestHttpRequest& r = requests.back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.Header("content-type"), c.contentType);
    EXPECT_EQ(r.Header("content-length"), "7");
    // X-Mine is present exactly when the case supplies it, while the Cookie and the broken X-Bad
    // of the same block are missing.
    EXPECT_EQ(r.Has("x-mine"), c.customSent);
    EXPECT_FALSE(r.Has("cookie"));
    EXPECT_FALSE(r.Has("x-bad"));
    // The block's own Referer of x must not replace the one the stream sets.
    EXPECT_EQ(r.Header("referer"), Url("a.test", "/post"));
  }
}

// A content type with a control byte (the first line of the header block)
// sends nothing: the load fails before any request.
TEST_P(HttpStreamTest, AContentTypeWithAControlByteSendsNothing) {
  server_.Route("/post", [](const TestHttpRequest& r, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, r.body)); });
  // The control byte sits in the middle, at the end as a tab before the line break, and at the end
  // as 0x7F. The valid X-Mine line after the second one does not save the request.
  for (const char* block : {"text/\x01plain", "text/plain\t\r\nX-Mine: 1", "text/plain\x7f"}) {
    RecordingStreamClient client;
    UrlStreamRequest request;
    const std::string post = "a=1";
    request.postData = reinterpret_cast<const uint8_t*>(post.c_str());
    request.postLength = int32_t(post.size());
    request.headerBlock = block;
    const size_t before = server_.Requests().size();
    Load(request, Url("a.test", "/post"), &client);
    EXPECT_TRUE(client.data.empty());
    // No answer ever came, so the failure carries status 0.
    EXPECT_TRUE(Has(client.events, "fail 0"));
    EXPECT_EQ(server_.Requests().size(), before);
  }
}

TEST_P(HttpStreamTest, FailedAnswersAndBrokenTransfers) {
  server_.Route("/truncated", [](const TestHttpRequest&, TestHttpConnection& c) {
    // 5000 of the announced 100000 bytes arrive before the connection closes, which must not pass
    // for a complete load.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'));
  });
  server_.Route("/nolength", [](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(200, std::string(70000, 'y'), "", false));
  });
  server_.Route("/nocontent", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(204, "")); });
  struct Case {
    const char* path;
    std::vector<std::string> loaderEvents;  // the loader's events in order
    std::string end;
  };
  // The end event keeps the status that was received, so the truncated load fails with 200.
  // Without an announced length there is nothing to fall short of, and the closed connection
  // counts as the normal end.
  const Case cases[] = {
      {"/missing", {"onLoadError URLNotFound"}, "fail 404"},
      {"/truncated", {"onLoadStart", "onLoadProgress", "onLoadError LoadNeverCompleted"}, "fail 200"},
      {"/nolength", {"onLoadStart", "onLoadProgress", "onLoadComplete"}, "complete 200"},
      {"/nocontent", {"onLoadError URLNotFound"}, "fail 204"},  // only 200 counts
  };
  for (const Case& c : cases) {
    RecordingStreamClient client;
    int record = 0;
    UrlStreamRequest request;
    request.loaderRecord = &record;
    Load(request, Url("a.test", c.path), &client);
    std::vector<std::string> loader;
    for (const std::string& e : client.events) {
      // Repeated neighbours are folded into one, because the number of progress events varies with
      // the arrival of the data: start, progress, progress, complete becomes start, progress,
      // complete.
      if (e.rfind("onLoad", 0) == 0 && (loader.empty() || loader.back() != e)) loader.push_back(e);
    }
    EXPECT_EQ(loader, c.loaderEvents) << c.path;
    EXPECT_TRUE(Has(client.events, c.end)) << c.path;
    // The load must end once; a second report of the same end would fail here.
    EXPECT_EQ(std::count(client.events.begin(), client.events.end(), c.end), 1) << c.path;
  }
}

TEST_P(HttpStreamTest, VariablesLoadsReportTheStatusBeforeTheData) {
  server_.Route("/vars", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, "a=1")); });
  // The request holds a pointer to the context, so it is declared outside the loop and only its
  // version changes.
  SecurityContext context;
  // The two values lie on either side of the limit: version 7 gets no status event, version 8
  // does.
  for (int version : {7, 8}) {
    RecordingStreamClient client;
    context.version = version;
    UrlStreamRequest request;
    request.flags = kRequestVariables;
    request.loadContext.context = &context;
    request.loadContext.kind = kLoadVariables;
    const std::string movie = Url("a.test", "/movie.vxm");  // the same domain: no policy needed
    // movie has to outlive the load, as only its characters are lent to the request.
    request.loadContext.requesterUrl = movie.c_str();
    Load(request, Url("a.test", "/vars"), &client);
    const auto status = std::find(client.events.begin(), client.events.end(), "onHTTPStatus 200");
    const auto complete = std::find(client.events.begin(), client.events.end(), "complete 200");
    ASSERT_NE(complete, client.events.end());
    if (version < 8) {
      EXPECT_EQ(status, client.events.end());
    } else {
      // Both iterators come from the same vector, so the smaller one is the earlier event. A
      // missing status would be end() and fail as well.
      EXPECT_LT(status, complete);
    }
  }
}

TEST_P(HttpStreamTest, RedirectsWithinAndAcrossDomains) {
  const std::string port = std::to_string(server_.port());
  const std::string scheme = GetParam() ? "https://" : "http://";
  server_.Route("/target", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, "landed")); });
  server_.Route("/same", [&](const TestHttpRequest&, TestHttpConnection& c) {
    // The location is absolute and repeats the server's port, since the scheme's default port is
    // not where the server listens.
    c.Send(TestHttpServer::Answer(302, "", "Location: " + scheme + "a.test:" + port + "/target\r\n"));
  });
  server_.Route("/other", [&](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(302, "", "Location: " + scheme + "b.test:" + port + "/target\r\n"));
  });
  server_.Route("/tofile", [](const TestHttpRequest&, TestHttpConnection& c) {
    // A redirect from the network to a local file must not be followed.
    c.Send(TestHttpServer::Answer(302, "", "Location: file:///etc/passwd\r\n"));
  });
  server_.Route("/noplace", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(302, "")); });
  struct Case {
    const char* path;
    const char* headerBlock;
    bool landed;
  };
  const Case cases[] = {
      {"/same", nullptr, true},
      {"/other", nullptr, true},  // followed by the client; the final URL is judged by the stream
      {"/same", "text/plain\r\nX-Mine: 1", true},  // custom headers: the stream restarts itself
      {"/other", "text/plain\r\nX-Mine: 1", false},  // another domain would need its headers policy
      {"/tofile", nullptr, false},
      {"/noplace", nullptr, false},
  };
  for (const Case& c : cases) {
    RecordingStreamClient client;
    UrlStreamRequest request;
    request.headerBlock = c.headerBlock;
    const std::string post = "p=1";
    // Cases with a header block are sent with a body, the others as plain requests; the length of
    // 3 is that of p=1.
    if (c.headerBlock != nullptr) {
      request.postData = reinterpret_cast<const uint8_t*>(post.c_str());
      request.postLength = 3;
    }
    Load(request, Url("a.test", c.path), &client);
    std::string trail;
    // The joined events go into the failure message, to show how far a load came.
    for (const std::string& e : client.events) trail += e + "; ";
    EXPECT_EQ(client.data == "landed", c.landed) << c.path << (c.headerBlock ? " with headers: " : ": ") << trail;
    EXPECT_EQ(Has(client.events, "complete 200"), c.landed) << c.path;
  }
  // With custom headers nothing follows a redirect but the stream: the
  // restarted request went to the same host and carried the headers again.
  const auto requests = server_.Requests();
  // Of the two cases with custom headers, the one within the domain reaches the target and the one
  // across domains does not, which makes exactly one.
  int carried = 0;
  for (const TestHttpRequest& r : requests) {
    if (r.path == "/target" && r.Has("x-mine")) ++carried;
  }
  EXPECT_EQ(carried, 1);
}

TEST_P(HttpStreamTest, ShutdownFailsEveryRunningFetchOnceAndWaitsBriefly) {
  server_.Route("/slow", [](const TestHttpRequest&, TestHttpConnection& c) {
    // At 10 bytes every 20 ms the announced million would take over half an hour, so the loads are
    // surely unfinished when the player goes. The Stopping check lets the handler end with the
    // server.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
    while (!c.Stopping()) {
      if (!c.Send(std::string(10, 'z'))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  RecordingStreamClient a, b;
  UrlStreamRequest request;
  const std::string url = Url("a.test", "/slow");
  request.url = url.c_str();
  OpenUrlStream(*player_, &a, request);
  OpenUrlStream(*player_, &b, request);
  const uint32_t start = timeGetTime();
  // Both answers must have begun before the shutdown, as the expected failures carry their status
  // of 200.
  while (!(Has(a.events, "open") && Has(b.events, "open")) && timeGetTime() - start < 5000) {
    globals_.streams->WaitForMessage(50);
    player_->DispatchStreamMessages();
  }
  const uint32_t before = timeGetTime();
  // The destructor reports to a and b, so it has to run while these locals still exist and not in
  // TearDown.
  player_.reset();
  // The bound is in milliseconds and covers both fetches together, although neither server handler
  // would end by itself in that time.
  EXPECT_LE(timeGetTime() - before, 2500u);
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), "fail 200"), 1);
  EXPECT_EQ(std::count(b.events.begin(), b.events.end(), "fail 200"), 1);
  EXPECT_FALSE(Has(a.events, "complete 200"));
}

TEST_P(HttpStreamTest, CancelledStreamsDropLateMessages) {
  server_.Route("/big", [](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000000\r\nConnection: close\r\n\r\n");
    // 300 blocks of 10000 bytes make up the announced length, and the pauses stretch them over at
    // least 1.5 s, which leaves time to cancel in the middle.
    for (int i = 0; i < 300 && !c.Stopping(); ++i) {
      if (!c.Send(std::string(10000, 'q'))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  UrlStreamRequest request;
  const std::string url = Url("a.test", "/big");
  request.url = url.c_str();
  UrlStream* stream = OpenUrlStream(*player_, &client_, request);
  ASSERT_NE(stream, nullptr);
  // The id is taken while the stream is alive, because the pointer is not used again after
  // OnError.
  const uint32_t id = stream->id();
  while (client_.data.empty()) {
    globals_.streams->WaitForMessage(50);
    player_->DispatchStreamMessages();
  }
  stream->OnError();  // e.g. the target clip went away
  const size_t seen = client_.data.size();
  // The pause gives the worker time to queue more data, so the next dispatch has late messages to
  // drop.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  player_->DispatchStreamMessages();
  EXPECT_EQ(client_.data.size(), seen);
  // The id no longer leads to a stream, which is how messages that arrive late can find no target.
  EXPECT_EQ(globals_.streams->Acquire(id), nullptr);
  EXPECT_EQ(std::count(client_.events.begin(), client_.events.end(), "fail 200"), 1);
}

// The generator turns the parameter into a readable suffix, so a failing test is listed as Http or
// Https and not by an index.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpStreamTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Https" : "Http"; });

TEST(HttpsTrustTest, AnUntrustedCertificateFailsTheLoad) {
  TestHttpServer server;
  ASSERT_TRUE(server.Start(true));
  server.Route("/x", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, "x")); });
  ResolveToLoopback(server.port(), {"a.test"});  // the system's trust only
  PlayerGlobals globals;
  // The client and the globals are declared outside the block, so both outlive the player that
  // uses them.
  RecordingStreamClient client;
  {
    Player player(&globals);
    ASSERT_TRUE(player.Init());
    UrlStreamRequest request;
    const std::string url = "https://a.test:" + std::to_string(server.port()) + "/x";
    request.url = url.c_str();
    UrlStream* stream = OpenUrlStream(player, &client, request);
    const uint32_t start = timeGetTime();
    while (!stream->done() && timeGetTime() - start < 10000) {
      globals.streams->WaitForMessage(50);
      player.DispatchStreamMessages();
    }
    EXPECT_TRUE(stream->done());
  }
  // Cleared after the player is gone, so no load of this test can still depend on the overrides.
  SetHttpTestOverrides(nullptr, nullptr);
  EXPECT_TRUE(client.data.empty());
  // The handshake fails before an HTTP status exists, hence the 0, and the body of the route never
  // reaches the client.
  EXPECT_TRUE(Has(client.events, "fail 0"));
}

}  // namespace
}  // namespace vxm::test
