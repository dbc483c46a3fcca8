// Shortening paths and host names for the dialogs: the whole text when it
// fits, the first folders and the file name around "..." (mode 0), the end
// of a host name from a label boundary (mode 1), and UTF-8 kept whole.
#include <gtest/gtest.h>

#include <string>

#include "core/base/utf8.h"
#include "host/win/desktop/text_measurer.h"
#include "host/win/desktop/text_shortening.h"
#include "tests/host/fixed_measurer.h"

namespace vxm {
namespace {

using hosttest::BrokenMeasurer;
using hosttest::FixedMeasurer;

TEST(ShortenText, CasesAtSevenPixelsACharacter) {
  struct Case {
    const char* text;
    char separator;
    int32_t width;
    int mode;
    const char* expected;
  };
  const Case cases[] = {
      // Fits within width - 5: unchanged.
      {"C:\\Docs\\file.vxm", '\\', 200, kShortenKeepLast, "C:\\Docs\\file.vxm"},
      {"C:\\Docs\\file.vxm", '\\', 117, kShortenKeepLast, "C:\\Docs\\file.vxm"},  // 112 = 117 - 5
      // The first estimate cuts at a separator already.
      {"C:\\Docs\\Sub\\Movies\\file.vxm", '\\', 150, kShortenKeepLast, "C:\\Docs\\...\\file.vxm"},
      // The estimate and one more character leave "C:\Docs\Su": tidied back to the folder.
      {"C:\\Docs\\Sub\\Movies\\file.vxm", '\\', 165, kShortenKeepLast, "C:\\Docs\\...\\file.vxm"},
      // Too few characters before the last separator: the end goes.
      {"abcdefghijklmnopqrstuvwxyz", '\\', 100, kShortenKeepLast, "abcdefghi..."},
      {"/home/user/a-very-long-file-name.vxm", '/', 120, kShortenKeepLast, "/home/user/..."},
      // A host name keeps its last labels.
      {"media.streaming.cdn.example.com", '.', 120, kShortenKeepEnd, "...example.com"},
      {"www.example.com", '.', 60, kShortenKeepEnd, "...com"},
  };
  FixedMeasurer measurer(7);
  for (const Case& c : cases) {
    const std::string shortened = ShortenText(measurer, c.text, c.separator, c.width, c.mode);
    EXPECT_EQ(shortened, c.expected) << c.text << " in " << c.width;
    if (shortened != c.text) {
      EXPECT_LE(measurer.TextWidth(shortened.c_str()), c.width - 5) << c.text;
    }
  }
}

TEST(ShortenText, NeverSplitsAUtf8Sequence) {
  FixedMeasurer measurer(5);
  const std::string text = "/données/été/réunion-très-longue-à-lire.vxm";
  for (int32_t width = 10; width < 250; width += 7) {
    for (int mode : {kShortenKeepLast, kShortenKeepEnd}) {
      const std::string shortened = ShortenText(measurer, text, '/', width, mode);
      const auto* bytes = reinterpret_cast<const uint8_t*>(shortened.data());
      size_t i = 0;
      while (i < shortened.size()) {
        uint16_t unit = 0;
        const int n = DecodeUtf8CharBounded(bytes + i, bytes + shortened.size(), &unit);
        ASSERT_GT(n, 0) << shortened;
        ASSERT_NE(unit, kReplacementChar) << shortened << " at width " << width;
        i += size_t(n);
      }
    }
  }
}

TEST(ShortenText, AFontThatCannotBeMeasuredLeavesTheTextWhole) {
  BrokenMeasurer broken;
  EXPECT_EQ(ShortenText(broken, "C:\\a\\very\\long\\path\\name.vxm", '\\', 20, kShortenKeepLast),
            "C:\\a\\very\\long\\path\\name.vxm");
}

TEST(DeviceFontMeasurer, EmptyTextIsZeroAndLongerTextIsWider) {
  DeviceFontMeasurer measurer;
  if (!measurer.valid()) GTEST_SKIP() << "no installed font";
  EXPECT_EQ(measurer.TextWidth(""), 0);
  EXPECT_GT(measurer.AverageCharWidth(), 1);
  EXPECT_LT(measurer.TextWidth("iii"), measurer.TextWidth("iiiiii"));
  EXPECT_GT(measurer.TextWidth("été"), 1);
}

}  // namespace
}  // namespace vxm
