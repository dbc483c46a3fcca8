// Microphones played end to end: movies that get Microphone.get's
// microphone, watch its activity and play it back through a clip, run by
// vxm-run with SDL's disk audio driver recording from a file that sox made
// and the privacy question answered from the events file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/temp_user_folders.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/wav_samples.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// Frame 1 gets the default microphone, reports it, sets its handlers and
// plays it back through the root clip; frame `lastFrame` reports muted and
// activityLevel and stops; frame `laterFrame` (before it) runs `later`.
Bytes MicrophoneMovie(int lastFrame, const std::string& setup = "", int laterFrame = 0,
                      const std::string& later = "") {
  const std::string first = GetDeviceTracingStatus("mic", "Microphone") + TraceMembers("mic", "mic", {"name", "rate"}) +
                            SetActivityTracing("mic") + setup + "\n" + CallWithVariable("_root", "attachAudio", "mic");
  const std::string last = TraceMembers("state", "mic", {"muted", "activityLevel"}) + "Stop\n";
  MovieBuilder b(8);
  b.FrameRate(0x0F00);
  b.tags().Tag(EncodeFrameActions(AssembleScript(first)));
  b.tags().FrameEnd();
  for (int f = 2; f < lastFrame; ++f) {
    if (f == laterFrame) b.tags().Tag(EncodeFrameActions(AssembleScript(later)));
    b.tags().FrameEnd();
  }
  b.tags().Tag(EncodeFrameActions(AssembleScript(last)));
  b.tags().FrameEnd();
  return b.Build();
}

// Raw 16-bit mono samples at `rate`: `toneSeconds` of a 440 Hz sine at a
// tenth of full scale, then `quietSeconds` of silence, made by sox.
std::string MakeInput(const std::string& name, int rate, double toneSeconds, double quietSeconds) {
  const std::string path = TempPath(name);
  const std::string command = "sox -q -n -r " + std::to_string(rate) + " -b 16 -c 1 -e signed-integer -t raw '" +
                              path + "' synth " + std::to_string(toneSeconds) + " sine 440 vol 0.1 pad 0 " +
                              std::to_string(quietSeconds);
  if (std::system(command.c_str()) != 0) return std::string();
  return path;
}

using test::WavSamples;

struct MicrophoneRun {
  RunResult result;
  std::string traces;
  WavSamples wav;
};

MicrophoneRun PlayMicrophoneMovie(const Bytes& movie, const std::string& input, const std::string& events) {
  test::TempUserFolders user;  // the privacy answer goes here
  setenv("VXM_AUDIO_IN", "sdl", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
  const std::string moviePath = WriteMovie("microphone.vxm", movie);
  const std::string eventsPath = TempPath("microphone_events.txt");
  const std::string wav = TempPath("microphone.wav");
  std::ofstream(eventsPath, std::ios::binary) << events;
  std::remove(wav.c_str());
  MicrophoneRun run;
  run.result = RunTool({"--trace", "--frames", "0", "--events", eventsPath, "--wav", wav, moviePath});
  unsetenv("VXM_AUDIO_IN");
  unsetenv("SDL_DISKAUDIOFILEIN");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  run.traces = TracesOf(run.result);
  run.wav = test::ReadWavSamples(wav);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The trace lines from `at` on of a tone heard once: the tone (a mean of
// about 2090) starts the activity, 2 s of quiet end it, and the last frame
// reads the microphone unmuted and quiet.
void ExpectToneActivity(const std::vector<std::string>& lines, size_t at, const std::string& traces) {
  ASSERT_GE(lines.size(), at + 3) << traces;
  int level = -2;
  ASSERT_EQ(std::sscanf(lines[at].c_str(), "activity true %d", &level), 1) << traces;
  EXPECT_GE(level, 45) << traces;
  EXPECT_LE(level, 56) << traces;
  EXPECT_EQ(lines[at + 1], "activity false 0") << traces;
  EXPECT_EQ(lines[at + 2], "state false 0") << traces;
}

int16_t Loudest(const WavSamples& wav) {
  int16_t loudest = 0;
  for (int16_t s : wav.samples) loudest = std::max<int16_t>(loudest, int16_t(std::abs(int(s))));
  return loudest;
}

TEST(MicrophoneMovieTest, AToneIsHeardAsActivityAndPlayedBackThroughTheClip) {
  const std::string input = MakeInput("tone.raw", 8000, 1.0, 4.0);
  ASSERT_FALSE(input.empty()) << "sox could not make the input";
  const MicrophoneRun run = PlayMicrophoneMovie(MicrophoneMovie(90), input, "frames 2\nsettings 1\nframes 90\n");
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  const std::vector<std::string> lines = Lines(run.traces);
  ASSERT_GE(lines.size(), 5u) << run.traces;
  EXPECT_EQ(lines[0], "mic System audio capture device 8") << run.traces;
  EXPECT_EQ(lines[1], "status Microphone.Unmuted") << run.traces;
  ExpectToneActivity(lines, 2, run.traces);
  // The played-back tone is in the recording: loud at first, quiet later.
  ASSERT_GT(run.wav.rate, 0);
  EXPECT_GT(Loudest(run.wav), 1500);
  EXPECT_LT(Loudest(run.wav), 6000);
}

TEST(MicrophoneMovieTest, ADeniedMicrophoneIsMutedAndCapturesNothing) {
  const std::string input = MakeInput("tone_denied.raw", 8000, 1.0, 0.5);
  ASSERT_FALSE(input.empty()) << "sox could not make the input";
  const MicrophoneRun run = PlayMicrophoneMovie(MicrophoneMovie(20), input, "frames 2\nsettings 0\nframes 20\n");
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  EXPECT_EQ(run.traces,
            "mic System audio capture device 8\n"
            "status Microphone.Muted\n"
            "state true -1\n");
  EXPECT_EQ(Loudest(run.wav), 0);
}

// Denied first, the movie asks again (System.showSettings(-2)) and is
// allowed: the microphone it kept attached starts capturing at the answer.
TEST(MicrophoneMovieTest, ADeniedMicrophoneAskedAgainAndAllowedCaptures) {
  const std::string input = MakeInput("tone_asked_again.raw", 8000, 1.0, 4.0);
  ASSERT_FALSE(input.empty()) << "sox could not make the input";
  const std::string askAgain = R"(
    Push "asked ", -2, 1, "System"
    ReadVariable
    Push "showSettings"
    CallMember
    Add
    Trace
    Push "while asked ", "mic"
    ReadVariable
    Push "muted"
    ReadMember
    Add
    Trace
  )";
  const MicrophoneRun run = PlayMicrophoneMovie(MicrophoneMovie(90, "", 4, askAgain), input,
                                                "frames 2\nsettings 0\nframes 6\nsettings 1\nframes 90\n");
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  const std::vector<std::string> lines = Lines(run.traces);
  ASSERT_GE(lines.size(), 5u) << run.traces;
  EXPECT_EQ(lines[0], "mic System audio capture device 8") << run.traces;
  EXPECT_EQ(lines[1], "status Microphone.Muted") << run.traces;
  EXPECT_EQ(lines[2], "asked true") << run.traces;
  EXPECT_EQ(lines[3], "while asked true") << run.traces;
  EXPECT_EQ(lines[4], "status Microphone.Unmuted") << run.traces;
  ExpectToneActivity(lines, 5, run.traces);
  EXPECT_GT(Loudest(run.wav), 1500);
}

// Allowed and capturing, the user denies in the privacy panel (its Deny box
// at (282, 214), Close at (217, 248) on the 550 x 400 stage): the movie hears
// Microphone.Muted and the capture stops there, long before the tone ends.
TEST(MicrophoneMovieTest, DenyingInThePrivacyPanelStopsACapturingMicrophone) {
  const std::string input = MakeInput("tone_panel_deny.raw", 8000, 4.0, 1.0);
  ASSERT_FALSE(input.empty()) << "sox could not make the input";
  const std::string openPanel = "Push 0, 1, \"System\"\nReadVariable\nPush \"showSettings\"\nCallMember\nDrop\n";
  const std::string events =
      "frames 2\nsettings 1\nframes 6\nmove 5 5\ndown\nup\nmove 282 214\ndown\nup\nframes 1\n"
      "move 217 248\ndown\nup\nframes 60\n";
  const MicrophoneRun run = PlayMicrophoneMovie(MicrophoneMovie(60, "", 4, openPanel), input, events);
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  const std::vector<std::string> lines = Lines(run.traces);
  ASSERT_EQ(lines.size(), 5u) << run.traces;
  EXPECT_EQ(lines[0], "mic System audio capture device 8") << run.traces;
  EXPECT_EQ(lines[1], "status Microphone.Unmuted") << run.traces;
  EXPECT_EQ(lines[2].rfind("activity true ", 0), 0u) << run.traces;
  EXPECT_EQ(lines[3], "status Microphone.Muted") << run.traces;
  EXPECT_EQ(lines[4], "state true -1") << run.traces;
  // The tone played back until the answer: heard, but for less than half of
  // its four seconds.
  ASSERT_GT(run.wav.rate, 0);
  ASSERT_GT(run.wav.channels, 0);
  size_t loud = 0;
  for (int16_t s : run.wav.samples) loud += std::abs(int(s)) > 1000;
  const double loudSeconds = double(loud) / run.wav.channels / run.wav.rate;
  EXPECT_GT(Loudest(run.wav), 1500);
  EXPECT_LT(loudSeconds, 2.0);
  EXPECT_GT(loudSeconds, 0.05);
}

TEST(MicrophoneMovieTest, SettingsAsScriptsSeeThem) {
  const std::string script = R"(
    Push "Microphone"
    ReadVariable
    Push "names"
    ReadMember
    Trace
    Push "m", 0, "Microphone"
    ReadVariable
    Push "get"
    CallMember
    WriteVariable
    Push 1, 1, "Microphone"
    ReadVariable
    Push "get"
    CallMember
    Push "m"
    ReadVariable
    Equals
    Trace
    Push 0, 1, "Microphone"
    ReadVariable
    Push "get"
    CallMember
    Push "m"
    ReadVariable
    Equals
    Trace
    Push 5, 1, "Microphone"
    ReadVariable
    Push "get"
    CallMember
    Trace
    Push "m"
    ReadVariable
    Push "rate", 99
    WriteMember
    Push 23, 1, "m"
    ReadVariable
    Push "setRate"
    CallMember
    Drop
    Push 0, 1, "m"
    ReadVariable
    Push "setGain"
    CallMember
    Drop
    Push 50, 1, "m"
    ReadVariable
    Push "setSilenceLevel"
    CallMember
    Drop
    Push true, 1, "m"
    ReadVariable
    Push "setUseEchoSuppression"
    CallMember
    Drop
  )" + TraceMembers("set", "m", {"index", "rate", "gain", "silenceLevel", "silenceTimeOut", "useEchoSuppression",
                                "activityLevel", "muted"});
  test::TempUserFolders user;
  setenv("VXM_AUDIO_IN", "null", 1);
  const RunResult r = PlayMovie(FrameScriptMovie(8, script));
  unsetenv("VXM_AUDIO_IN");
  EXPECT_EQ(TracesOf(r),
            "Null Microphone\n"
            "false\n"  // get() is the default microphone, get(0) another object
            "false\n"
            "null\n"
            "set 0 44 0 50 2000 1 -1 true\n")
      << r.err;
}

}  // namespace
}  // namespace vxm::tools
