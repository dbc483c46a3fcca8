// Movies that publish: frame 1 shows the camera in "vid" (which asks the
// privacy question that the events file answers) and gets the microphone;
// once connected, a stream publishes both and sends data. Run by vxm-run
// with a test picture source for the camera and SDL's disk driver
// recording a 440 Hz tone made by sox for the microphone.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/child_process.h"
#include "tests/server/net_connection_script.h"

namespace vxm::test {

// ns.method(args) where the args are already pushed (last first).
inline std::string CallStream(const std::string& method, int count) {
  return "Push " + std::to_string(count) + "\nPush \"ns\"\nReadVariable\nPush \"" + method +
         "\"\nCallMember\nDrop\n";
}

// When n equals `frame`, runs `then`.
inline std::string AtFrame(int frame, const std::string& then, const std::string& label) {
  return "Push \"n\"\nReadVariable\nPush " + std::to_string(frame) + "\nEquals\nLogicalNot\nJumpIf " + label + "\n" +
         then + label + ":\n";
}

// trace(prefix + (0 < ns.member))
inline std::string TracePositive(const std::string& prefix, const std::string& member) {
  return "Push \"" + prefix + "\", 0, \"ns\"\nReadVariable\nPush \"" + member + "\"\nReadMember\nLess\nAdd\nTrace\n";
}

struct PublishPlan {
  std::string bufferTime;  // a number, or empty for none
  std::string snapshotMs;  // attachVideo's second argument, or empty
  // Pushes send's arguments (last first) and their count; sent at frame 20.
  std::string send = "Push 42, \"hello\", \"onCaption\", 3\n";
  // At lastFrame - 20 the time and frames are traced and both devices let
  // go, at lastFrame - 10 the stream closes, at lastFrame the movie quits;
  // false: it publishes on.
  bool finish = true;
  int lastFrame = 100;
  // Runs before the devices are attached (cam holds the camera).
  std::string setup;
};

// The stream is "ns", counting frames in n from its making; a send before
// publishing goes nowhere.
inline std::string PublishScript(const std::string& url, const PublishPlan& plan) {
  const std::string devices =
      "Push \"cam\", 0, \"Camera\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n"
      "Push \"cam\"\nReadVariable\nPush 1, \"vid\"\nReadVariable\nPush \"attachVideo\"\nCallMember\nDrop\n"
      "Push \"mic\", 0, \"Microphone\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n"
      "Push \"n\", 0\nWriteVariable\n";
  std::string onSuccess =
      "Push \"ns\", \"nc\"\nReadVariable\nPush 1, \"NetStream\"\nConstructNamed\nWriteVariable\n"
      "Push \"ns\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" +
      TraceOf("stream ", "info", "code") + "end\nWriteMember\n";
  if (!plan.bufferTime.empty()) onSuccess += "Push " + plan.bufferTime + "\n" + CallStream("setBufferTime", 1);
  onSuccess += plan.setup + "Push \"early\", \"onCaption\"\n" + CallStream("send", 2);
  onSuccess += plan.snapshotMs.empty()
                   ? "Push \"cam\"\nReadVariable\n" + CallStream("attachVideo", 1)
                   : "Push " + plan.snapshotMs + ", \"cam\"\nReadVariable\n" + CallStream("attachVideo", 2);
  onSuccess += "Push \"mic\"\nReadVariable\n" + CallStream("attachAudio", 1) + "Push \"cam\"\n" +
               CallStream("publish", 1);
  const std::string send = plan.send + "Push \"ns\"\nReadVariable\nPush \"send\"\nCallMember\nDrop\n";
  std::string each = AtFrame(20, send, "NotSend");
  if (plan.finish) {
    each += AtFrame(plan.lastFrame - 20,
                    TracePositive("time ", "time") + TracePositive("frames ", "decodedFrames") +
                        CallStream("attachAudio", 0) + CallStream("attachVideo", 0),
                    "NotFinish") +
            AtFrame(plan.lastFrame - 10, CallStream("close", 0), "NotClose") +
            AtFrame(plan.lastFrame, kQuit, "NotQuit");
  }
  const std::string poll =
      "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n"
      "Push \"ns\"\nReadVariable\nLogicalNot\nJumpIf Wait\n"
      "Push \"n\", \"n\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n" +
      each + "Wait:\nend\nWriteMember\n";
  return devices + ConnectScript(url, onSuccess, poll);
}

// The camera and microphone of a publishing run, as environment entries.
inline constexpr char kPublishCamera[] = "Bars Camera=smpte:160x120@15";
inline std::vector<std::string> PublisherEnvironment(const std::string& tone, const std::string& camera) {
  return {"VXM_TEST_CAMERAS=" + camera, "VXM_AUDIO_IN=sdl", "SDL_AUDIODRIVER=disk",
          "SDL_DISKAUDIOFILEIN=" + tone};
}
// The events that allow the camera and the microphone.
inline constexpr char kAllowCapture[] = "frames 2\nsettings 1\n";

// A publishing movie in a vxm-run process of its own (this process's sound
// output, once opened, would keep its driver): on the wall clock, the
// capture allowed, its output in movie + ".out". The process's pid, or -1.
inline pid_t StartPublisher(const std::string& movie, const std::string& tone, int frames,
                            const std::string& camera = kPublishCamera) {
  std::ofstream(movie + ".events", std::ios::binary) << kAllowCapture;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (movie + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (movie + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = hosttest::Spawn({VXM_RUN_PATH, "--realtime", "--frames", std::to_string(frames), "--trace",
                                     "--events", movie + ".events", "--wav", movie + ".wav", movie},
                                    PublisherEnvironment(tone, camera), &actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Raw 16-bit mono samples of a 440 Hz tone at 8 kHz for 30 s; false when sox fails.
inline bool MakeTone(const std::string& path) {
  const std::string sox = "sox -q -n -r 8000 -b 16 -c 1 -e signed-integer -t raw '" + path +
                          "' synth 30 sine 440 vol 0.3";
  return std::system(sox.c_str()) == 0;
}

}  // namespace vxm::test
