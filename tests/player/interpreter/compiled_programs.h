// Programs as application code writes them, compiled by the test tools'
// script compiler in the three shapes movie compilers write (older function
// definitions with parameters by name, newer ones with registers, strings
// inline without a constant pool), each run with the fast paths on and off:
// both runs must agree and trace what the program means.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "differential_cases.h"
#include "tests/tools/case_shard.h"
#include "tools/lib/script_compiler.h"

namespace vxm::test {

struct CompiledProgram {
  const char* what;
  const char* source;
  const char* trace;
  const char* trace7 = nullptr;  // from version 7 on, when it differs
};

// Every program in the named and register shapes and inline strings, below
// version 7 and from it; a sharded run takes its share of the cases.
inline void ExpectEveryShapeLikeTheFullLoop(std::span<const CompiledProgram> programs) {
  struct ShapeRun {
    tools::ScriptShape shape;
    int version;
  };
  constexpr ShapeRun kShapeRuns[] = {{tools::ScriptShape::kNamedParameters, 6},
                                     {tools::ScriptShape::kRegisters, 8},
                                     {tools::ScriptShape::kInlineStrings, 6},
                                     {tools::ScriptShape::kInlineStrings, 8}};
  CaseShard shard;
  for (const CompiledProgram& p : programs) {
    for (const ShapeRun& run : kShapeRuns) {
      if (!shard.Takes()) continue;
      tools::Bytes block;
      std::string error;
      ASSERT_TRUE(tools::CompileScript(p.source, run.shape, &block, &error)) << p.what << ": " << error;
      SCOPED_TRACE(testing::Message() << p.what << ", shape " << static_cast<int>(run.shape) << ", version "
                                      << run.version);
      const char* trace = run.version >= 7 && p.trace7 != nullptr ? p.trace7 : p.trace;
      ExpectLikeTheFullLoop(block, run.version, trace, p.what);
    }
  }
}

}  // namespace vxm::test
