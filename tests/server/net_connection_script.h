// Movie scripts that use NetConnection, in the library's assembly text, and
// their runs in vxm-run on the wall clock.
#pragma once

#include <string>
#include <vector>

#include "tests/tools/script_movie.h"
#include "tests/tools/run_in_process.h"

namespace vxm::test {

// trace(prefix + name.member) in assembly text (member may be empty).
inline std::string TraceOf(const std::string& prefix, const std::string& name, const std::string& member = "") {
  std::string out = "Push \"" + prefix + "\"\nPush \"" + name + "\"\nReadVariable\n";
  if (!member.empty()) out += "Push \"" + member + "\"\nReadMember\n";
  return out + "Add\nTrace\n";
}

// When info.code is `code`, runs `then`.
inline std::string IfCode(const std::string& code, const std::string& then, const std::string& label) {
  return "Push \"info\"\nReadVariable\nPush \"code\"\nReadMember\nPush \"" + code +
         "\"\nEquals\nLogicalNot\nJumpIf " + label + "\n" + then + label + ":\n";
}

inline const char kQuit[] = "Push \"VXCommand:quit\", \"\"\nOpenUrlFromStack 0\n";

// A responder object in variable `name` whose `method` traces prefix + its value.
inline std::string Responder(const std::string& name, const std::string& method, const std::string& prefix,
                      const std::string& member = "") {
  return "Push \"" + name + "\", 0\nMakeObject\nWriteVariable\nPush \"" + name + "\"\nReadVariable\nPush \"" + method +
         "\"\nfunction (v)\n" + TraceOf(prefix, "v", member) + "end\nWriteMember\n";
}

// nc.call(method, responder or null, args...).
inline std::string CallOf(const std::string& method, const std::string& responder, const std::vector<std::string>& args = {}) {
  std::string out;
  for (auto a = args.rbegin(); a != args.rend(); ++a) out += "Push \"" + *a + "\"\n";
  out += responder.empty() ? "Push null\n" : "Push \"" + responder + "\"\nReadVariable\n";
  out += "Push \"" + method + "\"\nPush " + std::to_string(args.size() + 2) + "\nPush \"nc\"\nReadVariable\n";
  return out + "Push \"call\"\nCallMember\nDrop\n";
}

// nc = new NetConnection with an onStatus that traces the code, runs
// `onSuccess` on success and quits on Closed and Failed; then `setup`, and
// nc.connect(url, extra).
inline std::string ConnectScript(const std::string& url, const std::string& onSuccess, const std::string& setup,
                          const std::string& extra = "") {
  std::string connectArgs = extra.empty() ? "Push \"" + url + "\", 1\n" : "Push \"" + extra + "\", \"" + url + "\", 2\n";
  return "Push \"nc\", 0, \"NetConnection\"\nConstructNamed\nWriteVariable\n"
         "Push \"nc\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" +
         TraceOf("status ", "info", "code") + IfCode("NetConnection.Connect.Success", onSuccess, "NotSuccess") +
         IfCode("NetConnection.Connect.Closed", kQuit, "NotClosed") +
         IfCode("NetConnection.Connect.Failed", kQuit, "NotFailed") + "end\nWriteMember\n" + setup + connectArgs +
         "Push \"nc\"\nReadVariable\nPush \"connect\"\nCallMember\nPush \"connect returned \"\nSwapTop\nAdd\nTrace\n";
}

inline std::vector<std::string> Play(const std::string& script, const std::string& name) {
  const std::string path = tools::WriteMovie(name, tools::ScriptThenStopMovie(script));
  tools::RunResult r = tools::RunTool({"--realtime", "--frames", "1200", "--trace", path});
  EXPECT_EQ(r.code, 0) << r.err;
  return tools::TraceLines(r.out);
}

inline std::string Url(uint16_t port, const std::string& app = "live") {
  return "rtmp://127.0.0.1:" + std::to_string(port) + "/" + app;
}

}  // namespace vxm::test
