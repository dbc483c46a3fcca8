/*
 * Tests the policy loader against live loopback servers, over HTTP and over plain sockets. Ask()
 * hands an access request to CheckDataAccess and returns an Answer that the request's callback
 * fills in, either at once or in a later frame; Pump() plays those frames by dispatching stream
 * messages and servicing the loader. Policies are remembered by the player's loader, so Fresh()
 * builds a new player when a case must start with none known, while the servers and their request
 * counts carry on. The socket tests add a second server that takes the role of the master policy
 * port.
 */
#include "player/security/policy_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/actions/url_requests.h"
#include "player/security/access_request.h"
#include "player/security/security_registry.h"
#include "platform/system/clock.h"
#include "platform/net/http_fetch.h"
#include "platform/system/periodic_timer.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "net/stream_registry.h"
#include "core/script/security_context.h"
#include "tests/net/loopback_hosts.h"
#include "tests/net/test_http_server.h"
#include "tests/player/security/test_socket_policy_server.h"

namespace vxm::test {
namespace {

// Ends in CRLF so that further header lines can be appended directly behind it.
constexpr const char* kPolicyType = "Content-Type: text/xml\r\n";

std::string Policy(const std::string& entries) { return "<cross-domain-policy>" + entries + "</cross-domain-policy>"; }

// The answer of one access request (-1 while it waits).
struct Answer {
  int value = -1;
  // Counted apart from the value, so a test can tell a request answered twice from one answered
  // once. Pump waits on this count.
  int calls = 0;
};

// globals_ is declared before player_ because each player keeps a pointer to it. loader_ is
// borrowed from the current player and goes stale when that player is reset.
class PolicyLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start(false));
    port_ = std::to_string(server_.port());
    // Names have to resolve before the first request. a.test and b.test are unrelated hosts, while
    // x.w.test and y.w.test are siblings under w.test, which the legacy-matching tests need.
    ResolveToLoopback(server_.port(), {"a.test", "b.test", "x.w.test", "y.w.test"});
    Fresh();
  }
  // A new player (and loader) for the next case; the servers stay.
  void Fresh() {
    // The old player is destroyed first; assigning the new one directly would construct it while
    // the old one still used the same globals.
    player_.reset();
    player_ = std::make_unique<Player>(&globals_);
    ASSERT_TRUE(player_->Init());
    loader_ = player_->policyLoader();
    ASSERT_NE(loader_, nullptr);
    // Zero means no master port was chosen, and the loader keeps its own. A new loader knows
    // nothing of an earlier setting, so the port is given again each time.
    if (masterPort_ != 0) loader_->SetMasterSocketConnectPort(masterPort_);
    // Some tests copy a record of version 6 over this context, so it is put back to an
    // exact-domain movie of version 8.
    context_ = SecurityContext{};
    context_.version = 8;
    context_.exactDomains = true;
  }
  void TearDown() override {
    // The player goes before the server, so that the loader does not outlive what it fetches from.
    // The HTTP overrides are cleared last, to keep them out of later tests.
    player_.reset();
    server_.Stop();
    SetHttpTestOverrides(nullptr, nullptr);
  }

  std::string Url(const char* host, const std::string& path) {
    return std::string("http://") + host + ":" + port_ + path;
  }
  void ServePolicy(const std::string& path, const std::string& body, const std::string& headers = kPolicyType) {
    // The handler runs after this function has returned, so it holds its own copies of body and
    // headers.
    server_.Route(path, [body, headers](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, body, headers));
    });
  }
  // A data-access request of a movie of a.test (or requester) to target,
  // handed to the loader as the same-domain shortcut would.
  std::shared_ptr<Answer> Ask(const std::string& target, const std::string& requester = "",
                              int32_t mode = kAccessExactLegacy, const char* address = nullptr) {
    // Shared between the test and the callback, so the result stays readable after the request, or
    // even the whole player, is gone.
    auto answer = std::make_shared<Answer>();
    const std::string from = requester.empty() ? Url("a.test", "/movie.vxm") : requester;
    auto* r = new AccessRequest(
        player_.get(), &context_,
        [answer](AccessRequest&, bool allowed) {
          answer->value = allowed ? 1 : 0;
          ++answer->calls;
        },
        from.c_str(), target.c_str(), mode, true, false);
    // The address must be set before the request is handed over below: a request whose policy is
    // known is answered inside that call.
    if (address != nullptr) {
      r->address = address;
      r->addressState = 1;
    }
    // The request is given away here; the fixture neither deletes it nor touches it afterwards.
    CheckDataAccess(r, loader_);
    return answer;
  }
  // Runs frames until every answer has come (or 10 s passed).
  void Pump(const std::vector<std::shared_ptr<Answer>>& answers, uint32_t limitMs = 10000) {
    // The elapsed time is an unsigned difference, which stays right when the millisecond counter
    // wraps. Running out of time is no failure here: the answers keep -1 and zero calls, and the
    // caller's expectations catch that. An empty list returns at once.
    const uint32_t start = timeGetTime();
    for (;;) {
      bool all = true;
      for (auto& a : answers) all = all && a->calls > 0;
      if (all || timeGetTime() - start > limitMs) return;
      // The wait is short and the loader is serviced even if no message came, so its timeouts are
      // noticed on a silent connection too.
      globals_.streams->WaitForMessage(10);
      player_->DispatchStreamMessages();
      loader_->Service();
    }
  }
  int AskAndWait(const std::string& target) {
    auto a = Ask(target);
    Pump({a});
    EXPECT_EQ(a->calls, 1) << target;
    return a->value;
  }

  TestHttpServer server_;
  std::string port_;
  PlayerGlobals globals_;
  std::unique_ptr<Player> player_;
  PolicyLoader* loader_ = nullptr;
  SecurityContext context_;
  int32_t masterPort_ = 0;
};

// Both requests are made before a frame has run, so the second joins the fetch the first one
// caused. The third is read without Pump, which shows that a known policy answers inside Ask.
TEST_F(PolicyLoaderTest, TwoRequestsInOneFrameWaitForOneFetch) {
  ServePolicy("/crossdomain.xml", Policy("<allow-access-from domain=\"a.test\"/>"));
  auto first = Ask(Url("b.test", "/one.txt"));
  auto second = Ask(Url("b.test", "/two.txt"));
  EXPECT_EQ(first->calls + second->calls, 0);  // both wait for the file
  Pump({first, second});
  EXPECT_EQ(first->value, 1);
  EXPECT_EQ(second->value, 1);
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(server_.CountRequests("/crossdomain.xml"), 1);
  // Known now: decided at once.
  auto third = Ask(Url("b.test", "/three.txt"));
  EXPECT_EQ(third->value, 1);
  EXPECT_EQ(server_.CountRequests("/crossdomain.xml"), 1);
}

TEST_F(PolicyLoaderTest, APolicyFileCoversItsFolderOnly) {
  ServePolicy("/a/crossdomain.xml", Policy("<allow-access-from domain=\"*\"/>"));
  // The root file is missing, so a grant can come only from the file in /a/.
  server_.Route("/crossdomain.xml", [](const TestHttpRequest&, TestHttpConnection& c) {
    c.Send(TestHttpServer::Answer(404, ""));
  });
  loader_->LoadPolicyFile(Url("b.test", "/a/crossdomain.xml").c_str(), &context_);
  struct Case {
    const char* path;
    int allowed;
  };
  // The last path looks as if it lay in /a/, but with %2f decoded it reads /a/../c.txt, which is
  // /c.txt and outside the folder.
  const Case cases[] = {{"/a/b.txt", 1}, {"/a/deep/er.txt", 1}, {"/c.txt", 0}, {"/a/..%2fc.txt", 0}};
  for (const Case& c : cases) EXPECT_EQ(AskAndWait(Url("b.test", c.path)), c.allowed) << c.path;
}

TEST_F(PolicyLoaderTest, ContentTypesAPolicyMayBeServedWith) {
  struct Case {
    const char* headers;
    int allowed;
  };
  const Case cases[] = {
      {"Content-Type: text/xml\r\n", 1},
      {"Content-Type: text/x-cross-domain-policy; charset=utf-8\r\n", 1},
      {"Content-Type: application/xml\r\n", 1},
      {"Content-Type: application/xhtml+xml\r\n", 1},
      {"Content-Type: image/png\r\n", 0},
      {"Content-Type: application/octet-stream\r\n", 0},
      {"", 0},  // no Content-Type at all
  };
  for (const Case& c : cases) {
    // Without a new player the policy remembered from the first row would decide the other rows.
    Fresh();
    ServePolicy("/crossdomain.xml", Policy("<allow-access-from domain=\"a.test\"/>"), c.headers);
    EXPECT_EQ(AskAndWait(Url("b.test", "/d.txt")), c.allowed) << c.headers;
  }
}

TEST_F(PolicyLoaderTest, AnUntypedPolicyStillCountsForSiteControlAndTheIdentPath) {
  ServePolicy("/crossdomain.xml",
              Policy("<site-control permitted-cross-domain-policies=\"master-only\"/>"
                     "<allow-access-from domain=\"a.test\"/>"),
              "");
  // The file's grant does not reach an ordinary path when the response had no Content-Type,
  // although its site-control still sets the host's meta-policy, as checked below.
  EXPECT_EQ(AskAndWait(Url("b.test", "/d.txt")), 0);
  // The ident path is the exception that accepts the untyped grant. The next line shows that
  // letter case and a query string make no difference.
  EXPECT_EQ(AskAndWait(Url("b.test", "/qmr/ident")), 1);
  EXPECT_EQ(AskAndWait(Url("b.test", "/QMR/Ident?x=1")), 1);
  // The list runs newest first, so the back is the first policy created, here the master.
  const PolicyRecord* master = loader_->policies().back();
  ASSERT_NE(master->domain, nullptr);
  EXPECT_EQ(master->domain->httpMeta.value, kMetaMasterOnly);
  EXPECT_EQ(master->domain->httpMeta.source, kMetaFromMasterPolicy);
  EXPECT_TRUE(master->noContentType);
}

TEST_F(PolicyLoaderTest, MetaPoliciesDecideWhetherOtherPolicyFilesCount) {
  struct Case {
    const char* metaHeader;  // on the master's response
    const char* siteControl;  // in the master
    const char* subType;      // content type of the explicit file
    int allowed;
  };
  const Case cases[] = {
      {"", "", "text/xml", 1},                          // default: all
      {"master-only, all", "", "text/xml", 0},          // the greater value wins
      {"all", "", "text/xml", 1},
      {"none", "", "text/xml", 0},
      {"", "master-only", "text/xml", 0},
      {"", "by-content-type", "text/xml", 0},
      {"", "by-content-type", "text/x-cross-domain-policy", 1},
      {"", "none", "text/xml", 0},
  };
  for (const Case& c : cases) {
    Fresh();
    std::string masterHeaders = kPolicyType;
    if (c.metaHeader[0] != 0) masterHeaders += std::string("X-Permitted-Cross-Domain-Policies: ") + c.metaHeader + "\r\n";
    std::string site;
    if (c.siteControl[0] != 0) site = std::string("<site-control permitted-cross-domain-policies=\"") + c.siteControl + "\"/>";
    // The master grants only nobody.test, so an allowed a.test can come only from /sub/policy.xml,
    // and a refusal shows that the meta-policy ruled that file out.
    ServePolicy("/crossdomain.xml", Policy(site + "<allow-access-from domain=\"nobody.test\"/>"), masterHeaders);
    ServePolicy("/sub/policy.xml", Policy("<allow-access-from domain=\"a.test\"/>"),
                std::string("Content-Type: ") + c.subType + "\r\n");
    loader_->LoadPolicyFile(Url("b.test", "/sub/policy.xml").c_str(), &context_);
    EXPECT_EQ(AskAndWait(Url("b.test", "/sub/data.txt")), c.allowed)
        << "header '" << c.metaHeader << "' site-control '" << c.siteControl << "' " << c.subType;
  }
}

TEST_F(PolicyLoaderTest, ANoneThisResponseHeaderMakesThatFileUnusable) {
  // The body would grant a.test, so the refusal is the header's doing.
  ServePolicy("/crossdomain.xml", Policy("<allow-access-from domain=\"a.test\"/>"),
              std::string(kPolicyType) + "X-Permitted-Cross-Domain-Policies: none-this-response\r\n");
  EXPECT_EQ(AskAndWait(Url("b.test", "/d.txt")), 0);
}

TEST_F(PolicyLoaderTest, AHostWhoseMetaPolicyIsNoneGetsNoFetch) {
  ServePolicy("/crossdomain.xml", Policy("<allow-access-from domain=\"a.test\"/>"));
  SecurityDomain* record = player_->securityRegistry()->FindDomainByName(Url("b.test", "/").c_str());
  ASSERT_NE(record, nullptr);
  // The meta-policy is written on the host's record before any request, so the loader has to
  // consult it before it fetches. The count of zero below proves that it did.
  record->httpMeta = MetaPolicy{kMetaNone, kMetaFromHeader};
  EXPECT_EQ(AskAndWait(Url("b.test", "/d.txt")), 0);
  EXPECT_EQ(server_.CountRequests("/crossdomain.xml"), 0);
}

TEST_F(PolicyLoaderTest, LoadPolicyFileTakesOnlyWhatItMayFetch) {
  loader_->LoadPolicyFile(("http://b.test:" + port_ + "/p.xml").c_str(), &context_);
  loader_->LoadPolicyFile(("http://b.test:" + port_ + "/p.xml").c_str(), &context_);  // known already
  loader_->LoadPolicyFile("http://b.test:25/mail.xml", &context_);                   // refused port
  loader_->LoadPolicyFile("file:///tmp/p.xml", &context_);                             // not a network URL
  loader_->LoadPolicyFile("xmlsocket://b.test:5000", &context_);                       // remembered, not loaded
  loader_->LoadPolicyFile("xmlsocket://B.test:6000", &context_);                       // same host: ignored
  loader_->LoadPolicyFile("http://b.test:80/q.xml", &context_);
  auto list = loader_->policies();
  // Seven calls leave two records: the repeated URL, the mail port, the file URL and both
  // xmlsocket calls add nothing to the list.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->url, "http://b.test/q.xml");  // newest first, default port removed
  EXPECT_TRUE(list[0]->explicitFile);
  EXPECT_FALSE(list[0]->master);
  EXPECT_EQ(list[1]->url, "http://b.test:" + port_ + "/p.xml");
  // Naming a policy file does not load it. No request needed it and no frame ran, so it is still
  // new.
  EXPECT_EQ(list[1]->state, kPolicyNew);
}

TEST_F(PolicyLoaderTest, ANonMasterPolicyWaitsForTheMastersMetaPolicy) {
  // The explicit file answers at once; the master only after a while.
  ServePolicy("/sub/policy.xml", Policy("<allow-access-from domain=\"a.test\"/>"));
  server_.Route("/crossdomain.xml", [](const TestHttpRequest&, TestHttpConnection& c) {
    // The delay lets the explicit file, which grants a.test, arrive first. A loader that judged by
    // it alone would answer 1 before the master's master-only came in.
    SleepMs(300);
    c.Send(TestHttpServer::Answer(
        200, Policy("<site-control permitted-cross-domain-policies=\"master-only\"/>"), kPolicyType));
  });
  loader_->LoadPolicyFile(Url("b.test", "/sub/policy.xml").c_str(), &context_);
  auto a = Ask(Url("b.test", "/sub/data.txt"));
  Pump({a});
  EXPECT_EQ(a->value, 0);
  EXPECT_EQ(server_.CountRequests("/crossdomain.xml"), 1);
  auto list = loader_->policies();
  for (const PolicyRecord* p : list) {
    if (p->explicitFile) {
      // The file was fetched but overruled, so it ends as unusable and not as failed.
      EXPECT_EQ(p->state, kPolicyUnusable);
    }
  }
}

// Socket policies: a master on the test's own port stands for port 843.
class SocketPolicyTest : public PolicyLoaderTest {
 protected:
  // The base SetUp has already built a player while masterPort_ was still 0, so this first loader
  // is given the port by hand. Later calls of Fresh take it from masterPort_.
  void SetUp() override {
    PolicyLoaderTest::SetUp();
    ASSERT_TRUE(master_.Start());
    masterPort_ = master_.port();
    loader_->SetMasterSocketConnectPort(masterPort_);
  }
  void TearDown() override {
    PolicyLoaderTest::TearDown();
    master_.Stop();
  }
  std::string Socket(int port) { return "xmlsocket://127.0.0.1:" + std::to_string(port); }
  TestSocketPolicyServer master_;
};

TEST_F(SocketPolicyTest, TheMasterPolicyGrantsItsPorts) {
  master_.SetReply(Policy("<allow-access-from domain=\"a.test\" to-ports=\"5000-6000,80\"/>"), true);
  struct Case {
    int port;
    int allowed;
  };
  // 5000 and 5999 lie in the range 5000-6000 and 80 is listed by itself; 7000 is in neither.
  const Case cases[] = {{5000, 1}, {5999, 1}, {80, 1}, {7000, 0}};
  std::vector<std::shared_ptr<Answer>> answers;
  // All requests are made before the first frame, so they have to share one master connection.
  for (const Case& c : cases) answers.push_back(Ask(Socket(c.port)));
  Pump(answers);
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i]->calls, 1) << cases[i].port;
    EXPECT_EQ(answers[i]->value, cases[i].allowed) << cases[i].port;
  }
  EXPECT_EQ(master_.requests(), 1);  // one master for the host
  const PolicyRecord* master = loader_->policies().back();
  EXPECT_TRUE(master->master);
  EXPECT_EQ(master->address, "127.0.0.1");
  EXPECT_EQ(master->domain->socketAddress, "127.0.0.1");
  // The reply held no site-control, and the host's socket meta-policy stands at all.
  EXPECT_EQ(master->domain->socketMeta.value, kMetaAll);
}

TEST_F(SocketPolicyTest, RepliesThatFailOrCount) {
  struct Case {
    std::string reply;
    bool withZero;
    int allowed;
    int32_t state;
    int32_t error;
  };
  const std::string grant = Policy("<allow-access-from domain=\"a.test\" to-ports=\"*\"/>");
  // The padded rows pin the size limit to the byte. The third sends 20481 bytes and is too large;
  // the fourth pads to 20479, and its closing zero makes 20480, which still counts. The last row
  // is what a web server on that port might say: a complete reply, but no policy.
  const Case cases[] = {
      {grant, true, 1, kPolicyUsable, kPolicyNoError},
      {grant, false, 1, kPolicyUsable, kPolicyNoError},  // closed without a zero byte: still a reply
      {grant + std::string(20481 - grant.size(), ' '), false, 0, kPolicyUnusable, kPolicyReplyTooLarge},
      {grant + std::string(20480 - grant.size() - 1, ' '), true, 1, kPolicyUsable, kPolicyNoError},  // 20480 with the zero
      {"HTTP/1.0 400 Bad Request\r\n\r\n", false, 0, kPolicyUnusable, kPolicyReplyNotPolicy},
  };
  for (const Case& c : cases) {
    Fresh();
    master_.SetReply(c.reply, c.withZero);
    auto a = Ask(Socket(5000));
    Pump({a});
    EXPECT_EQ(a->value, c.allowed) << c.reply.size() << (c.withZero ? " +0" : "");
    const PolicyRecord* master = loader_->policies().back();
    EXPECT_EQ(master->state, c.state) << c.reply.size();
    EXPECT_EQ(master->error, c.error) << c.reply.size();
    // Whatever the outcome, the connection must be given up once the reply has been judged.
    EXPECT_EQ(loader_->socketConnectionCount(), 0);
  }
}

TEST_F(SocketPolicyTest, ASilentImplicitMasterTimesOut) {
  master_.SetMode(TestSocketPolicyServer::kSilent);
  // Far below Pump's limit of 10 seconds, so the loader's own timeout is what ends the wait.
  loader_->SetImplicitTimeout(300);
  const uint32_t start = timeGetTime();
  auto a = Ask(Socket(5000));
  Pump({a});
  EXPECT_EQ(a->value, 0);
  EXPECT_GE(timeGetTime() - start, 300u);
  const PolicyRecord* master = loader_->policies().back();
  EXPECT_TRUE(master->timedOut);
  // No reply ever came, so the state is failed; unusable is for replies that arrived and were
  // turned down.
  EXPECT_EQ(master->state, kPolicyFailed);
  EXPECT_EQ(loader_->socketConnectionCount(), 0);
}

TEST_F(SocketPolicyTest, AfterAMasterThatAllowsAllThePortsOwnPolicyIsAsked) {
  TestSocketPolicyServer own;
  ASSERT_TRUE(own.Start());
  // The grant names this server's own port only. The master below grants nothing itself, so the
  // answer 1 can come only from here.
  own.SetReply(Policy("<allow-access-from domain=\"a.test\" to-ports=\"" + std::to_string(own.port()) + "\"/>"), true);
  master_.SetReply(Policy("<site-control permitted-cross-domain-policies=\"all\"/>"), true);
  auto a = Ask(Socket(own.port()));
  Pump({a});
  EXPECT_EQ(a->value, 1);
  EXPECT_EQ(own.requests(), 1);
  // A master that says nothing about meta-policies leaves the other ports alone.
  Fresh();
  // The port's own server would still grant, but master-only keeps it from being asked: its count
  // stays at the 1 left from the first half.
  master_.SetReply(Policy("<site-control permitted-cross-domain-policies=\"master-only\"/>"), true);
  auto b = Ask(Socket(own.port()));
  Pump({b});
  EXPECT_EQ(b->value, 0);
  EXPECT_EQ(own.requests(), 1);
  own.Stop();
}

TEST_F(SocketPolicyTest, LegacyQuestionForSiblingHostsOfOldMovies) {
  // No master answers (a closed port): nothing but the question can allow.
  TcpSocket probe;
  // Listening briefly yields a port number that was free; once closed, nothing listens there and a
  // master connection finds no one.
  ASSERT_TRUE(probe.ListenLoopback());
  const uint16_t closed = probe.port();
  probe.Close();
  struct Case {
    int32_t setting;  // LegacyDomainMatching: 0 ask, 2 deny, 3 allow
    int32_t mode;
    const char* address;
    bool asked;
    int allowedAfterAnswer;  // the user's answer is yes
  };
  const Case cases[] = {
      {3, kAccessExactLegacy, "127.0.0.1", false, 1},
      {2, kAccessExactLegacy, "127.0.0.1", false, 0},
      {0, kAccessExactLegacy, "127.0.0.1", true, 1},
      {0, kAccessExact, "127.0.0.1", false, 0},  // mode 1 never asks
      {0, kAccessExactLegacy, nullptr, false, 0},  // no known address
  };
  for (const Case& c : cases) {
    Fresh();
    // Fresh has just set the fixture's working master port, so the closed one has to be put in
    // after it.
    loader_->SetMasterSocketConnectPort(closed);
    // The globals survive Fresh, so each case sets this value anew.
    globals_.settings.legacyDomainMatching = c.setting;
    SecurityRegistry* registry = player_->securityRegistry();
    UrlString movie;
    movie.text.SetText("http://x.w.test/m.vxm");
    movie.Parse();
    // Version 6 does not match exact hosts, which makes x.w.test and y.w.test siblings that the
    // legacy rule can apply to.
    SecurityContextRecord* record = registry->FindOrCreateContext(movie, 6, false, kLocalFileAccess);
    ASSERT_NE(record, nullptr);
    int questions = 0;
    std::string asked;
    registry->askLegacyQuestion = [&](SecurityDomain*, const std::string& from, const std::string& to) {
      ++questions;
      asked = from + " " + to;
    };
    context_ = *record;
    auto first = Ask("xmlsocket://y.w.test:5000", "http://x.w.test/m.vxm", c.mode, c.address);
    auto second = Ask("xmlsocket://y.w.test:5001", "http://x.w.test/m.vxm", c.mode, c.address);
    // When a question is expected, the requests cannot finish by themselves and Pump always uses
    // up its limit, so that limit is kept short. In the other cases it returns as soon as both are
    // answered.
    Pump({first, second}, c.asked ? 1500 : 10000);
    EXPECT_EQ(questions, c.asked ? 1 : 0) << c.setting << " mode " << c.mode;
    if (c.asked) {
      EXPECT_EQ(asked, "x.w.test y.w.test");
      EXPECT_EQ(first->calls + second->calls, 0);  // both wait for the one answer
      // One settlement answers both requests on the spot; no frame runs between this and the
      // checks below.
      record->Domain(0)->SettleWaiting(true);
    }
    EXPECT_EQ(first->value, c.allowedAfterAnswer) << c.setting << " mode " << c.mode;
    EXPECT_EQ(second->value, c.allowedAfterAnswer);
    EXPECT_EQ(first->calls, 1);
  }
}

// The movie is again version 6 and its host a sibling of the target, but the target is an HTTP
// URL. No policy is served, so the request is refused without a question.
TEST_F(PolicyLoaderTest, AnHttpLoadFromASiblingHostNeverAsks) {
  UrlString movie;
  movie.text.SetText(Url("x.w.test", "/m.vxm").c_str());
  movie.Parse();
  SecurityContextRecord* record = player_->securityRegistry()->FindOrCreateContext(movie, 6, false, kLocalFileAccess);
  int questions = 0;
  player_->securityRegistry()->askLegacyQuestion = [&](SecurityDomain*, const std::string&, const std::string&) {
    ++questions;
  };
  context_ = *record;
  auto a = Ask(Url("y.w.test", "/d.txt"), Url("x.w.test", "/m.vxm"));
  Pump({a});
  EXPECT_EQ(a->value, 0);
  EXPECT_EQ(questions, 0);
}

TEST_F(PolicyLoaderTest, ShutdownDropsWaitingRequestsUnanswered) {
  server_.Route("/crossdomain.xml", [](const TestHttpRequest&, TestHttpConnection& c) {
    // Holds the reply back for up to 100 times 10 ms, about a second, so the player goes away
    // while the request still waits. Watching Stopping() lets the server shut down without sitting
    // out the whole delay.
    for (int i = 0; i < 100 && !c.Stopping(); ++i) SleepMs(10);
    c.Send(TestHttpServer::Answer(200, Policy("<allow-access-from domain=\"*\"/>"), kPolicyType));
  });
  auto a = Ask(Url("b.test", "/d.txt"));
  loader_->Service();
  player_.reset();
  // The policy would have granted everyone, yet the callback must not run during shutdown. The
  // Answer outlives the player because the test holds a share of it.
  EXPECT_EQ(a->calls, 0);
}

}  // namespace
}  // namespace vxm::test
