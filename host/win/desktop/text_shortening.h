// Shortening a path, URL or host name to a width in pixels with "...":
// mode 0 keeps the last component (the file name) and the beginning, mode 1
// keeps the end (the last labels of a host name).
#pragma once

#include <cstdint>
#include <string>

namespace vxm {

class TextMeasurer;

enum ShortenMode : int { kShortenKeepLast = 0, kShortenKeepEnd = 1 };

// The text, or a shortened form that measures at most width - 5 pixels
// (or as near as the text allows). UTF-8 sequences are never split.
std::string ShortenText(TextMeasurer& measurer, const std::string& text, char separator, int32_t width, int mode);

}  // namespace vxm
