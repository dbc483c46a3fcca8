// Compiles the library's statement table (library.def) and its script
// sources into the one action block, and works out the manifest: what each
// statement leaves on which object, with the attributes the later flag
// statements and the end of the set-up give it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/movie_bytes.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::tools {

struct ManifestRow {
  std::string object;
  std::string name;
  int kind = 0;
  uint32_t table = 0;
  uint32_t index = 0;
  uint32_t attributes = 0;
  std::string sharedWith;
  std::string value;
};

struct CompiledLibrary {
  Bytes actions;  // constant pool, statements, end-of-actions
  std::vector<ManifestRow> manifest;
};

bool CompileLibrary(const std::string& defPath, const ScriptSources& sources, CompiledLibrary* out,
                    std::string* error);

}  // namespace vxm::tools
