// Runs vxm-run inside the test process and collects what it writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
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

// A file name of this test process only (other test processes share the
// temporary folder).
inline std::string ProcessTempPath(const std::string& name) {
  static const std::string prefix =
      ::testing::TempDir() + "vxm_run_" + std::to_string(std::random_device{}()) + "_";
  return prefix + name;
}

// Writes the bytes to ProcessTempPath(name); the path.
inline std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ProcessTempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Decodes the PNG file the runner wrote; false when it is missing or broken.
inline bool ReadPng(const std::string& path, BitmapSurface* picture) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PngDecoder decoder(file.data(), uint32_t(file.size()), picture);
  return decoder.ReadHeader() && decoder.Decode();
}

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
