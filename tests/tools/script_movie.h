// Movies whose frame scripts are written in the library's assembly text,
// played by vxm-run inside the test process: what their traces print is
// what an author of the movie would see.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/system/temp_folder.h"
#include "tests/tools/run_in_process.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::tools {

// One action block (constant pool first) from assembly text; an empty block
// and a test failure when the text does not assemble.
inline Bytes AssembleScript(const std::string& text) {
  std::vector<SourceLine> lines = SplitSourceText(text, "script");
  ActionAssembler body;
  StringPool pool;
  std::string error;
  if (!AssembleBody(lines, body, pool, &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  ActionAssembler block;
  if (!pool.strings().empty()) block.ConstantPool(pool.strings());
  block.Raw(body.End().Finish());
  return block.Finish();
}

// A file of this process's own temporary folder, removed when it ends.
inline std::string ScriptMoviePath(const std::string& name) { return test::ProcessTempFolder().File(name); }

inline std::string WriteScriptMovie(const std::string& name, const Bytes& bytes) {
  std::string path = ScriptMoviePath(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// A one-frame movie of the version whose frame script is the text.
inline Bytes FrameScriptMovie(int version, const std::string& script) {
  MovieBuilder movie(version);
  movie.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  movie.tags().FrameEnd();
  return movie.Build();
}

// Assembly that traces `label` followed by the members of the variable
// `object`, each after a space.
inline std::string TraceMembers(const std::string& label, const std::string& object,
                                const std::vector<std::string>& members) {
  std::string text = "Push \"" + label + "\"\n";
  for (const std::string& m : members) {
    text += "Push \" \"\nAdd\nPush \"" + object + "\"\nReadVariable\nPush \"" + m +
            "\"\nReadMember\nAdd\n";
  }
  return text + "Trace\n";
}

// Assembly that puts `className`.get(arguments) in the variable `device`
// (the arguments' pushed values, last first, then their count) and gives
// it an onStatus that traces "status " and the event's code.
inline std::string GetDeviceTracingStatus(const std::string& device, const std::string& className,
                                          const std::string& arguments = "0") {
  return "Push \"" + device + "\", " + arguments + ", \"" + className + "\"\nReadVariable\nPush \"get\"\n" +
         "CallMember\nWriteVariable\nPush \"" + device + "\"\nReadVariable\nPush \"onStatus\"\n" +
         "function (info)\nPush \"status \"\nPush \"info\"\nReadVariable\nPush \"code\"\nReadMember\nAdd\nTrace\n" +
         "end\nWriteMember\n";
}

// The trace lines of a run of the movie (other output dropped), one per line.
inline std::string TracesOf(const RunResult& r) {
  std::string traces;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(start, end - start);
    if (line.rfind("trace: ", 0) == 0) traces += line.substr(7) + "\n";
    start = end + 1;
  }
  return traces;
}

// Plays the movie with vxm-run (traces on) for the frames given.
inline RunResult PlayMovie(const Bytes& bytes, int frames = 1, std::vector<std::string> extra = {}) {
  std::string path = WriteScriptMovie("movie.vxm", bytes);
  std::vector<std::string> args = {"--trace", "--frames", std::to_string(frames)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path);
  return RunTool(args);
}

// The traces of a one-frame movie of the version running the script.
inline std::string TraceScript(int version, const std::string& script) {
  RunResult r = PlayMovie(FrameScriptMovie(version, script));
  EXPECT_EQ(r.code, 0) << r.err;
  return TracesOf(r);
}

}  // namespace vxm::tools
