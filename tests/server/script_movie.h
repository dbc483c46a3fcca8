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
#include "tools/libgen/assembly_text.h"

namespace vxm::test {

inline tools::Bytes AssembleScript(const std::string& text) {
  const std::vector<tools::SourceLine> lines = tools::SplitSourceText(text, "movie");
  tools::ActionAssembler body;
  tools::StringPool pool;
  std::string error;
  if (!tools::AssembleBody(lines, body, pool, &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  tools::ActionAssembler block;
  block.ConstantPool(pool.strings());
  block.Raw(body.End().Finish());
  return block.Finish();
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
