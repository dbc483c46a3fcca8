/*
 * Tests who may read data from where, first by single decisions and then by whole loads. The first
 * test puts a table of requests straight to CheckDataAccess without a policy loader. The fixture
 * tests send variables loads through OpenUrlStream to a loopback server that answers as both
 * a.test and b.test. They set their routes first, since the handlers decide which host publishes a
 * policy, then call Load and judge by the events it returns and by the server's request counts.
 * Load drives everything by hand: a stream advances only while its loop dispatches messages and
 * services the policy loader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "player/actions/url_requests.h"
#include "player/security/access_request.h"
#include "player/security/policy_loader.h"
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

TEST(DataAccessTest, DecisionsThatNeedNoPolicy) {
  PlayerGlobals globals;
  Player player(&globals);
  ASSERT_TRUE(player.Init());
  struct Case {
    uint8_t sandbox;
    bool system;
    const char* requester;
    const char* target;
    // How close the hosts must be: x.w.example may read from y.w.example under kAccessSuperdomain,
    // but not under kAccessExact.
    int32_t mode;
    int answer;  // 1 allowed, 0 denied
  };
  // The rows pin down what counts as the same place: h.example and h.example:80 match for http,
  // https may read http but not the reverse, and a target without a scheme passes as the movie's
  // own.
  const Case cases[] = {
      {kSandboxRemote, true, "http://s.example/ui.vxm", "http://o.example/x", kAccessExact, 1},
      {kSandboxLocalWithFile, false, "file:///tmp/m.vxm", "http://o.example/x", kAccessExact, 1},
      {kSandboxLocalTrusted, false, "file:///tmp/m.vxm", "http://o.example/x", kAccessExact, 1},
      {kSandboxRemote, false, "http://h.example/m.vxm", "http://h.example:80/data.txt", kAccessExact, 1},
      {kSandboxRemote, false, "http://x.w.example/m.vxm", "http://y.w.example/d", kAccessSuperdomain, 1},
      {kSandboxRemote, false, "http://x.w.example/m.vxm", "http://y.w.example/d", kAccessExact, 0},
      {kSandboxRemote, false, "http://h.example/m.vxm", "https://h.example/d", kAccessExact, 0},  // needs a policy
      {kSandboxRemote, false, "https://h.example/m.vxm", "http://h.example/d", kAccessExact, 1},
      {kSandboxRemote, false, "http://h.example/m.vxm", "file:///etc/passwd", kAccessExact, 0},
      {kSandboxRemote, false, "http://h.example/m.vxm", "xmlsocket://h.example", kAccessExact, 0},
      // A socket of the movie's own host still needs its policy (no loader here: denied).
      {kSandboxRemote, false, "http://h.example/m.vxm", "xmlsocket://h.example:5000", kAccessExact, 0},
      {kSandboxRemote, false, "http://h.example/m.vxm", "xmlsocket://h.example:5000", kAccessSuperdomain, 0},
      {kSandboxLocalWithNetwork, false, "file:///tmp/m.vxm", "file:///tmp/d.txt", kAccessExact, 1},
      {kSandboxLocalWithNetwork, false, "file:///tmp/m.vxm", "http://h.example/d", kAccessExact, 0},
      {kSandboxRemote, false, "http://h.example/m.vxm", "relative.txt", kAccessExact, 1},
  };
  for (const Case& c : cases) {
    SecurityContext context;
    context.sandboxType = c.sandbox;
    context.system = c.system;
    context.version = 8;
    int answers = 0;
    // Starts at -1, so a callback that never runs matches neither 0 nor 1.
    int answer = -1;
    // The callback writes to this iteration's locals by reference, so it must run before the loop
    // body ends; the null loader below leaves nothing to wait for.
    auto* request = new AccessRequest(
        &player, &context, [&](AccessRequest&, bool allowed) { ++answers, answer = allowed ? 1 : 0; }, c.requester,
        c.target, c.mode, true, false);
    CheckDataAccess(request, nullptr);
    EXPECT_EQ(answers, 1) << c.requester << " -> " << c.target;  // exactly once, at once
    EXPECT_EQ(answer, c.answer) << c.requester << " -> " << c.target;
  }
}

class CrossDomainLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(false));
    port_ = std::to_string(server_.port());
    // Both names lead to the one server, which tells them apart by the Host header alone.
    ResolveToLoopback(server_.port(), {"a.test", "b.test"});
    player_ = std::make_unique<Player>(&globals_);
    ASSERT_TRUE(player_->Init());
    policies_ = std::make_unique<PolicyLoader>(player_.get());
    context_.version = 8;
    context_.exactDomains = true;
    // Answers for either host, so "a=1" arriving from b.test means the load was let through.
    server_.Route("/vars.txt", [](const TestHttpRequest&, TestHttpConnection& c) { c.Send(TestHttpServer::Answer(200, "a=1")); });
  }
  void TearDown() override {
    // The loader was built on a pointer to the player, so it goes first.
    policies_.reset();
    player_.reset();
    server_.Stop();
    // The overrides belong to the HTTP client and not to the fixture; left in place they would
    // reach into later tests.
    SetHttpTestOverrides(nullptr, nullptr);
  }
  // b.test publishes a policy for a.test (its X-Mine header too); a.test publishes none.
  void ServePolicyOfBForA() {
    server_.Route("/crossdomain.xml", [](const TestHttpRequest& r, TestHttpConnection& c) {
      // A prefix test, because the header also carries the port, as in "b.test:8123".
      if (r.Header("host").rfind("b.test", 0) == 0) {
        c.Send(TestHttpServer::Answer(200,
                                      "<cross-domain-policy><allow-access-from domain=\"a.test\"/>"
                                      "<allow-http-request-headers-from domain=\"a.test\" headers=\"X-Mine\"/>"
                                      "</cross-domain-policy>",
                                      "Content-Type: text/xml\r\n"));
      } else {
        c.Send(TestHttpServer::Answer(404, ""));
      }
    });
  }
  std::string Url(const char* host, const char* path) { return std::string("http://") + host + ":" + port_ + path; }
  // A variables load by a movie of a.test; the client's events.
  std::vector<std::string> Load(const std::string& url, const char* headerBlock = nullptr) {
    struct Client : RecordingStreamClient {
      PolicyLoader* loader = nullptr;
      PolicyLoader* Policies() override { return loader; }
      void RefuseTarget(UrlStream&) override { events.push_back("refused"); }
    } client;
    client.loader = policies_.get();
    // The request keeps only a pointer to these characters, so the string needs a name that lives
    // as long as the loop.
    const std::string requester = Url("a.test", "/movie.vxm");
    UrlStreamRequest request;
    request.url = url.c_str();
    request.flags = kRequestVariables;
    request.loadContext.context = &context_;
    request.loadContext.kind = kLoadVariables;
    request.loadContext.requesterUrl = requester.c_str();
    const std::string post = "p=1";
    // A header block turns the load into a post of the three bytes "p=1"; without one there is no
    // body.
    if (headerBlock != nullptr) {
      request.headerBlock = headerBlock;
      request.postData = reinterpret_cast<const uint8_t*>(post.c_str());
      request.postLength = 3;
    }
    UrlStream* stream = OpenUrlStream(*player_, &client, request);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value; the loop
    // below checks for null itself.
    EXPECT_NE(stream, nullptr);
    const uint32_t start = timeGetTime();
    // Gives up after ten seconds. The unsigned difference stays right when the clock wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    while (stream != nullptr && !stream->done() && timeGetTime() - start < 10000) {
      globals_.streams->WaitForMessage(50);
      player_->DispatchStreamMessages();
      policies_->Service();
    }
    // The body becomes one last event, such as "data a=1"; an empty body adds none.
    if (!client.data.empty()) client.events.push_back("data " + client.data);
    return client.events;
  }
  static bool Has(const std::vector<std::string>& events, const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
  }

  TestHttpServer server_;
  std::string port_;
  PlayerGlobals globals_;
  std::unique_ptr<Player> player_;
  std::unique_ptr<PolicyLoader> policies_;
  SecurityContext context_;
};

TEST_F(CrossDomainLoadTest, AnotherDomainsDataNeedsItsPolicy) {
  ServePolicyOfBForA();
  auto same = Load(Url("a.test", "/vars.txt"));
  EXPECT_TRUE(Has(same, "data a=1"));
  EXPECT_EQ(server_.CountRequests("/crossdomain.xml"), 0);  // same domain: no policy asked

  auto first = Load(Url("b.test", "/vars.txt"));
  auto second = Load(Url("b.test", "/vars.txt?again"));
  EXPECT_TRUE(Has(first, "data a=1"));
  EXPECT_TRUE(Has(second, "data a=1"));
  EXPECT_EQ(server_.CountRequests("/crossdomain.xml"), 1);  // one fetch per policy URL
  // Covers the three loads together: the one from a.test started no fetch, and the second from
  // b.test reused the first one's policy.
  EXPECT_EQ(policies_->fetchCount(), 1);
}

TEST_F(CrossDomainLoadTest, WithoutAPolicyTheLoadIsRefused) {
  // The fetch itself succeeds with status 200, so the refusal has to come from a body that holds
  // no policy.
  server_.Route("/crossdomain.xml", [](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(200, "<html>no</html>"));
  });
  auto events = Load(Url("b.test", "/vars.txt"));
  EXPECT_TRUE(Has(events, "refused"));
  EXPECT_FALSE(Has(events, "data a=1"));
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("fail", 0) == 0; }), 1);
}

TEST_F(CrossDomainLoadTest, APolicyReachedThroughARedirectToAnotherDomainIsUnusable) {
  server_.Route("/crossdomain.xml", [this](const TestHttpRequest& r, TestHttpConnection& c) {
    if (r.Header("host").rfind("b.test", 0) == 0) {
      // The file at the end of the redirect would admit every domain, so only the change of host
      // can explain the refusal.
      c.Send(TestHttpServer::Answer(302, "", "Location: " + Url("a.test", "/open.xml") + "\r\n"));
    } else {
      c.Send(TestHttpServer::Answer(404, ""));
    }
  });
  server_.Route("/open.xml", [](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(200, "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>"));
  });
  auto events = Load(Url("b.test", "/vars.txt"));
  EXPECT_TRUE(Has(events, "refused"));
  EXPECT_FALSE(Has(events, "data a=1"));
}

TEST_F(CrossDomainLoadTest, CustomHeadersFollowARedirectOnlyWithTheHeadersPolicy) {
  ServePolicyOfBForA();
  // The hop is on the movie's own domain, so the first request needs no policy and the question
  // arises only at the redirect.
  server_.Route("/hop", [this](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(302, "", "Location: " + Url("b.test", "/vars.txt") + "\r\n"));
  });
  auto allowed = Load(Url("a.test", "/hop"), "text/plain\r\nX-Mine: 1");
  EXPECT_TRUE(Has(allowed, "data a=1"));
  // The same policy still opens b.test's data to a.test; X-Other is missing from its headers list,
  // and that alone makes the difference from the load above.
  auto refused = Load(Url("a.test", "/hop"), "text/plain\r\nX-Other: 1");
  EXPECT_TRUE(Has(refused, "refused"));
  EXPECT_FALSE(Has(refused, "data a=1"));
}

}  // namespace
}  // namespace vxm::test
