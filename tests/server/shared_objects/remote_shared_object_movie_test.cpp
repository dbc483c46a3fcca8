// Remote shared objects as movies use them, against the tests' own
// streaming server on loopback: getRemote, connect with a parameter, the
// server's use answer and changes, the movie's changes sent a frame later,
// deletions, a change that the server rejects, calls both ways (and one the
// server may not make), server statuses (an unhandled error reaching the
// connection), clear, setFps(0) holding changes
// back until close, the release (after which the server ends the session),
// and a URI that does not match.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/server/net_connection_script.h"
#include "tests/server/temp_user_folders.h"
#include "tests/server/test_stream_server.h"

namespace vxm::test {
namespace {

// so = SharedObject.getRemote(name, uri, persistence) into variable `var`.
std::string GetRemote(const std::string& var, const std::string& name, const std::string& uriCode,
                      const std::string& persistenceCode) {
  return "Push \"" + var + "\"\n" + persistenceCode + uriCode + "Push \"" + name +
         "\", 3, \"SharedObject\"\nReadVariable\nPush \"getRemote\"\nCallMember\nWriteVariable\n";
}

// var.onStatus traces "<var> status " + info.code.
std::string StatusTracer(const std::string& var) {
  return "Push \"" + var + "\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" +
         TraceOf(var + " status ", "info", "code") + "end\nWriteMember\n";
}

// so.onSync traces "sync <code> <name> <oldValue>" for each record, counts
// its calls in `phase` and runs the code of that phase.
std::string SyncTracer(const std::vector<std::pair<int, std::string>>& phases) {
  std::string out =
      "Push \"so\"\nReadVariable\nPush \"onSync\"\nfunction (list)\n"
      "Push \"i\", 0\nDeclareLocalValue\n"
      "Loop:\nPush \"i\"\nReadVariable\nPush \"list\"\nReadVariable\nPush \"length\"\nReadMember\nLess\n"
      "LogicalNot\nJumpIf Done\n"
      "Push \"r\"\nPush \"list\"\nReadVariable\nPush \"i\"\nReadVariable\nReadMember\nDeclareLocalValue\n"
      "Push \"sync \"\nPush \"r\"\nReadVariable\nPush \"code\"\nReadMember\nAdd\nPush \" \"\nAdd\n"
      "Push \"r\"\nReadVariable\nPush \"name\"\nReadMember\nAdd\nPush \" \"\nAdd\n"
      "Push \"r\"\nReadVariable\nPush \"oldValue\"\nReadMember\nAdd\nTrace\n"
      "Push \"i\"\nPush \"i\"\nReadVariable\nIncrement\nWriteVariable\nJump Loop\nDone:\n"
      "Push \"phase\"\nPush \"phase\"\nReadVariable\nIncrement\nWriteVariable\n";
  for (const auto& [phase, code] : phases) {
    const std::string label = "NotPhase" + std::to_string(phase);
    out += "Push \"phase\"\nReadVariable\nPush " + std::to_string(phase) + "\nEquals\nLogicalNot\nJumpIf " + label +
           "\n" + code + label + ":\n";
  }
  return out + "end\nWriteMember\n";
}

std::string SetData(const std::string& member, const std::string& valueCode) {
  return "Push \"so\"\nReadVariable\nPush \"data\"\nReadMember\nPush \"" + member + "\"\n" + valueCode + "WriteMember\n";
}
std::string DeleteData(const std::string& member) {
  return "Push \"so\"\nReadVariable\nPush \"data\"\nReadMember\nPush \"" + member + "\"\nDeleteMember\nDrop\n";
}
// so.method(args) with the arguments' code pushed last to first; the result dropped.
std::string SoCall(const std::string& method, const std::string& argsCode, int count) {
  return argsCode + "Push " + std::to_string(count) + "\nPush \"so\"\nReadVariable\nPush \"" + method +
         "\"\nCallMember\nDrop\n";
}

const char kUri[] = "Push \"nc\"\nReadVariable\nPush \"uri\"\nReadMember\n";

TEST(RemoteSharedObjectMovieTest, ChangesFlowBothWaysUntilRelease) {
  TestStreamServer server;
  std::mutex lock;
  int batches = 0;
  server.SetSharedObjectHandler([&](TestStreamServer& s, const SoMessage& m) {
    if (m.events.empty()) return;
    const uint8_t first = m.events[0].type;
    SoMessage reply{"room", 1, m.flags, m.headerWord, {}};
    if (first == 1) {
      // The use answer and a value the server already holds, in one message.
      reply.events = {SoUseSuccess(), SoChange("greeting", Amf::Str("hi"))};
    } else if (first == 3 || first == 10) {
      std::lock_guard<std::mutex> hold(lock);
      if (++batches == 1) {
        reply.events = {SoSuccess({"score"}), SoSend({Amf::Str("hello"), Amf::Str("world")}),
                        SoSend({Amf::Str("onSync"), Amf::Str("x")}), SoStatus("Room.Notice", "status")};
      } else if (batches == 2) {
        // Another client changed colour meanwhile: the movie's value is rejected.
        reply.events = {SoChange("color", Amf::Str("blue")), SoSuccess({"score"})};
      } else {
        return;
      }
    } else if (first == 2) {
      return s.Send({Amf::Str("done"), Amf::Num(0), Amf::Nil()});
    } else if (first == 6) {
      AmfReader r(m.events[0].body.data(), m.events[0].body.size());
      if (r.Value().text != "fromClient") return;
      // An error the object no longer handles goes to its connection.
      reply.events = {SoStatus("Room.Failed", "error"), SoClear()};
    } else {
      return;
    }
    s.SendSharedObject(reply);
  });
  ASSERT_TRUE(server.Start());

  // After the clear: automatic sends stop, a change waits, a call goes out
  // five frames later and the close sends the change, releases and ends.
  const std::string afterClear =
      SoCall("setFps", "Push 0\n", 1) + SetData("late", "Push 1\n") +
      "Push \"wait\", 0\nWriteVariable\n"
      "Push \"ticker\", 0\nMakeObject\nWriteVariable\n"
      "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n"
      "Push \"wait\"\nPush \"wait\"\nReadVariable\nIncrement\nWriteVariable\n"
      "Push \"wait\"\nReadVariable\nPush 5\nEquals\nLogicalNot\nJumpIf NotYet\n" +
      SoCall("send", "Push \"marker\"\n", 1) + SoCall("close", "", 0) + "NotYet:\nend\nWriteMember\n";
  const std::string onSuccess =
      GetRemote("other", "room", "Push \"rtmp://elsewhere.test/app\"\n", "Push false\n") + StatusTracer("other") +
      "Push \"nc\"\nReadVariable\nPush 1\nPush \"other\"\nReadVariable\nPush \"connect\"\nCallMember\n"
      "Push \"other connect \"\nSwapTop\nAdd\nTrace\n" +
      GetRemote("so", "room", kUri, "Push true\n") + StatusTracer("so") + "Push \"phase\", 0\nWriteVariable\n" +
      "Push \"so\"\nReadVariable\nPush \"hello\"\nfunction (a)\n" + TraceOf("hello ", "a") + "end\nWriteMember\n" +
      SyncTracer({{2, DeleteData("score") + SetData("color", "Push \"red\"\n")},
                  {3, "Push \"so\"\nReadVariable\nPush \"onStatus\"\nPush undefined\nWriteMember\n" +
                          SoCall("send", "Push 42\nPush \"fromClient\"\n", 2)},
                  {4, "Push \"after clear \"\nPush \"so\"\nReadVariable\nPush \"data\"\nReadMember\n"
                      "Push \"greeting\"\nReadMember\nAdd\nTrace\n" + afterClear}}) +
      // The server ends the session once the object is released.
      "Push \"nc\"\nReadVariable\nPush \"done\"\nfunction ()\n"
      "Push 0\nPush \"nc\"\nReadVariable\nPush \"close\"\nCallMember\nDrop\nend\nWriteMember\n" +
      "Push \"key\"\nPush \"nc\"\nReadVariable\nPush 2\nPush \"so\"\nReadVariable\nPush \"connect\"\nCallMember\n"
      "Push \"so connect \"\nSwapTop\nAdd\nTrace\n" +
      SetData("score", "Push 10\n");
  const auto lines = Play(ConnectScript(Url(server.port()), onSuccess, ""), "remote_so.vxm");
  server.Stop();

  EXPECT_EQ(lines, (std::vector<std::string>{
                       "connect returned true", "status NetConnection.Connect.Success",
                       "other status SharedObject.UriMismatch", "other connect false", "so connect true",
                       "sync change greeting undefined", "hello world", "so status Room.Notice",
                       "sync success score undefined", "sync reject color red", "sync success score undefined",
                       "status Room.Failed", "sync clear undefined undefined", "after clear undefined", "status NetConnection.Connect.Closed"}));
  const std::vector<SoMessage> got = server.sharedObjectMessages();
  ASSERT_EQ(got.size(), 7u);
  struct Expected {
    std::string name;
    std::vector<std::pair<uint8_t, std::string>> events;  // type, name (or handler)
  };
  const Expected expected[] = {
      {"room?key", {{1, ""}}},
      {"room", {{3, "score"}}},
      {"room", {{10, "score"}, {3, "color"}}},
      {"room", {{6, ""}}},
      {"room", {{6, ""}}},
      {"room", {{3, "late"}}},
      {"room", {{2, ""}}},
  };
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].flags, 2u);
    ASSERT_EQ(got[i].events.size(), expected[i].events.size());
    for (size_t e = 0; e < got[i].events.size(); ++e) {
      EXPECT_EQ(got[i].events[e].type, expected[i].events[e].first);
      if (got[i].events[e].type == 3 || got[i].events[e].type == 10) {
        EXPECT_EQ(SoReadRequest(got[i].events[e]).name, expected[i].events[e].second);
      }
    }
  }
  // The values sent: the score, the colour, the call's arguments, the late change.
  EXPECT_EQ(SoReadRequest(got[1].events[0]).value.number, 10);
  EXPECT_EQ(SoReadRequest(got[2].events[1]).value.text, "red");
  const std::vector<Amf> call = AmfDecodeAll(got[3].events[0].body.data(), got[3].events[0].body.size());
  ASSERT_EQ(call.size(), 2u);
  EXPECT_EQ(call[0].text, "fromClient");
  EXPECT_EQ(call[1].number, 42);
  EXPECT_EQ(AmfDecodeAll(got[4].events[0].body.data(), got[4].events[0].body.size())[0].text, "marker");
  EXPECT_EQ(SoReadRequest(got[5].events[0]).value.number, 1);
}

// The object's files below a folder, found by name.
std::vector<std::string> FilesNamed(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename() == name) found.push_back(it->path().string());
  }
  return found;
}

TEST(RemoteSharedObjectMovieTest, ATextPersistenceKeepsALocalCopyForTheNextRun) {
  TempUserFolders folders;
  ASSERT_FALSE(folders.path().empty());
  TestStreamServer server;
  server.SetSharedObjectHandler([&](TestStreamServer& s, const SoMessage& m) {
    if (m.events.empty()) return;
    if (m.events[0].type == 1) {
      s.SendSharedObject(SoMessage{"keep", 3, m.flags, m.headerWord, {SoUseSuccess(), SoChange("v", Amf::Num(7))}});
    } else if (m.events[0].type == 2) {
      s.Send({Amf::Str("done"), Amf::Num(0), Amf::Nil()});
    }
  });
  ASSERT_TRUE(server.Start());
  const std::string uri = Url(server.port());
  // The first run takes the server's value and closes: the copy is written.
  const std::string onSuccess =
      GetRemote("so", "keep", kUri, "Push \"/\"\n") + "Push \"phase\", 0\nWriteVariable\n" +
      SyncTracer({{1, SoCall("close", "", 0)}}) +
      "Push \"nc\"\nReadVariable\nPush \"done\"\nfunction ()\n"
      "Push 0\nPush \"nc\"\nReadVariable\nPush \"close\"\nCallMember\nDrop\nend\nWriteMember\n"
      "Push \"nc\"\nReadVariable\nPush 1\nPush \"so\"\nReadVariable\nPush \"connect\"\nCallMember\nDrop\n";
  EXPECT_EQ(Play(ConnectScript(uri, onSuccess, ""), "keep.vxm"),
            (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                      "sync change v undefined", "status NetConnection.Connect.Closed"}));
  server.Stop();
  const std::vector<std::string> files = FilesNamed(folders.data(), "keep.sor");
  ASSERT_EQ(files.size(), 1u);
  // The local movie's folder, the server's path and the object's name.
  const std::string tail = "/#localWithNet/live/keep.sor";
  ASSERT_GE(files[0].size(), tail.size());
  EXPECT_EQ(files[0].substr(files[0].size() - tail.size()), tail);

  // The next run, without a server, reads the copy; asking again with the
  // server persistence alone finds the same object and tells it so.
  const std::string second =
      GetRemote("so", "keep", "Push \"" + uri + "\"\n", "Push \"/\"\n") + StatusTracer("so") +
      "Push \"v \"\nPush \"so\"\nReadVariable\nPush \"data\"\nReadMember\nPush \"v\"\nReadMember\nAdd\nTrace\n" +
      GetRemote("again", "keep", "Push \"" + uri + "\"\n", "Push true\n") +
      "Push \"same \"\nPush \"again\"\nReadVariable\nPush \"so\"\nReadVariable\nIdentical\nAdd\nTrace\n" +
      GetRemote("apart", "keep", "Push \"" + uri + "\"\n", "Push false\n") +
      "Push \"apart \"\nPush \"apart\"\nReadVariable\nPush \"so\"\nReadVariable\nIdentical\nAdd\nTrace\n" +
      kQuit;
  EXPECT_EQ(Play(second, "keep.vxm"),
            (std::vector<std::string>{"v 7", "so status SharedObject.BadPersistence", "same true", "apart false"}));
}

}  // namespace
}  // namespace vxm::test
