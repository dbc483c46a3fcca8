#include "host/win/desktop/text_shortening.h"

#include <vector>

#include "core/base/utf8.h"
#include "host/win/desktop/text_measurer.h"

namespace vxm {
namespace {

constexpr int32_t kWidthMargin = 5;
constexpr char kEllipsis[] = "...";

// The byte offset where each character starts, and the text's length last.
std::vector<size_t> CharacterStarts(const std::string& text) {
  std::vector<size_t> starts;
  size_t i = 0;
  while (i < text.size()) {
    starts.push_back(i);
    int n = Utf8SequenceLength(uint8_t(text[i]));
    if (n <= 0) n = 1;
    i += size_t(n);
  }
  starts.push_back(text.size());
  return starts;
}

int32_t Width(TextMeasurer& measurer, const std::string& text) { return measurer.TextWidth(text.c_str()); }

}  // namespace

std::string ShortenText(TextMeasurer& measurer, const std::string& text, char separator, int32_t width, int mode) {
  const int32_t limit = width - kWidthMargin;
  const int32_t textWidth = Width(measurer, text);
  if (textWidth <= limit) return text;
  const std::vector<size_t> starts = CharacterStarts(text);
  const size_t count = starts.size() - 1;  // characters
  int32_t average = measurer.AverageCharWidth();
  if (average <= 0) average = 1;
  const size_t drop = size_t(3 + int64_t(1.2 * double((textWidth - limit) / average)));

  if (mode == kShortenKeepEnd) {
    // "..." and the text from character `from` on.
    size_t from = drop < count ? drop : count;
    auto result = [&] { return kEllipsis + text.substr(starts[from]); };
    while (from < count && Width(measurer, result()) > limit) ++from;
    // The kept end starts at a label: after the next separator in it.
    if (from > 0 && from < count && text[starts[from] - 1] != separator) {
      const size_t next = text.find(separator, starts[from]);
      if (next != std::string::npos) {
        size_t c = from;
        while (c < count && starts[c] <= next) ++c;
        from = c;
      }
    }
    return result();
  }

  // Mode 0: the head (characters [0, headEnd)), "...", then the kept tail.
  size_t separatorChar = count;
  for (size_t c = count; c-- > 1;) {
    if (text[starts[c]] == separator) {
      separatorChar = c;
      break;
    }
  }
  size_t headEnd = 0;
  size_t tailStart = count;
  const bool keepLast = separatorChar < count && separatorChar >= drop + 2;
  if (keepLast) {
    headEnd = separatorChar - drop;
    tailStart = separatorChar;
  } else {
    headEnd = drop < count ? count - drop : 0;
  }
  auto result = [&] { return text.substr(0, starts[headEnd]) + kEllipsis + text.substr(starts[tailStart]); };
  while (headEnd > 0 && Width(measurer, result()) > limit) --headEnd;
  // The head ends just after a separator when it can.
  if (keepLast && headEnd > 0 && text[starts[headEnd - 1]] != separator) {
    for (size_t c = headEnd - 1; c-- > 0;) {
      if (text[starts[c]] == separator) {
        headEnd = c + 1;
        break;
      }
    }
  }
  return result();
}

}  // namespace vxm
