// vxm-script-movie SHAPE VERSION SCRIPT MOVIE: compiles the script file (the
// subset tools/lib/script_compiler.h reads) in the shape "named",
// "registers" or "inline" into the frame code of a one-frame movie of the
// version, for playing with vxm-run (profiles, traces, hand checks).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/lib/movie_builder.h"
#include "tools/lib/script_compiler.h"

int main(int argc, char** argv) {
  using vxm::tools::ScriptShape;
  if (argc != 5) {
    std::fprintf(stderr, "usage: vxm-script-movie named|registers|inline VERSION SCRIPT MOVIE\n");
    return 2;
  }
  ScriptShape shape;
  if (std::strcmp(argv[1], "named") == 0) {
    shape = ScriptShape::kNamedParameters;
  } else if (std::strcmp(argv[1], "registers") == 0) {
    shape = ScriptShape::kRegisters;
  } else if (std::strcmp(argv[1], "inline") == 0) {
    shape = ScriptShape::kInlineStrings;
  } else {
    std::fprintf(stderr, "vxm-script-movie: unknown shape %s\n", argv[1]);
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vxm-script-movie: cannot read %s\n", argv[3]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  vxm::tools::Bytes block;
  std::string error;
  if (!vxm::tools::CompileScript(text.str(), shape, &block, &error)) {
    std::fprintf(stderr, "vxm-script-movie: %s: %s\n", argv[3], error.c_str());
    return 1;
  }
  vxm::tools::MovieBuilder b(std::atoi(argv[2]));
  b.tags().Tag(12, block).FrameEnd();
  vxm::tools::Bytes movie = b.Build();
  std::ofstream out(argv[4], std::ios::binary);
  out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
  if (!out) {
    std::fprintf(stderr, "vxm-script-movie: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
