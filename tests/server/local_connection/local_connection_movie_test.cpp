// Local connections as movies use them: two players in two processes (the
// headless runner on the wall clock) meeting in the shared block, and
// single runs that send to themselves through it. Every test works under
// a mailbox name of its own, so parallel runs never meet.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/shared_memory.h"
#include "server/local_connection/local_connection_block.h"
#include "tests/host/child_process.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_lines.h"

namespace vxm {
namespace {

using namespace test::script;


std::string Quit() { return "Push \"VXCommand:quit\", \"\"\nOpenUrlFromStack 0\n"; }
std::string NewConnection(const std::string& name) { return Set(name, "Push 0, \"LocalConnection\"\nConstructNamed\n"); }
// name.onStatus traces "status LEVEL" (with a tag) and counts into statuses.
std::string TraceStatus(const std::string& name, const std::string& tag, const std::string& after = "") {
  return SetMember(Get(name), "onStatus",
                   Function("info", Trace(Concat({Lit("status " + tag), Get("info.level")})) + after));
}

class LocalConnectionMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suffix_ = "lc" + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}() % 1000000);
    setenv("VXM_SHARED_MEMORY_SUFFIX", suffix_.c_str(), 1);
    folder_ = ::testing::TempDir() + "vxm_lc_" + suffix_;
    ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
  }
  void TearDown() override {
    for (pid_t pid : children_) hosttest::Stop(pid);
    SharedMemoryView::Remove(UserSharedObjectName("CorvantaFMOmega"));
    SharedMemoryView::Remove(UserSharedObjectName("CorvantaMutexOmega"));
    unsetenv("VXM_SHARED_MEMORY_SUFFIX");
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  std::string Movie(const std::string& name, const std::string& script, int version = 8) {
    const std::string path = folder_ + "/" + name;
    tools::WriteBytes(path, tools::FramesScriptMovie({script + "Stop\n"}, version));
    return path;
  }
  // Plays the movie in this process, on the wall clock; its trace lines.
  std::vector<std::string> Run(const std::string& path, int frames = 120) {
    tools::RunResult r = tools::RunTool({"--realtime", "--frames", std::to_string(frames), "--trace", path});
    EXPECT_EQ(r.code, 0) << r.err;
    return tools::TraceLines(r.out);
  }
  // Starts the movie in a process of its own, its output into a file.
  pid_t Start(const std::string& path, int frames) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (path + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = hosttest::Spawn({VXM_RUN_PATH, "--realtime", "--frames", std::to_string(frames), "--trace", path},
                                      {"VXM_SHARED_MEMORY_SUFFIX=" + suffix_}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) children_.push_back(pid);
    return pid;
  }
  static std::string Errors(const std::string& path) {
    std::ifstream in(path + ".err");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<std::string> Output(const std::string& path) {
    std::ifstream in(path + ".out");
    std::stringstream text;
    text << in.rdbuf();
    return tools::TraceLines(text.str());
  }
  // Waits (at most 60 s: a sanitized player under collector stress starts
  // slowly on a busy machine) until some player registered the name.
  static bool WaitForName(const std::string& name) {
    SharedMemoryView view;
    for (int i = 0; i < 6000; ++i) {
      if (view.data() != nullptr || view.Open(UserSharedObjectName("CorvantaFMOmega"), kLocalConnectionBlockSize)) {
        if (LocalConnectionBlock(view.data()).HasName(name.c_str())) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The name is registered now.
  static bool NameRegistered(const std::string& name) {
    SharedMemoryView view;
    return view.Open(UserSharedObjectName("CorvantaFMOmega"), kLocalConnectionBlockSize) &&
           LocalConnectionBlock(view.data()).HasName(name.c_str());
  }
  // Waits (at most 30 s) for the process to end by itself; its exit code.
  int Finish(pid_t pid) {
    const int code = hosttest::WaitForExit(pid, 30000);
    if (code != -1) children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
    return code;
  }

  std::string suffix_, folder_;
  std::vector<pid_t> children_;
};

// The receiving movie: connects under NAME, traces each argument of got()
// with its type and quits after it.
std::string Receiver(const std::string& name, const std::string& allowDomain) {
  std::string got;
  for (const char* a : {"n", "t", "b", "nu", "un"}) got += Trace(Concat({Get(a) + "TypeName\n", Lit(":"), Get(a)}));
  got += Trace(Concat({Lit("arr "), Get("arr.length"), Lit(" "), Get("arr")}));
  got += Trace(Concat({Lit("obj "), Get("obj.k"), Lit(" "), Get("obj.inner.deep")}));
  got += Trace(Concat({Lit("same "), Get("obj.inner") + Get("obj.again") + "Identical\n"}));
  got += Trace(Concat({Lit("date "), Call(Get("d"), "getTime")}));
  got += Trace(Concat({Lit("xml "), Get("x.firstChild.nodeName")}));
  got += Quit();
  return NewConnection("lc") + SetMember(Get("lc"), "got", Function("n, t, b, nu, un, arr, obj, d, x", got)) +
         (allowDomain.empty() ? "" : SetMember(Get("lc"), "allowDomain", allowDomain)) +
         Trace(Concat({Lit("connect "), Call(Get("lc"), "connect", {Lit(name)})}));
}

// The sending movie: one message to NAME calling got() with values of
// every kind, onStatus traced, quits after the status.
std::string Sender(const std::string& name) {
  const std::string inner = Set("inner", "Push 0\nMakeObject\n") + SetMember(Get("inner"), "deep", Lit("deeper"));
  const std::string obj = Set("obj", Raw("\"k\", \"v\", 1") + "MakeObject\n") + SetMember(Get("obj"), "inner", Get("inner")) +
                          SetMember(Get("obj"), "again", Get("inner"));
  // The receiver holds the name in its own process.
  const std::string taken = NewConnection("s2") + Trace(Concat({Lit("taken "), Call(Get("s2"), "connect", {Lit(name)})}));
  return inner + obj + taken + NewConnection("s") + TraceStatus("s", "", Quit()) +
         Trace(Concat({Lit("send "), Call(Get("s"), "send",
                                           {Lit(name), Lit("got"), Raw("1.5"), Lit("caf\xC3\xA9"), Raw("true"),
                                            Raw("null"), Raw("undefined"), Raw("\"x\", 2, 2") + "MakeArray\n", Get("obj"),
                                            Raw("86400000, 1, \"Date\"") + "ConstructNamed\n",
                                            Raw("\"<top a='1'/>\", 1, \"XML\"") + "ConstructNamed\n"})}));
}

TEST_F(LocalConnectionMovieTest, TwoPlayersInTwoProcessesCallWithValuesOfEveryKind) {
  const std::string allow = Function("d", Trace(Concat({Lit("asked "), Get("d")})) + Raw("true") + "Return\n");
  const std::string receiver = Movie("r.vxm", Receiver("_vxm_pair", allow));
  const pid_t r = Start(receiver, 1800);
  ASSERT_GT(r, 0);
  ASSERT_TRUE(WaitForName("_vxm_pair"));
  const std::string sender = Movie("s.vxm", Sender("_vxm_pair"));
  const pid_t s = Start(sender, 1800);
  ASSERT_GT(s, 0);
  EXPECT_EQ(Finish(s), 0) << Errors(sender);
  EXPECT_EQ(Finish(r), 0) << Errors(receiver);
  EXPECT_EQ(Output(sender), (std::vector<std::string>{"taken false", "send true", "status status"}));
  EXPECT_EQ(Output(receiver),
            (std::vector<std::string>{"connect true", "asked localhost", "number:1.5", "string:caf\xC3\xA9",
                                      "boolean:true", "null:null", "undefined:undefined", "arr 2 2,x",
                                      "obj v deeper", "same true", "date 86400000", "xml top"}));
}

TEST_F(LocalConnectionMovieTest, AllowDomainRefusingDropsTheMessageAndFreesTheSlot) {
  // The receiver refuses the first call and takes the second.
  const std::string allow = Function("d", Trace(Lit("asked")) + "Push \"asked\", \"asked\"\nReadVariable\nIncrement\n"
                                          "WriteVariable\n" + Raw("1") + Get("asked") + "Less\nReturn\n");
  const std::string script = Set("asked", Raw("0")) + NewConnection("lc") +
                             SetMember(Get("lc"), "m", Function("v", Trace(Concat({Lit("m "), Get("v")})) + Quit())) +
                             SetMember(Get("lc"), "allowDomain", allow) +
                             Trace(Concat({Lit("connect "), Call(Get("lc"), "connect", {Lit("_vxm_ad")})})) +
                             TraceStatus("lc", "") +
                             Trace(Call(Get("lc"), "send", {Lit("_vxm_ad"), Lit("m"), Raw("1")})) +
                             Trace(Call(Get("lc"), "send", {Lit("_vxm_ad"), Lit("m"), Raw("2")}));
  EXPECT_EQ(Run(Movie("ad.vxm", script)), (std::vector<std::string>{"connect true", "true", "true", "status status",
                                                                    "asked", "status status", "asked", "m 2"}));
}

TEST_F(LocalConnectionMovieTest, ConnectionNamesAndSendRefusals) {
  std::string script = NewConnection("a") + NewConnection("b");
  // connect: refused names, a global name, its case-insensitive twin, a second connect.
  for (const std::string& arg : {Lit("x:y"), Lit(""), Raw("5")}) script += Trace(Call(Get("a"), "connect", {arg}));
  script += Trace(Call(Get("a"), "connect", {})) + Trace(Call(Get("a"), "connect", {Lit("_Glob")})) +
            Trace(Call(Get("b"), "connect", {Lit("_gLOB")})) + Trace(Call(Get("a"), "connect", {Lit("_other")})) +
            Trace(Call(Get("b"), "connect", {Lit("plain")})) + Trace(Call(Get("b"), "domain"));
  // send: reserved methods in any case, too few arguments, non-string names.
  for (const char* method : {"onStatus", "ONSTATUS", "connect", "Send", "close", "domain", "allowDomain",
                             "allowinsecuredomain"}) {
    script += Trace(Call(Get("a"), "send", {Lit("_glob"), Lit(method)}));
  }
  script += Trace(Call(Get("a"), "send", {Lit("_glob")})) + Trace(Call(Get("a"), "send", {Raw("1"), Lit("m")})) +
            Trace(Call(Get("a"), "send", {Lit(""), Lit("m")})) + Trace(Call(Get("a"), "send", {Lit("_glob"), Lit("")}));
  // close: once, then nothing to close.
  script += Trace(Call(Get("a"), "close")) + Trace(Call(Get("a"), "close")) + Trace(Call(Get("a"), "connect", {Lit("_glob")}));
  std::vector<std::string> expected = {"false", "false", "false", "false", "true", "false", "false", "true",
                                       "localhost"};
  expected.insert(expected.end(), 12, "false");
  expected.insert(expected.end(), {"true", "false", "true"});
  EXPECT_EQ(Run(Movie("names.vxm", script), 2), expected);
}

TEST_F(LocalConnectionMovieTest, PlainNamesAreQualifiedByTheDomainAndReachedWhole) {
  // A local movie's plain name is "localhost:" + the name; send qualifies
  // a plain target the same way and takes a name with ':' as it stands.
  const std::string script =
      NewConnection("lc") + SetMember(Get("lc"), "m", Function("v", Trace(Concat({Lit("m "), Get("v")})))) +
      SetMember(Get("lc"), "last", Function("", Trace(Lit("last")) + Quit())) + TraceStatus("lc", "") +
      Trace(Call(Get("lc"), "connect", {Lit("chan")})) + Trace(Call(Get("lc"), "send", {Lit("chan"), Lit("m"), Lit("plain")})) +
      Trace(Call(Get("lc"), "send", {Lit("LOCALHOST:chan"), Lit("m"), Lit("whole")})) +
      Trace(Call(Get("lc"), "send", {Lit("_chan"), Lit("m"), Lit("global")})) +
      Trace(Call(Get("lc"), "send", {Lit("chan"), Lit("last")}));
  EXPECT_EQ(Run(Movie("plain.vxm", script)),
            (std::vector<std::string>{"true", "true", "true", "true", "true", "status status", "m plain",
                                      "status status", "m whole", "status error", "status status", "last"}));
}

TEST_F(LocalConnectionMovieTest, MessagesGoInOrderAndOnlyWithinTheSlotSize) {
  // 40960 bytes is the slot: a long text that makes the message pass it is
  // refused at send; messages before and after it arrive in order.
  std::string script = NewConnection("lc") + Set("n", Raw("0")) +
                       SetMember(Get("lc"), "m", Function("v", Trace(Concat({Lit("m "), Get("v")})) +
                                                           "Push \"n\", \"n\"\nReadVariable\nIncrement\nWriteVariable\n" +
                                                           Get("n") + Raw("3") + "Equals\nLogicalNot\nJumpIf Keep\n" + Quit() +
                                                           "Keep:\n")) +
                       Trace(Call(Get("lc"), "connect", {Lit("_vxm_order")})) +
                       Set("big", Lit("")) + Set("i", Raw("0")) + "Loop:\n" +
                       Set("big", Concat({Get("big"), Lit(std::string(64, 'x'))})) +
                       "Push \"i\", \"i\"\nReadVariable\nIncrement\nWriteVariable\n" + Get("i") + Raw("640") +
                       "Less\nJumpIf Loop\n";
  script += Trace(Call(Get("lc"), "send", {Lit("_vxm_order"), Lit("m"), Raw("1")})) +
            Trace(Call(Get("lc"), "send", {Lit("_vxm_order"), Lit("m"), Get("big")})) +
            Trace(Call(Get("lc"), "send", {Lit("_vxm_order"), Lit("m"), Raw("2")})) +
            Trace(Call(Get("lc"), "send", {Lit("_vxm_order"), Lit("m"), Raw("3")}));
  EXPECT_EQ(Run(Movie("order.vxm", script)),
            (std::vector<std::string>{"true", "true", "false", "true", "true", "m 1", "m 2", "m 3"}));
}

TEST_F(LocalConnectionMovieTest, AReceiverThatQuitsWithMessagesQueuedLeavesTheSenderErrors) {
  const std::string receiver =
      Movie("q.vxm", NewConnection("lc") +
                         SetMember(Get("lc"), "m", Function("v", Trace(Concat({Lit("m "), Get("v")})) + Quit())) +
                         Trace(Call(Get("lc"), "connect", {Lit("_vxm_quit")})));
  const pid_t r = Start(receiver, 1800);
  ASSERT_GT(r, 0);
  ASSERT_TRUE(WaitForName("_vxm_quit"));
  // Ten statuses end the sender.
  const int kMessages = 10;
  const std::string counted = "Push \"c\", \"c\"\nReadVariable\nIncrement\nWriteVariable\n" + Get("c") +
                              Raw(std::to_string(kMessages)) + "Equals\nLogicalNot\nJumpIf More\n" + Quit() + "More:\n";
  std::string sender = Set("c", Raw("0")) + NewConnection("s") + TraceStatus("s", "", counted);
  for (int i = 1; i <= kMessages; ++i) {
    sender += Call(Get("s"), "send", {Lit("_vxm_quit"), Lit("m"), Raw(std::to_string(i))}) + "Drop\n";
  }
  const std::vector<std::string> statuses = Run(Movie("qs.vxm", sender), 1800);
  EXPECT_EQ(Finish(r), 0) << Errors(receiver);
  // The receiver took the first message and perhaps one or two more before
  // its quit took effect; they came in order.
  const std::vector<std::string> received = Output(receiver);
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0], "true");
  for (size_t i = 1; i < received.size(); ++i) EXPECT_EQ(received[i], "m " + std::to_string(i));
  const size_t taken = received.size() - 1;
  // Once its player was gone, its name went with it: what was still queued
  // found nobody (one that entered the slot just before went stale first).
  ASSERT_EQ(statuses.size(), size_t(kMessages));
  size_t found = 0;
  while (found < statuses.size() && statuses[found] == "status status") ++found;
  EXPECT_GE(found, taken);
  EXPECT_LE(found, taken + 1);
  for (size_t i = found; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], "status error") << i;
  EXPECT_FALSE(NameRegistered("_vxm_quit"));
}

TEST_F(LocalConnectionMovieTest, ANameOfAKilledPlayerIsFreedByTheStaleRule) {
  const std::string victim = Movie("k.vxm", NewConnection("lc") + Trace(Call(Get("lc"), "connect", {Lit("_vxm_dead")})));
  const pid_t k = Start(victim, 100000);
  ASSERT_GT(k, 0);
  ASSERT_TRUE(WaitForName("_vxm_dead"));
  kill(k, SIGKILL);
  waitpid(k, nullptr, 0);
  children_.erase(std::remove(children_.begin(), children_.end(), k), children_.end());
  // The dead player's name still stands: the message enters the slot and
  // nobody takes it; once stale, the name is free to connect again.
  const std::string retry = Function("", Call(Get("other"), "connect", {Lit("_vxm_dead")}) + "LogicalNot\nJumpIf Wait\n" +
                                             Trace(Lit("reclaimed")) + Quit() + "Wait:\n");
  const std::string script = NewConnection("lc") + NewConnection("other") + TraceStatus("lc", "") +
                             Trace(Call(Get("lc"), "connect", {Lit("_vxm_alive")})) +
                             Trace(Call(Get("lc"), "send", {Lit("_vxm_dead"), Lit("m")})) +
                             Raw("200") + retry + Raw("2") + Lit("setInterval") + "CallNamed\nDrop\n";
  EXPECT_EQ(Run(Movie("alive.vxm", script), 1800),
            (std::vector<std::string>{"true", "true", "status status", "reclaimed"}));
}

TEST_F(LocalConnectionMovieTest, ABlockOfAnotherMakerTurnsLocalConnectionsOff) {
  SharedMemoryView view;
  ASSERT_TRUE(view.Open(UserSharedObjectName("CorvantaFMOmega"), kLocalConnectionBlockSize));
  const uint32_t marker = 0x7A7A7A7A;
  std::memcpy(view.data(), &marker, 4);
  const std::string script = NewConnection("lc") + TraceStatus("lc", "") +
                             Trace(Call(Get("lc"), "connect", {Lit("_vxm_off")})) +
                             Trace(Call(Get("lc"), "send", {Lit("_vxm_off"), Lit("m")})) + Trace(Call(Get("lc"), "close")) +
                             Trace(Call(Get("lc"), "domain"));
  EXPECT_EQ(Run(Movie("off.vxm", script), 10), (std::vector<std::string>{"false", "false", "false", "localhost"}));
  EXPECT_EQ(std::memcmp(view.data(), &marker, 4), 0);
}

}  // namespace
}  // namespace vxm
