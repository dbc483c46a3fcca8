// The text tests' pictures: a movie played by the headless runner, its stage
// read back as grey levels, and the installed font file FreeType compares with.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"
#include "tests/tools/movie_files.h"
#include "tools/headless/headless_run.h"

namespace vxm::tools {

// The file of the installed font of a family.
inline std::string FontFile(const char* family) {
  // The player's font system sets fontconfig up first, so its release at
  // exit also frees the configuration this lookup uses.
  vxm::FaceExists(family);
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    path = reinterpret_cast<const char*>(file);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

// Plays the movie for two frames and reads the stage back as grey levels,
// 0 (black) .. 255 (white), row by row; false when the run fails or the
// picture is not width x height.
inline bool RunToGreyLevels(const Bytes& movie, const std::string& name, int width, int height,
                            std::vector<int>* grey) {
  const std::string moviePath = WriteMovie(name + ".vxm", movie), pngPath = TempPath(name + ".png");
  HeadlessRunOptions options;
  options.moviePath = moviePath.c_str();
  options.frames = 2;
  options.pngPath = pngPath.c_str();
  std::FILE* sink = std::tmpfile();
  const int code = RunHeadless(options, sink, sink);
  std::fclose(sink);
  std::remove(moviePath.c_str());
  BitmapSurface picture;
  const bool read = code == 0 && ReadPng(pngPath, &picture);
  std::remove(pngPath.c_str());
  if (!read || picture.width != width || picture.height != height) {
    picture.Free();
    return false;
  }
  grey->assign(size_t(width) * size_t(height), 0);
  picture.Lock();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, picture.Row(y) + 4 * x, 4);
      (*grey)[size_t(y) * size_t(width) + size_t(x)] = int(((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3);
    }
  }
  picture.Unlock();
  picture.Free();
  return true;
}

}  // namespace vxm::tools
