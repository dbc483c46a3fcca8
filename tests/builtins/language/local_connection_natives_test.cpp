// LocalConnection in movies served over HTTP: a remote movie's domain and
// its qualified names, delivery without a handler within one domain, and a
// sender of another host asked about through allowDomain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/system/shared_memory.h"
#include "server/local_connection/local_connection_block.h"
#include "tests/builtins/language/served_movie_fixture.h"
#include "tests/tools/assembly_script.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

// loadMovieNum(url, 1)
std::string LoadIntoLevelOne(const std::string& url) { return Lit(url) + Lit("_level1") + "OpenUrlFromStack 0\n"; }

class LocalConnectionNativesTest : public ServedMovieTest {
 protected:
  // The variable is set before the base fixture sets up, so whatever starts there already finds
  // this test's suffix and not one from the surroundings.
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the random part below
    // 1000000 separates runs that happen to get the same id. A suffix looks like ln4321_77.
    suffix_ = "ln" + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}() % 1000000);
    setenv("VXM_SHARED_MEMORY_SUFFIX", suffix_.c_str(), 1);
    ServedMovieTest::SetUp();
  }
  void TearDown() override {
    ServedMovieTest::TearDown();
    // The objects are removed after the base fixture has torn down and while the suffix is still
    // in the environment. UserSharedObjectName is called anew here and has to give the same names
    // the test used.
    SharedMemoryView::Remove(UserSharedObjectName("CorvantaFMOmega"));
    SharedMemoryView::Remove(UserSharedObjectName("CorvantaMutexOmega"));
    unsetenv("VXM_SHARED_MEMORY_SUFFIX");
  }
  // Serves a second movie (one frame of script, then stop) at the path.
  void Serve(const std::string& path, const std::string& code) {
    tools::Bytes block;
    std::string error;
    // A failed assertion returns from this helper only. The test that called it runs on, but the
    // path then has no route.
    ASSERT_TRUE(tools::AssembleScript(code + "Stop\n", &block, &error)) << error;
    tools::MovieBuilder movie(8);
    movie.tags().Tag(tools::EncodeFrameActions(block)).FrameEnd();
    const tools::Bytes bytes = movie.Build();
    // The bytes are captured by value because the handler answers requests after Serve has
    // returned and its locals are gone.
    server().Route(path, [bytes](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, std::string(bytes.begin(), bytes.end())));
    });
  }
  // False means either that the name is not in the block or that the block could not be opened. A
  // check that a name is absent therefore says something only next to one that finds another name.
  bool Registered(const std::string& name) {
    SharedMemoryView view;
    return view.Open(UserSharedObjectName("CorvantaFMOmega"), kLocalConnectionBlockSize) &&
           LocalConnectionBlock(view.data()).HasName(name.c_str());
  }
  std::string suffix_;
};

TEST_F(LocalConnectionNativesTest, ARemoteMovieQualifiesNamesByItsDomainAndReachesItself) {
  const std::string code = Set("lc", New("LocalConnection")) + SetMember(Get("lc"), "m", Handler("m")) +
                           Log(Call(Get("lc"), "domain")) + Log(Call(Get("lc"), "connect", {Lit("chan")})) +
                           Log(Call(Get("lc"), "send", {Lit("chan"), Lit("m"), Lit("same")}));
  // The log shows the order of events: domain, connect and send have each logged their result
  // before m:same appears, so the handler runs after send has returned and not inside it.
  EXPECT_EQ(Play(code, 4), "127.0.0.1;true;true;m:same;");
  EXPECT_TRUE(Registered("127.0.0.1:chan"));
  EXPECT_FALSE(Registered("chan"));
}

TEST_F(LocalConnectionNativesTest, AMovieOfTheSameDomainIsDeliveredWithoutAHandler) {
  // The sender lives in the served movie and logs nothing, so the only trace of its message is
  // what the receiver's m writes.
  Serve("/same.vxm", Do(Call(New("LocalConnection"), "send", {Lit("_lcsame"), Lit("m"), Lit("from level 1")})));
  const std::string code = Set("lc", New("LocalConnection")) + SetMember(Get("lc"), "m", Handler("m")) +
                           Log(Call(Get("lc"), "connect", {Lit("_lcsame")})) +
                           LoadIntoLevelOne("$/same.vxm");
  // The receiver has no allowDomain member, and the message from level 1 still reaches m because
  // both movies come from the same host.
  EXPECT_EQ(Play(code, 2), "true;m:from level 1;");
}

TEST_F(LocalConnectionNativesTest, ASenderOfAnotherHostIsAskedAboutThroughAllowDomain) {
  // The second movie comes from the server's other host name; the first
  // message is refused, the second allowed.
  Serve("/other.vxm", Set("s", New("LocalConnection")) +
                          Do(Call(Get("s"), "send", {Lit("_lcother"), Lit("m"), Lit("first")})) +
                          Do(Call(Get("s"), "send", {Lit("_lcother"), Lit("m"), Lit("second")})));
  // The function logs the domain it is given, adds one to asked and returns whether 1 is less than
  // asked. The first call takes asked from 0 to 1 and refuses, as 1 < 1 is false; the second takes
  // it to 2 and allows.
  const std::string allow = "function (d)\n" + Log(Raw("\"asked:\"") + Get("d") + "Add\n") +
                            Set("asked", Get("asked") + "Increment\n") + Raw("1") + Get("asked") +
                            "Less\nReturn\nend\n";
  const std::string code = Set("asked", Raw("0")) + Set("lc", New("LocalConnection")) +
                           SetMember(Get("lc"), "m", Handler("m")) + SetMember(Get("lc"), "allowDomain", allow) +
                           Log(Call(Get("lc"), "connect", {Lit("_lcother")})) +
                           LoadIntoLevelOne("@/other.vxm");
  // The question is put once for each message, so an earlier refusal is not remembered. Only the
  // second message reaches m.
  EXPECT_EQ(Play(code, 4), "true;asked:localhost;asked:localhost;m:second;");
}

}  // namespace
}  // namespace vxm::test
