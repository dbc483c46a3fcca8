// NetStream end to end: movies built by the test-movie builder play in
// vxm-run on the wall clock against the tests' own streaming server on
// loopback. A stream is created and played without a buffer; the server
// sends status commands, data messages and H.263-style video, which the
// movie's Video object shows; the server's calls on the stream reach only
// the movie's own handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/server/net_connection_script.h"
#include "tools/lib/media_tags.h"
#include "tests/server/test_stream_server.h"
#include "tests/tools/h263_test_video.h"

namespace vxm::test {
namespace {

constexpr uint32_t kStreamId = 1;

// A movie whose first frame runs the script and stops, with a video
// character of w x h placed as "vid" over the whole stage.
tools::Bytes VideoScriptMovie(const std::string& script, int w, int h) {
  tools::MovieBuilder movie(8);
  movie.FrameRate(0x3C00);
  movie.FrameRect(tools::RectRecord{0, w * 20, 0, h * 20});
  movie.tags().Tag(tools::EncodeMovieAttributes(kMovieUsesNetwork));
  movie.tags().Tag(tools::EncodeVideoStream({1, 0, uint16_t(w), uint16_t(h), 0x02, 2}));
  movie.tags().Tag(tools::EncodeNamedPlacement(1, 1, "vid"));
  movie.tags().Tag(tools::EncodeFrameActions(AssembleScript(script + "Stop\n")));
  movie.tags().FrameEnd();
  return movie.Build();
}

// ns = new NetStream(nc), with `handlers` set on it, then `then`.
std::string NewStream(const std::string& handlers, const std::string& then) {
  return "Push \"ns\", \"nc\"\nReadVariable\nPush 1, \"NetStream\"\nConstructNamed\nWriteVariable\n" + handlers +
         then;
}

// ns.name = function (a) { trace(prefix + a.member); body }
std::string StreamHandler(const std::string& name, const std::string& prefix, const std::string& member,
                          const std::string& body = "") {
  return "Push \"ns\"\nReadVariable\nPush \"" + name + "\"\nfunction (a)\n" + TraceOf(prefix, "a", member) + body +
         "end\nWriteMember\n";
}

// ns.method(args...) with string arguments.
std::string StreamCall(const std::string& method, const std::vector<std::string>& args = {}) {
  std::string out;
  for (auto a = args.rbegin(); a != args.rend(); ++a) out += "Push \"" + *a + "\"\n";
  return out + "Push " + std::to_string(args.size()) + "\nPush \"ns\"\nReadVariable\nPush \"" + method +
         "\"\nCallMember\nDrop\n";
}

// Answers connect and createStream (with stream id 1).
bool AnswerConnectAndCreate(TestStreamServer& s, const std::vector<Amf>& c) {
  if (c.empty() || c[0].kind != Amf::String) return true;
  if (c[0].text == "connect") {
    s.AcceptConnect(c);
    return true;
  }
  if (c[0].text == "createStream") {
    s.Send({Amf::Str("_result"), Amf::Num(c.size() > 1 ? c[1].number : 0), Amf::Nil(), Amf::Num(kStreamId)});
    return true;
  }
  return false;
}

std::vector<std::string> CommandNames(TestStreamServer& server) {
  std::vector<std::string> names;
  for (const auto& c : server.commands()) names.push_back(c.empty() ? "" : c[0].text);
  return names;
}

TEST(NetStreamMovieTest, PlaysAServerStreamDirectlyIntoAVideo) {
  const int w = 64, h = 48;
  const tools::EncodedVideo video = tools::EncodeH263(std::vector<std::pair<int, int>>(8, {w, h}), 4);
  TestStreamServer server;
  server.SetHandler([&](TestStreamServer& s, const std::vector<Amf>& c) {
    if (AnswerConnectAndCreate(s, c) || c[0].text != "play") return;
    s.Send({Amf::Str("onStatus"), Amf::Num(0), Amf::Nil(),
            Amf::Obj({{"code", Amf::Str("NetStream.Play.Start")}, {"level", Amf::Str("status")}})},
           kMsgCommand, kStreamId);
    s.Send({Amf::Str("onMetaData"), Amf::Obj({{"width", Amf::Num(w)}})}, kMsgData, kStreamId);
    // A data message naming one of the stream's own methods is dropped.
    s.Send({Amf::Str("play"), Amf::Str("elsewhere")}, kMsgData, kStreamId);
    for (size_t f = 0; f < video.frames.size(); ++f) {
      const int type = f % 4 == 0 ? 1 : 2;
      std::vector<uint8_t> payload{uint8_t(type << 4 | 2)};
      payload.insert(payload.end(), video.frames[f].begin(), video.frames[f].end());
      s.SendBytes(kMsgVideo, payload, kStreamId);
    }
    // Raw 16-bit mono sound at 44 kHz, then a message of no sound format
    // (codec 7), which is dropped.
    std::vector<uint8_t> sound(1 + 882 * 2, 0);
    sound[0] = 0x3E;
    s.SendBytes(kMsgAudio, sound, kStreamId);
    sound[0] = 0x7E;
    s.SendBytes(kMsgAudio, sound, kStreamId);
    // An empty audio message ends the sound: the player plays out what it holds.
    s.SendBytes(kMsgAudio, {}, kStreamId);
    s.Send({Amf::Str("finish"), Amf::Str("done")}, kMsgData, kStreamId);
  });
  ASSERT_TRUE(server.Start());

  // Once "finish" arrived, a few frames pass before the run ends, so that
  // the last picture is on the stage.
  const std::string handlers =
      "Push \"ns\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" + TraceOf("stream ", "info", "code") +
      "end\nWriteMember\n" + StreamHandler("onMetaData", "meta ", "width") +
      StreamHandler("finish", "finish ", "", "Push \"finished\", 1\nWriteVariable\n");
  const std::string onSuccess =
      NewStream(handlers, "Push \"ns\"\nReadVariable\nPush 1, \"vid\"\nReadVariable\nPush \"attachVideo\"\n"
                          "CallMember\nDrop\n" + StreamCall("play", {"clip"}));
  const std::string poll =
      "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n"
      "Push \"finished\"\nReadVariable\nLogicalNot\nJumpIf Wait\n"
      "Push \"finished\", \"finished\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"finished\"\nReadVariable\nPush 5\nLess\nJumpIf Wait\n" +
      TraceOf("codec ", "ns", "videocodec") + TraceOf("audio codec ", "ns", "audiocodec") +
      "Push \"time set \", 0, \"ns\"\nReadVariable\nPush \"time\"\nReadMember\nLess\nAdd\nTrace\n" +
      "Push \"shown \", 0, \"ns\"\nReadVariable\nPush \"decodedFrames\"\nReadMember\nLess\nAdd\nTrace\n" +
      std::string(kQuit) + "Wait:\nend\nWriteMember\n";
  const std::string script = ConnectScript(Url(server.port()), onSuccess, poll);
  const std::string path = WriteTempMovie("stream.vxm", VideoScriptMovie(script, w, h));
  const std::string png = path + ".png";
  tools::RunResult r = tools::RunTool({"--realtime", "--frames", "1200", "--trace", "--png", png, path});
  EXPECT_EQ(r.code, 0) << r.err;
  server.Stop();

  EXPECT_EQ(TraceLines(r.out),
            (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                      "stream NetStream.Play.Start", "meta 64", "finish done", "codec 2", "audio codec 3", "time set true",
                                      "shown true"}));
  int pw = 0, ph = 0;
  const tools::Picture shown = tools::ReadPngPicture(png, &pw, &ph);
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  EXPECT_EQ(tools::Mismatches(shown, video.decoded.back()), 0);

  // createStream, then play on the new stream (once: the dropped data
  // message never called it), with a buffer length of 0 announced.
  const auto names = CommandNames(server);
  EXPECT_EQ(std::count(names.begin(), names.end(), "play"), 1);
  const auto commands = server.commands();
  const auto play = std::find_if(commands.begin(), commands.end(),
                                 [](const std::vector<Amf>& c) { return !c.empty() && c[0].text == "play"; });
  ASSERT_NE(play, commands.end());
  ASSERT_EQ(play->size(), 4u);
  EXPECT_EQ((*play)[1].number, 0);
  EXPECT_EQ((*play)[2].kind, Amf::Null);
  EXPECT_EQ((*play)[3].text, "clip");
  const std::vector<uint8_t> bufferLength{0, 3, 0, 0, 0, kStreamId, 0, 0, 0, 0};
  const auto controls = server.userControls();
  EXPECT_NE(std::find(controls.begin(), controls.end(), bufferLength), controls.end());
}

TEST(NetStreamMovieTest, ServerCallsStatusEventsAndCommandsOnAStream) {
  TestStreamServer server;
  int closes = 0;
  server.SetHandler([&](TestStreamServer& s, const std::vector<Amf>& c) {
    if (AnswerConnectAndCreate(s, c)) return;
    // The second closeStream is the bad name's: the movie may end now.
    if (c[0].text == "closeStream" && ++closes == 2) {
      s.Send({Amf::Str("bye"), Amf::Num(0), Amf::Nil(), Amf::Str("now")}, kMsgCommand, kStreamId);
    }
    if (c[0].text != "play") return;
    // An error the stream does not handle goes on to the connection.
    s.Send({Amf::Str("onStatus"), Amf::Num(0), Amf::Nil(),
            Amf::Obj({{"code", Amf::Str("NetStream.Play.Failed")}, {"level", Amf::Str("error")}})},
           kMsgCommand, kStreamId);
    // The stream's own methods are out of the server's reach; its handlers are not.
    s.Send({Amf::Str("close"), Amf::Num(5), Amf::Nil()}, kMsgCommand, kStreamId);
    s.Send({Amf::Str("hello"), Amf::Num(6), Amf::Nil(), Amf::Str("there")}, kMsgCommand, kStreamId);
    s.Send({Amf::Str("hello"), Amf::Num(0), Amf::Nil(), Amf::Str("again")}, kMsgCommand, kStreamId);
    // A bad publishing name closes the stream, in any letter case.
    s.Send({Amf::Str("onStatus"), Amf::Num(0), Amf::Nil(),
            Amf::Obj({{"code", Amf::Str("netstream.publish.BADNAME")}, {"level", Amf::Str("status")}})},
           kMsgCommand, kStreamId);
  });
  ASSERT_TRUE(server.Start());

  const std::string handlers =
      StreamHandler("hello", "hello ", "", "Push \"hi \", \"a\"\nReadVariable\nAdd\nReturn\n") +
      StreamHandler("bye", "bye ", "", std::string(kQuit));
  // A play while publishing closes the publishing first.
  const std::string onSuccess =
      NewStream(handlers, StreamCall("publish", {"cam"}) + StreamCall("play", {"show"}));
  const auto lines = Play(ConnectScript(Url(server.port()), onSuccess, ""), "stream_calls.vxm");
  server.Stop();

  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "status NetStream.Play.Failed", "hello there", "hello again",
                                             "bye now"}));
  const auto commands = server.commands();
  std::vector<std::string> names = CommandNames(server);
  // The player's end may still get the stream's deleteStream out.
  if (!names.empty() && names.back() == "deleteStream") names.pop_back();
  EXPECT_EQ(names, (std::vector<std::string>{"connect", "createStream", "publish", "closeStream", "play", "_error",
                                             "_result", "closeStream"}));
  ASSERT_GE(commands.size(), 8u);
  EXPECT_EQ(commands[5][1].number, 5);
  EXPECT_EQ(commands[5][3].MemberText("code"), "NetConnection.Call.Failed");
  EXPECT_EQ(commands[6][1].number, 6);
  EXPECT_EQ(commands[6][3].text, "hi there");
}

}  // namespace
}  // namespace vxm::test
