// Runs vxm-run inside the test process and collects what it writes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/headless/headless_run.h"

namespace vxm::tools {

// Everything written to the file so far.
inline std::string ReadAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
  return text;
}

struct RunResult {
  int code;
  std::string out, err;
};

// The arguments after the program name, as on a command line.
inline RunResult RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), "vxm-run");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  HeadlessRunOptions options;
  RunResult r{2, "", ""};
  if (ParseHeadlessArgs(int(argv.size()), argv.data(), &options, err)) r.code = RunHeadless(options, out, err);
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return r;
}

}  // namespace vxm::tools
