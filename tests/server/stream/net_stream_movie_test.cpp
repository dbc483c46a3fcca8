// NetStream end to end: movies built by the test-movie builder play in
// vxm-run on the wall clock against the tests' own streaming server on
// loopback. A stream is created and played without a buffer; the server
// sends status commands, data messages and H.263-style video, which the
// movie's Video object shows; the server's calls on the stream reach only
// the movie's own handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/server/net_connection_script.h"
#include "tests/server/stream/video_script_movie.h"
#include "tests/server/test_stream_server.h"
#include "tests/tools/h263_test_video.h"

namespace vxm::test {
namespace {

constexpr uint32_t kStreamId = 1;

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

constexpr int kWidth = 64, kHeight = 48;

const tools::EncodedVideo& Video() {
  static const tools::EncodedVideo video =
      tools::EncodeH263(std::vector<std::pair<int, int>>(8, {kWidth, kHeight}), 4);
  return video;
}

// The server's answer to play: the start, metadata, a data message naming
// one of the stream's own methods, the frames 100 ms apart (key frames
// every 4), `sound`, then "finish" at `finishStamp`.
void SendPlayback(TestStreamServer& s, const std::function<void(TestStreamServer&)>& sound,
                  uint32_t finishStamp = 700) {
  // Everything of the stream is stamped from 0 up, as a server stamps it.
  s.SendStamped(kMsgCommand,
                AmfEncode({Amf::Str("onStatus"), Amf::Num(0), Amf::Nil(),
                           Amf::Obj({{"code", Amf::Str("NetStream.Play.Start")}, {"level", Amf::Str("status")}})}),
                kStreamId, 0);
  s.SendStamped(kMsgData, AmfEncode({Amf::Str("onMetaData"), Amf::Obj({{"width", Amf::Num(kWidth)}})}), kStreamId, 0);
  s.SendStamped(kMsgData, AmfEncode({Amf::Str("play"), Amf::Str("elsewhere")}), kStreamId, 0);
  const auto& frames = Video().frames;
  for (size_t f = 0; f < frames.size(); ++f) {
    std::vector<uint8_t> payload{uint8_t((f % 4 == 0 ? 1 : 2) << 4 | 2)};
    payload.insert(payload.end(), frames[f].begin(), frames[f].end());
    s.SendStamped(kMsgVideo, payload, kStreamId, uint32_t(f * 100));
  }
  if (sound) sound(s);
  s.SendStamped(kMsgData, AmfEncode({Amf::Str("finish"), Amf::Str("done")}), kStreamId, finishStamp);
}

// A movie that makes ns on its connection, shows it in vid, runs
// `beforePlay`, plays "clip" and, a few frames after "finish" arrived,
// traces the stream's codecs, times, length (a server stream has none) and
// frames and quits.
PictureRun PlayStreamMovie(TestStreamServer& server, const std::string& name, const std::string& beforePlay) {
  const std::string handlers =
      "Push \"ns\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" + TraceOf("stream ", "info", "code") +
      "end\nWriteMember\n" + StreamHandler("onMetaData", "meta ", "width") +
      StreamHandler("finish", "finish ", "", "Push \"finished\", 1\nWriteVariable\n");
  const std::string onSuccess =
      NewStream(handlers, "Push \"ns\"\nReadVariable\nPush 1, \"vid\"\nReadVariable\nPush \"attachVideo\"\n"
                          "CallMember\nDrop\n" + beforePlay + StreamCall("play", {"clip"}));
  const std::string poll =
      "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n"
      "Push \"finished\"\nReadVariable\nLogicalNot\nJumpIf Wait\n"
      "Push \"finished\", \"finished\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"finished\"\nReadVariable\nPush 5\nLess\nJumpIf Wait\n" +
      TraceOf("codec ", "ns", "videocodec") + TraceOf("audio codec ", "ns", "audiocodec") +
      TraceOf("time ", "ns", "time") + TraceOf("buffer time ", "ns", "bufferTime") +
      TraceOf("total ", "ns", "bytesTotal") +
      "Push \"shown \", 0, \"ns\"\nReadVariable\nPush \"decodedFrames\"\nReadMember\nLess\nAdd\nTrace\n" +
      std::string(kQuit) + "Wait:\nend\nWriteMember\n";
  const std::string script = ConnectScript(Url(server.port()), onSuccess, poll);
  const PictureRun run = PlayForPicture(tools::WriteMovie(name, VideoScriptMovie(script, kWidth, kHeight)));
  EXPECT_EQ(run.width, kWidth);
  EXPECT_EQ(run.height, kHeight);
  return run;
}

TEST(NetStreamMovieTest, PlaysAServerStreamDirectlyIntoAVideo) {
  TestStreamServer server;
  server.SetHandler([&](TestStreamServer& s, const std::vector<Amf>& c) {
    if (AnswerConnectAndCreate(s, c) || c[0].text != "play") return;
    SendPlayback(s, [](TestStreamServer& s) {
      // Raw 16-bit mono sound at 44 kHz, then a message of no sound format
      // (codec 7), which is dropped; an empty one ends the sound, and the
      // sound player plays out what it holds.
      std::vector<uint8_t> sound(1 + 882 * 2, 0);
      sound[0] = 0x3E;
      s.SendStamped(kMsgAudio, sound, kStreamId, 650);
      sound[0] = 0x7E;
      s.SendStamped(kMsgAudio, sound, kStreamId, 670);
      s.SendStamped(kMsgAudio, {}, kStreamId, 690);
    });
  });
  ASSERT_TRUE(server.Start());
  const PictureRun run = PlayStreamMovie(server, "direct.vxm", "");
  server.Stop();

  EXPECT_EQ(run.lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                                 "stream NetStream.Play.Start", "meta 64", "finish done", "codec 2",
                                                 "audio codec 3", "time 0.7", "buffer time 0", "total 0",
                                                 "shown true"}));
  EXPECT_EQ(tools::Mismatches(run.picture, Video().decoded.back()), 0);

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

TEST(NetStreamMovieTest, ABufferedStreamFillsThenPlaysOnItsClock) {
  TestStreamServer server;
  server.SetHandler([&](TestStreamServer& s, const std::vector<Amf>& c) {
    if (AnswerConnectAndCreate(s, c) || c[0].text != "play") return;
    // The stream begins (until then the buffer drops what arrives), its
    // media follow, and its end lets the buffer play out.
    s.SendStreamControl(0, kStreamId);
    // "finish" comes due after the first round of buffer events (a second in).
    SendPlayback(s, nullptr, 1500);
    s.SendStreamControl(1, kStreamId);
  });
  ASSERT_TRUE(server.Start());
  const PictureRun run = PlayStreamMovie(server, "buffered.vxm", StreamCall("setBufferTime", {"0.3"}));
  server.Stop();

  // The buffer's own events come as it fills and drains, at most a round a second.
  std::vector<std::string> lines;
  bool full = false;
  for (const std::string& line : run.lines) {
    if (line.rfind("stream NetStream.Buffer.", 0) != 0) {
      lines.push_back(line);
    } else {
      full = full || line == "stream NetStream.Buffer.Full";
    }
  }
  EXPECT_TRUE(full);
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "stream NetStream.Play.Start", "meta 64", "finish done", "codec 2",
                                             "audio codec 0", "time 1.5", "buffer time 0.3", "total 0",
                                             "shown true"}));
  EXPECT_EQ(tools::Mismatches(run.picture, Video().decoded.back()), 0);
  const std::vector<uint8_t> bufferLength{0, 3, 0, 0, 0, kStreamId, 0, 0, 0x01, 0x2C};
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
