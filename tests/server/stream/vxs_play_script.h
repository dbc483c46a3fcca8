// The movie script of the VXS playing tests: a stream on a null connection
// that plays a file, traces its status codes and quits once it stopped.
#pragma once

#include <string>

#include "tests/server/net_connection_script.h"
#include "tests/tools/h263_test_video.h"
#include "tools/lib/vxs_writer.h"

namespace vxm::test {

// A file of the frames, one every 100 ms, key frames every `keyPeriod`.
inline tools::Bytes VxsFile(const tools::EncodedVideo& video, int keyPeriod) {
  tools::VxsWriter writer;
  for (size_t f = 0; f < video.frames.size(); ++f) {
    writer.Add(tools::VxsVideoTag(uint32_t(f * 100), f % keyPeriod == 0 ? 1 : 2, 2, video.frames[f]));
  }
  return writer.bytes();
}

// nc connects to null; ns = new NetStream(nc) shown in vid, whose onStatus
// traces every code but the buffer's, runs `onStart` once the play starts
// and quits a few frames after the play stops; `everyFrame` runs on each
// frame; then ns.play(file) (with a start argument when one is given, in
// assembly text).
inline std::string PlayScript(const std::string& file, const std::string& onStart, const std::string& everyFrame,
                              const std::string& startArgument = "") {
  return "Push \"fileName\", \"" + file + "\"\nWriteVariable\n"
         "Push \"nc\", 0, \"NetConnection\"\nConstructNamed\nWriteVariable\n"
         "Push null, 1, \"nc\"\nReadVariable\nPush \"connect\"\nCallMember\nDrop\n"
         "Push \"ns\", \"nc\"\nReadVariable\nPush 1, \"NetStream\"\nConstructNamed\nWriteVariable\n"
         "Push \"ns\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n"
         "Push \"info\"\nReadVariable\nPush \"code\"\nReadMember\nPush 0, 14\nTextSubstring\n"
         "Push \"NetStream.Buff\"\nTextEquals\nJumpIf Quiet\n" +
         TraceOf("stream ", "info", "code") + "Quiet:\n" +
         IfCode("NetStream.Seek.InvalidTime", TraceOf("details ", "info", "details"), "NotInvalid") +
         IfCode("NetStream.Play.Start", onStart, "NotStart") +
         IfCode("NetStream.Play.StreamNotFound", kQuit, "NotMissing") +
         IfCode("NetStream.Play.Stop", "Push \"stopped\", 1\nWriteVariable\n", "NotStop") +
         "end\nWriteMember\n"
         "Push \"ns\"\nReadVariable\nPush 1, \"vid\"\nReadVariable\nPush \"attachVideo\"\nCallMember\nDrop\n"
         "Push \"_root\"\nReadVariable\nPush \"onEnterFrame\"\nfunction ()\n" + everyFrame +
         "Push \"stopped\"\nReadVariable\nLogicalNot\nJumpIf Wait\n"
         "Push \"stopped\", \"stopped\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
         "Push \"stopped\"\nReadVariable\nPush 5\nLess\nJumpIf Wait\n" +
         TraceOf("total ", "ns", "bytesTotal") +
         "Push \"time past 0.6 \", 0.6, \"ns\"\nReadVariable\nPush \"time\"\nReadMember\nLess\nAdd\nTrace\n" +
         std::string(kQuit) + "Wait:\nend\nWriteMember\n" +
         (startArgument.empty() ? "Push \"" + file + "\", 1" : "Push " + startArgument + ", \"" + file + "\", 2") +
         + ", \"ns\"\nReadVariable\nPush \"play\"\nCallMember\n"
         "Push \"play returned \"\nSwapTop\nAdd\nTrace\n";
}

}  // namespace vxm::test
