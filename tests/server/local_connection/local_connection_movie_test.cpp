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
#include "tests/server/script_movie.h"
#include "tests/tools/run_in_process.h"

namespace vxm {
namespace {

// Assembly helpers: code that leaves one value, and statements.
std::string Get(const std::string& dotted) {
  std::string out;
  size_t start = 0;
  bool first = true;
  while (start <= dotted.size()) {
    size_t dot = dotted.find('.', start);
    if (dot == std::string::npos) dot = dotted.size();
    out += "Push \"" + dotted.substr(start, dot - start) + "\"\n" + (first ? "ReadVariable\n" : "ReadMember\n");
    first = false;
    start = dot + 1;
  }
  return out;
}
std::string Lit(const std::string& item) { return "Push " + item + "\n"; }
std::string Str(const std::string& text) { return "Push \"" + text + "\"\n"; }
std::string Call(const std::string& object, const std::string& method, const std::vector<std::string>& args = {}) {
  std::string out;
  for (auto a = args.rbegin(); a != args.rend(); ++a) out += *a;
  return out + "Push " + std::to_string(args.size()) + "\n" + Get(object) + "Push \"" + method + "\"\nCallMember\n";
}
std::string Concat(const std::vector<std::string>& parts) {
  std::string out = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) out += parts[i] + "Add\n";
  return out;
}
std::string Trace(const std::string& value) { return value + "Trace\n"; }
std::string SetVar(const std::string& name, const std::string& value) { return Str(name) + value + "WriteVariable\n"; }
std::string SetMember(const std::string& object, const std::string& member, const std::string& value) {
  return Get(object) + Str(member) + value + "WriteMember\n";
}
std::string Function(const std::string& params, const std::string& body) {
  return "function (" + params + ")\n" + body + "end\n";
}
std::string Quit() { return "Push \"VXCommand:quit\", \"\"\nOpenUrlFromStack 0\n"; }
std::string NewConnection(const std::string& name) { return SetVar(name, "Push 0, \"LocalConnection\"\nConstructNamed\n"); }
// name.onStatus traces "status LEVEL" (with a tag) and counts into statuses.
std::string TraceStatus(const std::string& name, const std::string& tag, const std::string& after = "") {
  return SetMember(name, "onStatus",
                   Function("info", Trace(Concat({Str("status " + tag), Get("info.level")})) + after));
}

std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("trace: ", 0) == 0) lines.push_back(line.substr(7));
  }
  return lines;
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
    test::WriteFile(path, test::ScriptMovie({script + "Stop\n"}, version));
    return path;
  }
  // Plays the movie in this process, on the wall clock; its trace lines.
  std::vector<std::string> Run(const std::string& path, int frames = 120) {
    tools::RunResult r = tools::RunTool({"--realtime", "--frames", std::to_string(frames), "--trace", path});
    EXPECT_EQ(r.code, 0) << r.err;
    return Lines(r.out);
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
    return Lines(text.str());
  }
  // Waits (at most 20 s) until some player registered the name.
  static bool WaitForName(const std::string& name) {
    SharedMemoryView view;
    for (int i = 0; i < 2000; ++i) {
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
  for (const char* a : {"n", "t", "b", "nu", "un"}) got += Trace(Concat({Get(a) + "TypeName\n", Str(":"), Get(a)}));
  got += Trace(Concat({Str("arr "), Get("arr.length"), Str(" "), Get("arr")}));
  got += Trace(Concat({Str("obj "), Get("obj.k"), Str(" "), Get("obj.inner.deep")}));
  got += Trace(Concat({Str("same "), Get("obj.inner") + Get("obj.again") + "Identical\n"}));
  got += Trace(Concat({Str("date "), Call("d", "getTime")}));
  got += Trace(Concat({Str("xml "), Get("x.firstChild.nodeName")}));
  got += Quit();
  return NewConnection("lc") + SetMember("lc", "got", Function("n, t, b, nu, un, arr, obj, d, x", got)) +
         (allowDomain.empty() ? "" : SetMember("lc", "allowDomain", allowDomain)) +
         Trace(Concat({Str("connect "), Call("lc", "connect", {Str(name)})}));
}

// The sending movie: one message to NAME calling got() with values of
// every kind, onStatus traced, quits after the status.
std::string Sender(const std::string& name) {
  const std::string inner = SetVar("inner", "Push 0\nMakeObject\n") + SetMember("inner", "deep", Str("deeper"));
  const std::string obj = SetVar("obj", Lit("\"k\", \"v\", 1") + "MakeObject\n") + SetMember("obj", "inner", Get("inner")) +
                          SetMember("obj", "again", Get("inner"));
  // The receiver holds the name in its own process.
  const std::string taken = NewConnection("s2") + Trace(Concat({Str("taken "), Call("s2", "connect", {Str(name)})}));
  return inner + obj + taken + NewConnection("s") + TraceStatus("s", "", Quit()) +
         Trace(Concat({Str("send "), Call("s", "send",
                                           {Str(name), Str("got"), Lit("1.5"), Str("caf\xC3\xA9"), Lit("true"),
                                            Lit("null"), Lit("undefined"), Lit("\"x\", 2, 2") + "MakeArray\n", Get("obj"),
                                            Lit("86400000, 1, \"Date\"") + "ConstructNamed\n",
                                            Lit("\"<top a='1'/>\", 1, \"XML\"") + "ConstructNamed\n"})}));
}

TEST_F(LocalConnectionMovieTest, TwoPlayersInTwoProcessesCallWithValuesOfEveryKind) {
  const std::string allow = Function("d", Trace(Concat({Str("asked "), Get("d")})) + Lit("true") + "Return\n");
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
  const std::string allow = Function("d", Trace(Str("asked")) + "Push \"asked\", \"asked\"\nReadVariable\nIncrement\n"
                                          "WriteVariable\n" + Lit("1") + Get("asked") + "Less\nReturn\n");
  const std::string script = SetVar("asked", Lit("0")) + NewConnection("lc") +
                             SetMember("lc", "m", Function("v", Trace(Concat({Str("m "), Get("v")})) + Quit())) +
                             SetMember("lc", "allowDomain", allow) +
                             Trace(Concat({Str("connect "), Call("lc", "connect", {Str("_vxm_ad")})})) +
                             TraceStatus("lc", "") +
                             Trace(Call("lc", "send", {Str("_vxm_ad"), Str("m"), Lit("1")})) +
                             Trace(Call("lc", "send", {Str("_vxm_ad"), Str("m"), Lit("2")}));
  EXPECT_EQ(Run(Movie("ad.vxm", script)), (std::vector<std::string>{"connect true", "true", "true", "status status",
                                                                    "asked", "status status", "asked", "m 2"}));
}

TEST_F(LocalConnectionMovieTest, ConnectionNamesAndSendRefusals) {
  std::string script = NewConnection("a") + NewConnection("b");
  // connect: refused names, a global name, its case-insensitive twin, a second connect.
  for (const std::string& arg : {Str("x:y"), Str(""), Lit("5")}) script += Trace(Call("a", "connect", {arg}));
  script += Trace(Call("a", "connect", {})) + Trace(Call("a", "connect", {Str("_Glob")})) +
            Trace(Call("b", "connect", {Str("_gLOB")})) + Trace(Call("a", "connect", {Str("_other")})) +
            Trace(Call("b", "connect", {Str("plain")})) + Trace(Call("b", "domain"));
  // send: reserved methods in any case, too few arguments, non-string names.
  for (const char* method : {"onStatus", "ONSTATUS", "connect", "Send", "close", "domain", "allowDomain",
                             "allowinsecuredomain"}) {
    script += Trace(Call("a", "send", {Str("_glob"), Str(method)}));
  }
  script += Trace(Call("a", "send", {Str("_glob")})) + Trace(Call("a", "send", {Lit("1"), Str("m")})) +
            Trace(Call("a", "send", {Str(""), Str("m")})) + Trace(Call("a", "send", {Str("_glob"), Str("")}));
  // close: once, then nothing to close.
  script += Trace(Call("a", "close")) + Trace(Call("a", "close")) + Trace(Call("a", "connect", {Str("_glob")}));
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
      NewConnection("lc") + SetMember("lc", "m", Function("v", Trace(Concat({Str("m "), Get("v")})))) +
      SetMember("lc", "last", Function("", Trace(Str("last")) + Quit())) + TraceStatus("lc", "") +
      Trace(Call("lc", "connect", {Str("chan")})) + Trace(Call("lc", "send", {Str("chan"), Str("m"), Str("plain")})) +
      Trace(Call("lc", "send", {Str("LOCALHOST:chan"), Str("m"), Str("whole")})) +
      Trace(Call("lc", "send", {Str("_chan"), Str("m"), Str("global")})) +
      Trace(Call("lc", "send", {Str("chan"), Str("last")}));
  EXPECT_EQ(Run(Movie("plain.vxm", script)),
            (std::vector<std::string>{"true", "true", "true", "true", "true", "status status", "m plain",
                                      "status status", "m whole", "status error", "status status", "last"}));
}

TEST_F(LocalConnectionMovieTest, MessagesGoInOrderAndOnlyWithinTheSlotSize) {
  // 40960 bytes is the slot: a long text that makes the message pass it is
  // refused at send; messages before and after it arrive in order.
  std::string script = NewConnection("lc") + SetVar("n", Lit("0")) +
                       SetMember("lc", "m", Function("v", Trace(Concat({Str("m "), Get("v")})) +
                                                           "Push \"n\", \"n\"\nReadVariable\nIncrement\nWriteVariable\n" +
                                                           Get("n") + Lit("3") + "Equals\nLogicalNot\nJumpIf Keep\n" + Quit() +
                                                           "Keep:\n")) +
                       Trace(Call("lc", "connect", {Str("_vxm_order")})) +
                       SetVar("big", Str("")) + SetVar("i", Lit("0")) + "Loop:\n" +
                       SetVar("big", Concat({Get("big"), Str(std::string(64, 'x'))})) +
                       "Push \"i\", \"i\"\nReadVariable\nIncrement\nWriteVariable\n" + Get("i") + Lit("640") +
                       "Less\nJumpIf Loop\n";
  script += Trace(Call("lc", "send", {Str("_vxm_order"), Str("m"), Lit("1")})) +
            Trace(Call("lc", "send", {Str("_vxm_order"), Str("m"), Get("big")})) +
            Trace(Call("lc", "send", {Str("_vxm_order"), Str("m"), Lit("2")})) +
            Trace(Call("lc", "send", {Str("_vxm_order"), Str("m"), Lit("3")}));
  EXPECT_EQ(Run(Movie("order.vxm", script)),
            (std::vector<std::string>{"true", "true", "false", "true", "true", "m 1", "m 2", "m 3"}));
}

TEST_F(LocalConnectionMovieTest, AReceiverThatQuitsWithMessagesQueuedLeavesTheSenderErrors) {
  const std::string receiver =
      Movie("q.vxm", NewConnection("lc") +
                         SetMember("lc", "m", Function("v", Trace(Concat({Str("m "), Get("v")})) + Quit())) +
                         Trace(Call("lc", "connect", {Str("_vxm_quit")})));
  const pid_t r = Start(receiver, 1800);
  ASSERT_GT(r, 0);
  ASSERT_TRUE(WaitForName("_vxm_quit"));
  // Ten statuses end the sender.
  const int kMessages = 10;
  const std::string counted = "Push \"c\", \"c\"\nReadVariable\nIncrement\nWriteVariable\n" + Get("c") +
                              Lit(std::to_string(kMessages)) + "Equals\nLogicalNot\nJumpIf More\n" + Quit() + "More:\n";
  std::string sender = SetVar("c", Lit("0")) + NewConnection("s") + TraceStatus("s", "", counted);
  for (int i = 1; i <= kMessages; ++i) {
    sender += Call("s", "send", {Str("_vxm_quit"), Str("m"), Lit(std::to_string(i))}) + "Drop\n";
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
  const std::string victim = Movie("k.vxm", NewConnection("lc") + Trace(Call("lc", "connect", {Str("_vxm_dead")})));
  const pid_t k = Start(victim, 100000);
  ASSERT_GT(k, 0);
  ASSERT_TRUE(WaitForName("_vxm_dead"));
  kill(k, SIGKILL);
  waitpid(k, nullptr, 0);
  children_.erase(std::remove(children_.begin(), children_.end(), k), children_.end());
  // The dead player's name still stands: the message enters the slot and
  // nobody takes it; once stale, the name is free to connect again.
  const std::string retry = Function("", Call("other", "connect", {Str("_vxm_dead")}) + "LogicalNot\nJumpIf Wait\n" +
                                             Trace(Str("reclaimed")) + Quit() + "Wait:\n");
  const std::string script = NewConnection("lc") + NewConnection("other") + TraceStatus("lc", "") +
                             Trace(Call("lc", "connect", {Str("_vxm_alive")})) +
                             Trace(Call("lc", "send", {Str("_vxm_dead"), Str("m")})) +
                             Lit("200") + retry + Lit("2") + Str("setInterval") + "CallNamed\nDrop\n";
  EXPECT_EQ(Run(Movie("alive.vxm", script), 1800),
            (std::vector<std::string>{"true", "true", "status status", "reclaimed"}));
}

TEST_F(LocalConnectionMovieTest, ABlockOfAnotherMakerTurnsLocalConnectionsOff) {
  SharedMemoryView view;
  ASSERT_TRUE(view.Open(UserSharedObjectName("CorvantaFMOmega"), kLocalConnectionBlockSize));
  const uint32_t marker = 0x7A7A7A7A;
  std::memcpy(view.data(), &marker, 4);
  const std::string script = NewConnection("lc") + TraceStatus("lc", "") +
                             Trace(Call("lc", "connect", {Str("_vxm_off")})) +
                             Trace(Call("lc", "send", {Str("_vxm_off"), Str("m")})) + Trace(Call("lc", "close")) +
                             Trace(Call("lc", "domain"));
  EXPECT_EQ(Run(Movie("off.vxm", script), 10), (std::vector<std::string>{"false", "false", "false", "localhost"}));
  EXPECT_EQ(std::memcmp(view.data(), &marker, 4), 0);
}

}  // namespace
}  // namespace vxm
