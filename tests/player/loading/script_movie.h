// Movies for end-to-end runs: one frame whose actions are written in the
// class library's assembly text, built by the test-movie builder and saved
// as a file that vxm-run plays.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/system/temp_folder.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tests/tools/assembly_script.h"

namespace vxm::test {

constexpr uint32_t kMovieUsesNetwork = 0x1;  // movie attributes: a local movie asks for the network

// Assembles the text (one record a line); empty on failure.
inline tools::Bytes AssembleScript(const std::string& text) {
  tools::Bytes block;
  std::string error;
  if (!tools::AssembleScript(text, &block, &error)) ADD_FAILURE() << error;
  return block;
}

// A movie of the version whose first frame runs the script and whose
// second frame stops; 60 frames a second.
inline tools::Bytes ScriptMovie(const std::string& script, int version = 8, uint32_t attributes = kMovieUsesNetwork) {
  tools::MovieBuilder movie(version);
  movie.FrameRate(0x3C00);
  movie.tags().Tag(tools::EncodeMovieAttributes(attributes));
  movie.tags().Tag(tools::EncodeFrameActions(AssembleScript(script)));
  movie.tags().FrameEnd();
  tools::ActionAssembler stop;
  stop.Op("OpStop");
  movie.tags().Tag(tools::EncodeFrameActions(stop.End().Finish()));
  movie.tags().FrameEnd();
  return movie.Build();
}

// A file of this process's own temporary folder, removed when it ends.
inline std::string WriteTempMovie(const std::string& name, const tools::Bytes& bytes) {
  const std::string path = ProcessTempFolder().File(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// The trace lines of a run's output, in order ("trace: " removed).
inline std::vector<std::string> TraceLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.rfind("trace: ", 0) == 0) lines.push_back(line.substr(7));
    start = end + 1;
  }
  return lines;
}

}  // namespace vxm::test
