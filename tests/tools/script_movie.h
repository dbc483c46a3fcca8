// Movies whose frame scripts are written in the library's assembly text,
// for the tests of every folder: built by the test-movie builder, written
// to the process's temporary folder and played by vxm-run, whose traces
// show what an author of the movie would see.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/assembly_script.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"

namespace vxm::tools {

// One action block (constant pool first) from assembly text; an empty block
// and a test failure when the text does not assemble.
inline Bytes AssembleScript(const std::string& text) {
  Bytes block;
  std::string error;
  if (!AssembleScript(text, &block, &error)) ADD_FAILURE() << error;
  return block;
}

// A one-frame movie of the version whose frame script is the text.
inline Bytes FrameScriptMovie(int version, const std::string& script) {
  MovieBuilder movie(version);
  movie.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  movie.tags().FrameEnd();
  return movie.Build();
}

// A movie of one frame per script at 12 frames a second (a script that
// stops the timeline keeps its frame).
inline Bytes FramesScriptMovie(const std::vector<std::string>& frames, int version = 8) {
  MovieBuilder movie(version);
  movie.FrameRate(0x0C00);
  for (const std::string& script : frames) {
    movie.tags().Tag(EncodeFrameActions(AssembleScript(script)));
    movie.tags().FrameEnd();
  }
  return movie.Build();
}

constexpr uint32_t kMovieUsesNetwork = 0x1;  // movie attributes: a local movie asks for the network

// A movie of the version with the attributes whose first frame runs the
// script and whose second frame stops; 60 frames a second.
inline Bytes ScriptThenStopMovie(const std::string& script, int version = 8, uint32_t attributes = kMovieUsesNetwork) {
  MovieBuilder movie(version);
  movie.FrameRate(0x3C00);
  movie.tags().Tag(EncodeMovieAttributes(attributes));
  movie.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  movie.tags().FrameEnd();
  ActionAssembler stop;
  stop.Op("OpStop");
  movie.tags().Tag(EncodeFrameActions(stop.End().Finish()));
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

// Assembly that calls the method of the variable `object` with the value of
// the variable `argument` and drops the answer (attachVideo, attachAudio).
inline std::string CallWithVariable(const std::string& object, const std::string& method,
                                    const std::string& argument) {
  return "Push \"" + argument + "\"\nReadVariable\nPush 1, \"" + object + "\"\nReadVariable\nPush \"" + method +
         "\"\nCallMember\nDrop\n";
}

// A video object "vid" at depth 1 at the origin (character 1, a 160 x 120
// stream without frames) for a camera movie's script to attach to.
inline void AddVideoObject(MovieBuilder& b) {
  b.tags().Tag(EncodeVideoStream({1, 0, 160, 120, 0x02, 2}));
  Placement place;
  place.characterId = 1;
  place.depth = 1;
  place.name = "vid";
  place.matrix = MatrixRecord::Translate(0, 0);
  b.tags().Tag(EncodePlacement(place));
}

// Assembly that gives the variable `device` an onActivity that traces
// "activity ", its argument and the device's activityLevel, each after a
// space; `more` is the code of one more value to trace after a space.
inline std::string SetActivityTracing(const std::string& device, const std::string& more = "") {
  std::string text = "Push \"" + device + "\"\nReadVariable\nPush \"onActivity\"\n" +
                     "function (on)\nPush \"activity \"\nPush \"on\"\nReadVariable\nAdd\nPush \" \"\nAdd\n" +
                     "Push \"" + device + "\"\nReadVariable\nPush \"activityLevel\"\nReadMember\nAdd\n";
  if (!more.empty()) text += "Push \" \"\nAdd\n" + more + "Add\n";
  return text + "Trace\nend\nWriteMember\n";
}

// The lines of a run's output that start with the prefix, in order.
inline std::vector<std::string> LinesStartingWith(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The trace lines of a run's output, in order ("trace: " removed).
inline std::vector<std::string> TraceLines(const std::string& out) {
  std::vector<std::string> lines = LinesStartingWith(out, "trace: ");
  for (std::string& line : lines) line.erase(0, 7);
  return lines;
}

// The trace lines of a run of the movie (other output dropped), one per line.
inline std::string TracesOf(const RunResult& r) {
  std::string traces;
  for (const std::string& line : TraceLines(r.out)) traces += line + "\n";
  return traces;
}

// Plays the movie with vxm-run (traces on) for the frames given.
inline RunResult PlayMovie(const Bytes& bytes, int frames = 1, std::vector<std::string> extra = {}) {
  std::string path = WriteMovie("movie.vxm", bytes);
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
