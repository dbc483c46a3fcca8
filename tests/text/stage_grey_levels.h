// The text tests' pictures: a movie played by the headless runner, its stage
// read back as pixels or grey levels, the installed font file FreeType
// compares with, and embedded fonts made from it.
#pragma once

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"
#include "tests/tools/movie_files.h"
#include "tools/headless/headless_run.h"
#include "tools/lib/text_tags.h"
#include "tools/notice/glyph_outlines.h"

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

// Plays the movie for the frames and reads the stage back as 0xAARRGGBB
// words, row by row; false when the run fails or the picture is not
// width x height.
inline bool RunToPixels(const Bytes& movie, const std::string& name, int width, int height, int frames,
                        std::vector<uint32_t>* pixels) {
  const std::string moviePath = WriteMovie(name + ".vxm", movie), pngPath = TempPath(name + ".png");
  HeadlessRunOptions options;
  options.moviePath = moviePath.c_str();
  options.frames = frames;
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
  pixels->assign(size_t(width) * size_t(height), 0);
  picture.Lock();
  for (int y = 0; y < height; ++y) std::memcpy(pixels->data() + size_t(y) * size_t(width), picture.Row(y), 4 * size_t(width));
  picture.Unlock();
  picture.Free();
  return true;
}

// Plays the movie for two frames and reads the stage back as grey levels,
// 0 (black) .. 255 (white), row by row; false as above.
inline bool RunToGreyLevels(const Bytes& movie, const std::string& name, int width, int height,
                            std::vector<int>* grey) {
  std::vector<uint32_t> pixels;
  if (!RunToPixels(movie, name, width, height, 2, &pixels)) return false;
  grey->resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    (*grey)[i] = int(((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3);
  }
  return true;
}

// Font 1 for embedded text: the glyphs of the text's characters, in code
// order.
inline FontWithLayout EmbeddedFont(const std::string& text, OutlineFont& outlines) {
  return EmbeddedFontOf(text, outlines, "Embedded DejaVu");
}

}  // namespace vxm::tools
