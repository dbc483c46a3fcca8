// Test scripts in the class library's assembly text (one record a line, see
// tools/libgen/assembly_text.h) assembled into one action block with its
// constant pool (when it has strings). Programs that use it compile
// tools/libgen/assembly_text.cpp.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/action_assembler.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::tools {

// False (with the assembler's message in error) when the text does not assemble.
inline bool AssembleScript(const std::string& text, Bytes* block, std::string* error) {
  const std::vector<SourceLine> lines = SplitSourceText(text, "test");
  ActionAssembler body;
  StringPool pool;
  if (!AssembleBody(lines, body, pool, error)) return false;
  ActionAssembler out;
  if (!pool.strings().empty()) out.ConstantPool(pool.strings());
  out.Raw(body.End().Finish());
  *block = out.Finish();
  return true;
}

}  // namespace vxm::tools
