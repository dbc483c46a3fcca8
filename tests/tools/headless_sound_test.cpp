// Sound objects played end to end by vxm-run: a movie whose frame script
// loads MP3 files (made with lame, served with ID3 tags by a loopback
// server) as an event sound started from onLoad and as a streaming sound,
// tracing what onID3, onLoad and onSoundComplete see, and the WAV of what
// was heard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/builtins/data/id3_tags.h"
#include "tests/tools/script_lines.h"
#include "tests/media/lame_tone.h"
#include "tests/net/test_http_server.h"
#include "tests/tools/script_movie.h"

namespace vxm::tools {
namespace {

using namespace test::script;

std::string Fn(const std::string& body) { return "function (v)\n" + body + "end\n"; }
std::string Trace(const std::string& value) { return value + "Trace\n"; }
std::string Words(std::initializer_list<std::string> parts) {
  std::string code;
  bool first = true;
  for (const std::string& p : parts) {
    code += first ? p : Lit(" ") + "Add\n" + p + "Add\n";
    first = false;
  }
  return code;
}

// The peak of the left channel of a 16-bit stereo WAV file (-1 when unreadable).
int PeakOfWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44) return -1;
  int peak = 0;
  for (size_t i = 44; i + 4 <= b.size(); i += 4) {
    const auto v = int16_t(b[i] | b[i + 1] << 8);
    peak = std::max(peak, std::abs(int(v)));
  }
  return peak;
}

TEST(HeadlessSoundTest, LoadedSoundsPlayWithTheirTagsAndEvents) {
  const test::Bytes mp3 = EncodeTone(22050, 44100);
  ASSERT_GT(mp3.size(), 1000u) << "lame did not make an MP3";
  using test::Id3v2Tag;
  using test::Text;
  using test::TextBody;
  const test::Bytes tag = Id3v2Tag(4, {{"TIT2", TextBody(3, Text("Song"))}, {"TPE1", TextBody(0, Text("Band"))}});
  test::Bytes tagged = tag;
  tagged.insert(tagged.end(), mp3.begin(), mp3.end());
  const test::Bytes trailer = test::Id3v1Trailer("Old", "Old band", "", "", "", 9, 2);
  tagged.insert(tagged.end(), trailer.begin(), trailer.end());

  test::TestHttpServer server;
  for (const auto& file : {std::make_pair(std::string("/tagged.mp3"), tagged), std::make_pair(std::string("/plain.mp3"), mp3)}) {
    const test::Bytes bytes = file.second;
    server.Route(file.first, [bytes](const test::TestHttpRequest&, test::TestHttpConnection& c) {
      c.Send(test::TestHttpServer::Answer(200, std::string(bytes.begin(), bytes.end())));
    });
  }
  ASSERT_TRUE(server.Start(false));
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());

  // An object that traces its tags, starts its sound from onLoad and traces
  // the end, then loads the file.
  auto eventLoad = [&base](const std::string& name, const std::string& path) {
    return Set(name, New("Sound")) +
           SetMember(Get(name), "onID3",
                     Fn(Trace(Words({Lit("id3"), Get(name + ".id3.songname"), Get(name + ".id3.artist"),
                                     Get(name + ".id3.track")})))) +
           SetMember(Get(name), "onLoad",
                     Fn(Trace(Words({Lit("load"), Get("v"), Get(name + ".duration")})) +
                        Do(Call(Get(name), "start")))) +
           SetMember(Get(name), "onSoundComplete", Fn(Trace(Words({Lit("done"), Get(name + ".position")})))) +
           Do(Call(Get(name), "loadSound", {Lit(base + path)}));
  };
  // s's first load is replaced by the missing file at once; a second object
  // u loads the tagged file again.
  const std::string script =
      eventLoad("s", "/tagged.mp3") + Set("t", New("Sound")) + Do(Call(Get("t"), "setVolume", {Raw("50")})) +
      SetMember(Get("t"), "onLoad", Fn(Trace(Words({Lit("stream"), Get("v"), Get("t.duration")})))) +
      SetMember(Get("t"), "onSoundComplete", Fn(Trace(Lit("stream done")))) +
      Args({Lit(base + "/plain.mp3"), Raw("true")}) + Get("t") + "Push \"loadSound\"\nCallMember\nDrop\n" +
      Do(Call(Get("s"), "loadSound", {Lit(base + "/missing.mp3")})) + Trace(Lit("started"));
  const std::string again = eventLoad("u", "/tagged.mp3");
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeMovieAttributes(1));  // a local movie that uses the network
  movie.tags().Tag(EncodeFrameActions(AssembleScript(script + again + "Stop\n")));
  for (int i = 0; i < 120; ++i) movie.tags().FrameEnd();
  const std::string wav = TempPath("sound.wav");
  const RunResult r = PlayMovie(movie.Build(), 100, {"--wav", wav});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string traces = TracesOf(r);
  // The missing file fails the first object's load; the others arrive.
  EXPECT_EQ(traces.rfind("started\n", 0), 0u) << traces;
  EXPECT_NE(traces.find("load false 0\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("id3 Song Band 9\n"), std::string::npos) << traces;
  int frames = 0;
  for (size_t at = 0; at + 4 <= mp3.size() && mp3[at] == 0xFF; ++frames) {
    static const int kRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    at += size_t(144 * kRates[(mp3[at + 2] >> 4) - 1] * 1000 / 44100 + ((mp3[at + 2] >> 1) & 1));
  }
  const std::string ms = std::to_string(int(std::floor(frames * 1152 * 1000.0 / 44100 + 0.5)));
  EXPECT_NE(traces.find("load true " + ms + "\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("done " + ms + "\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("stream true " + ms + "\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("stream done\n"), std::string::npos) << traces;
  // The tone was heard (lame's 440 Hz at 10000, the stream at half volume).
  EXPECT_GT(PeakOfWav(wav), 4000);
  std::remove(wav.c_str());
}

}  // namespace
}  // namespace vxm::tools
