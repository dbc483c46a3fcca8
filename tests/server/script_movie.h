// Movies for end-to-end runs, written as the library's assembly text: one
// frame per script (a script that stops the timeline keeps the last frame).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tests/tools/assembly_script.h"

namespace vxm::test {

inline tools::Bytes AssembleScript(const std::string& text) {
  tools::Bytes out;
  std::string error;
  if (!tools::AssembleScript(text, &out, &error)) ADD_FAILURE() << error;
  return out;
}

inline tools::Bytes ScriptMovie(const std::vector<std::string>& frames, int version = 8) {
  tools::MovieBuilder b(version);
  b.FrameRate(0x0C00);
  for (const std::string& script : frames) {
    b.tags().Tag(tools::EncodeFrameActions(AssembleScript(script)));
    b.tags().FrameEnd();
  }
  return b.Build();
}

inline void WriteFile(const std::string& path, const tools::Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace vxm::test
