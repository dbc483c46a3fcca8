// A stream's sound played through a clip (MovieClip.attachAudio(stream)),
// end to end: vxm-run plays a server's stream of raw sound on the wall
// clock into a WAV file; through a clip the sound takes the clip's sound
// transform, and a clip removed while the sound plays lets the stream go
// back to its own sound player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/net_connection_script.h"
#include "tests/server/test_stream_server.h"

namespace vxm::test {
namespace {

constexpr uint32_t kStreamId = 1;
constexpr int16_t kLevel = 8000;

// Raw 16-bit mono sound at 44 kHz (format byte 0x3E): a square wave of
// kLevel in 50 ms messages sent as a live server sends them, for a second,
// then "finish".
void SendSound(TestStreamServer& s) {
  // The stream begins (a buffer drops what comes before) and ends (a buffer plays out).
  s.SendStreamControl(0, kStreamId);
  s.SendStamped(kMsgCommand,
                AmfEncode({Amf::Str("onStatus"), Amf::Num(0), Amf::Nil(),
                           Amf::Obj({{"code", Amf::Str("NetStream.Play.Start")}, {"level", Amf::Str("status")}})}),
                kStreamId, 0);
  for (uint32_t stamp = 0; stamp < 1000; stamp += 50) {
    std::vector<uint8_t> sound(1 + 2205 * 2);
    sound[0] = 0x3E;
    for (int i = 0; i < 2205; ++i) {
      const int16_t v = (i / 50) % 2 == 0 ? kLevel : int16_t(-kLevel);
      std::memcpy(&sound[1 + i * 2], &v, 2);
    }
    s.SendStamped(kMsgAudio, sound, kStreamId, stamp);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  s.SendStamped(kMsgData, AmfEncode({Amf::Str("finish"), Amf::Str("done")}), kStreamId, 1000);
  s.SendStreamControl(1, kStreamId);
}

// ns = new NetStream(nc); `attach` (which may use ns); ns.play("clip"); ten
// frames after "finish" arrived the movie quits. `each` runs every frame.
std::string SoundScript(uint16_t port, const std::string& attach, const std::string& each = "") {
  const std::string onSuccess =
      "Push \"ns\", \"nc\"\nReadVariable\nPush 1, \"NetStream\"\nConstructNamed\nWriteVariable\n"
      "Push \"ns\"\nReadVariable\nPush \"finish\"\nfunction (a)\nPush \"finished\", 1\nWriteVariable\n"
      "end\nWriteMember\n" +
      attach + "Push \"clip\", 1, \"ns\"\nReadVariable\nPush \"play\"\nCallMember\nDrop\n";
  const std::string poll =
      "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n" + each +
      "Push \"finished\"\nReadVariable\nLogicalNot\nJumpIf Wait\n"
      "Push \"finished\", \"finished\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"finished\"\nReadVariable\nPush 10\nLess\nJumpIf Wait\n" +
      std::string(kQuit) + "Wait:\nend\nWriteMember\n";
  return ConnectScript(Url(port), onSuccess, poll);
}

// clip.attachAudio(ns) for the clip in variable `clip`.
std::string AttachTo(const std::string& clip) {
  return "Push \"ns\"\nReadVariable\nPush 1, \"" + clip + "\"\nReadVariable\nPush \"attachAudio\"\nCallMember\nDrop\n";
}

// holder = _root.createEmptyMovieClip("holder", 1), with its sound at `volume`.
std::string HolderAtVolume(int volume) {
  return "Push \"holder\", 1, \"holder\", 2, \"_root\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\n"
         "WriteVariable\nPush \"snd\", \"holder\"\nReadVariable\nPush 1, \"Sound\"\nConstructNamed\nWriteVariable\n"
         "Push " + std::to_string(volume) + ", 1, \"snd\"\nReadVariable\nPush \"setVolume\"\nCallMember\nDrop\n";
}

// The largest sample magnitude of a 16-bit WAV file (-1 when unreadable).
int PeakOfWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 44 || std::memcmp(file.data(), "RIFF", 4) != 0) return -1;
  int peak = 0;
  for (size_t at = 44; at + 1 < file.size(); at += 2) {
    int16_t v;
    std::memcpy(&v, &file[at], 2);
    peak = std::max(peak, std::abs(int(v)));
  }
  return peak;
}

int PlayForPeak(const std::string& attach, const std::string& name, const std::string& each = "") {
  TestStreamServer server;
  server.SetHandler([](TestStreamServer& s, const std::vector<Amf>& c) {
    if (c.empty() || c[0].kind != Amf::String) return;
    if (c[0].text == "connect") s.AcceptConnect(c);
    if (c[0].text == "createStream")
      s.Send({Amf::Str("_result"), Amf::Num(c.size() > 1 ? c[1].number : 0), Amf::Nil(), Amf::Num(kStreamId)});
    if (c[0].text == "play") SendSound(s);
  });
  if (!server.Start()) {
    ADD_FAILURE() << "no server";
    return -1;
  }
  const std::string movie = tools::WriteMovie(name, tools::ScriptThenStopMovie(SoundScript(server.port(), attach, each)));
  const std::string wav = movie + ".wav";
  const tools::RunResult r = tools::RunTool({"--realtime", "--frames", "1200", "--wav", wav, movie});
  server.Stop();
  EXPECT_EQ(r.code, 0) << r.err;
  return PeakOfWav(wav);
}

TEST(NetStreamClipAudioMovieTest, TheClipsSoundTransformAppliesToTheStream) {
  const int own = PlayForPeak("", "clip_audio_own.vxm");
  const int full = PlayForPeak(HolderAtVolume(100) + AttachTo("holder"), "clip_audio_full.vxm");
  const int half = PlayForPeak(HolderAtVolume(50) + AttachTo("holder"), "clip_audio_half.vxm");
  // Buffered, the play-out buffer's mixer channel takes the clip's transform.
  const int bufferedHalf = PlayForPeak(
      "Push 0.2, 1, \"ns\"\nReadVariable\nPush \"setBufferTime\"\nCallMember\nDrop\n" + HolderAtVolume(50) +
          AttachTo("holder"),
      "clip_audio_buffered.vxm");
  ASSERT_GT(own, kLevel / 2);
  EXPECT_NEAR(full, own, own / 10);
  EXPECT_NEAR(half, own / 2, own / 10);
  EXPECT_NEAR(bufferedHalf, own / 2, own / 10);
}

TEST(NetStreamClipAudioMovieTest, AClipRemovedWhileTheSoundPlaysLetsTheStreamGo) {
  // A third of the way through the sound the quiet clip goes; the rest
  // plays on the stream's own player at full level.
  const std::string each =
      "Push \"holder\"\nReadVariable\nLogicalNot\nJumpIf Gone\n"
      "Push 0.3, \"ns\"\nReadVariable\nPush \"time\"\nReadMember\nLess\nLogicalNot\nJumpIf Gone\n"
      "Push 0, \"holder\"\nReadVariable\nPush \"removeMovieClip\"\nCallMember\nDrop\n"
      "Push \"holder\", null\nWriteVariable\nGone:\n";
  const int peak =
      PlayForPeak(HolderAtVolume(25) + AttachTo("holder"), "clip_audio_gone.vxm", each);
  EXPECT_GT(peak, kLevel / 2);
}

}  // namespace
}  // namespace vxm::test
