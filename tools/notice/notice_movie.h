// The notice movie appended to the player: it names the launcher as the
// program to start, counts down five seconds ("5" to "1", one a second) and
// then quits through the host command "VXCommand:quit". Its text is static
// text in an embedded font, so it shows without text fields.
#pragma once

#include <string>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

constexpr char kNoticeLauncherName[] = "Wildmere";
constexpr char kNoticeDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kNoticeStageWidth = 640;   // pixels
constexpr int kNoticeStageHeight = 240;
constexpr int kNoticeCountdown = 5;

// The notice's first line.
std::string NoticeText();

// The movie file; empty when the font cannot be read or lacks a glyph.
Bytes BuildNoticeMovie(const std::string& fontPath);

}  // namespace vxm::tools
