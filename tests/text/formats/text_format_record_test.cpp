// Run and paragraph format records: copies, comparison, cut lengths, tab
// stop text and the growth of the per-line extra margins.
#include <gtest/gtest.h>

#include <string>

#include "core/base/string_buffer.h"
#include "text/formats/text_format_record.h"

namespace vxm {
namespace {

TEST(TextFormatRecordTest, FreshRecordHoldsTheDefaults) {
  TextFormatRecord r;
  EXPECT_EQ(r.color, 0xFF000000u);
  // Minus one in the size and metrics means not set; the setters put the metrics back to it. The
  // colour starts as opaque black.
  EXPECT_EQ(r.size, -1);
  EXPECT_EQ(r.styleFlags, 0u);
  EXPECT_EQ(r.ascent, -1);
  EXPECT_EQ(r.descent, -1);
  EXPECT_EQ(r.averageWidth, -1);
  EXPECT_STREQ(r.FontNameFor(8), "");
}

TEST(TextFormatRecordTest, EqualityIgnoresTargetCaseAndTheMetricsBit) {
  TextFormatRecord a;
  a.Set("Arial", -240, kTextBold, 0xFF0000FF, 8);
  a.SetTarget("_Blank");
  // The copy differs from its source only in the case of the target, then only in cached values,
  // and neither may count as a difference.
  TextFormatRecord b(a);
  b.SetTarget("_blANK");
  EXPECT_TRUE(a.Equals(b));
  b.styleFlags |= kTextMetricsValid;
  b.ascent = 10;
  EXPECT_TRUE(a.Equals(b));

  struct Change {
    const char* what;
    void (*apply)(TextFormatRecord*);
  };
  // Each change goes onto a new copy of a, so that one field alone must break equality. Unlike the
  // target, the font name is compared with its case. In the last row the text is the same, but
  // version 5 stores it in the legacy name instead.
  const Change changes[] = {
      {"size", [](TextFormatRecord* r) { r->size = -260; }},
      {"colour", [](TextFormatRecord* r) { r->color = 0xFF00FF00; }},
      {"spacing", [](TextFormatRecord* r) { r->letterSpacing = 20; }},
      {"style", [](TextFormatRecord* r) { r->styleFlags ^= kTextUnderline; }},
      {"url", [](TextFormatRecord* r) { r->SetUrl("http://a/", true); }},
      {"name", [](TextFormatRecord* r) { r->SetFontName("arial", 8); }},
      {"older name", [](TextFormatRecord* r) { r->SetFontName("Arial", 5); }},
  };
  for (const Change& c : changes) {
    TextFormatRecord changed(a);
    c.apply(&changed);
    EXPECT_FALSE(a.Equals(changed)) << c.what;
  }
}

TEST(TextFormatRecordTest, NamesAndUrlsAreCutByTheirRules) {
  const std::string longName(200, 'n');
  TextFormatRecord r;
  // The version picks the field: 8 fills fontName and 5 fills legacyFontName. Setting one empties
  // the other, so a record holds a single name, cut to 128 characters.
  r.SetFontName(longName.c_str(), 8);
  EXPECT_EQ(r.fontName.Length(), 128u);
  EXPECT_EQ(r.legacyFontName.Length(), 0u);
  r.SetFontName(longName.c_str(), 5);
  EXPECT_EQ(r.legacyFontName.Length(), 128u);
  EXPECT_EQ(r.fontName.Length(), 0u);

  const std::string url(300, 'u');
  r.SetUrl(url.c_str(), /*keepLong=*/true);
  EXPECT_EQ(r.url.Length(), 300u);
  // Without keepLong the same 300 characters are cut to 128, the limit for font names too.
  r.SetUrl(url.c_str(), /*keepLong=*/false);
  EXPECT_EQ(r.url.Length(), 128u);

  const std::string target(40, 't');
  r.SetTarget(target.c_str());
  // The target keeps 31 of the 40 characters.
  EXPECT_EQ(std::string(r.target), std::string(31, 't'));
}

TEST(TextFormatRecordTest, SettersDropTheCachedMetrics) {
  TextFormatRecord r;
  r.ascent = 5;
  r.descent = 2;
  r.averageWidth = 3;
  r.styleFlags = kTextBold | kTextMetricsValid;
  // Even a URL, which does not alter the glyphs, resets the metrics. Only the valid bit is cleared
  // from the flags, so bold must survive.
  r.SetUrl("x", false);
  EXPECT_EQ(r.ascent, -1);
  EXPECT_EQ(r.styleFlags, kTextBold);
}

TEST(TextFormatRecordTest, SizeInPoints) {
  TextFormatRecord r;
  // Negative sizes are twentieths of a point and positive ones tenths: 240 / 20 = 12 and 120 / 10
  // = 12. Fractions are dropped, so -250 gives 12 and not 13, and the unset size -1 gives 0.
  const std::pair<int32_t, int32_t> cases[] = {{-240, 12}, {-250, 12}, {-19, 0}, {120, 12}, {-1, 0}};
  for (const auto& [size, points] : cases) {
    r.size = size;
    EXPECT_EQ(r.SizeInPoints(), points) << size;
  }
}

TEST(TextFormatRecordTest, RunRecordCopiesDropTheDeviceFont) {
  RunFormatRecord a;
  a.Set("Arial", -240, 0, 0xFF000000, 8);
  int token = 0;
  // Any address that is not null will do, as the test only looks at whether the pointer is copied.
  a.deviceFontCache = &token;
  RunFormatRecord b;
  b = a;
  // The records are equal although only a holds a device font, so the cache takes no part in the
  // comparison.
  EXPECT_TRUE(b.Equals(a));
  EXPECT_EQ(b.deviceFontCache, nullptr);
}

TEST(ParagraphFormatTest, TabStopTextRoundTrips) {
  struct Case {
    const char* text;
    std::vector<int32_t> stops;
    const char* written;
  };
  // An empty entry counts as 0, so "," gives two stops but an empty text none. Signs, blanks and
  // letters are skipped, which is why "-20" is read as 20 and "x8" as 8, and the written text can
  // differ from the one read.
  const Case cases[] = {
      {"10,,-20", {10, 0, 20}, "10,0,20"},
      {"-5", {5}, "5"},
      {",", {0, 0}, "0,0"},
      {"", {}, ""},
      {" 7 ,x8", {7, 8}, "7,8"},
  };
  for (const Case& c : cases) {
    ParagraphFormat p;
    p.ParseTabStops(c.text);
    // Stops the test on a wrong count, before the loop below indexes the stops by the expected
    // size.
    ASSERT_EQ(p.tabStopCount, int32_t(c.stops.size())) << c.text;
    for (size_t i = 0; i < c.stops.size(); ++i) EXPECT_EQ(p.tabStops[i], c.stops[i]) << c.text;
    StringBuffer out("");
    p.WriteTabStops(&out);
    EXPECT_STREQ(out.Data(), c.written) << c.text;
  }
}

TEST(ParagraphFormatTest, LineExtrasGrowByTheirRuleAndCompareByValue) {
  ParagraphFormat p;
  EXPECT_EQ(p.lineExtraCount, 1u);
  // With one entry, index 30 lacks 30 - 1 + 1 = 30 more. The array grows by 40, the next multiple
  // of ten above that, to 41.
  p.SetExtraLeft(300, 30);
  EXPECT_EQ(p.lineExtraCount, 41u);
  EXPECT_EQ(p.ExtraLeft(30), 300);
  // The right margins share the count with the left ones, so the new entries must read 0 there
  // too.
  EXPECT_EQ(p.ExtraRight(30), 0);
  EXPECT_EQ(p.ExtraLeft(29), 0);
  p.SetExtraRight(5, 41);  // 41 - 41 + 1 = 1: grows by 10
  EXPECT_EQ(p.lineExtraCount, 51u);

  ParagraphFormat q;
  EXPECT_FALSE(p.Equals(q));
  EXPECT_FALSE(p.IsPlain());
  p.ResetLineExtras();
  EXPECT_EQ(p.lineExtraCount, 1u);
  EXPECT_TRUE(p.Equals(q));  // entries past an array read 0
  // Makes q the one with a margin set past the first entry, but to 0, so it must still equal the
  // reset p.
  q.SetExtraLeft(0, 20);
  EXPECT_TRUE(p.Equals(q));
}

TEST(ParagraphFormatTest, PlainIgnoresAlignAndBulletOnly) {
  ParagraphFormat p;
  p.align = kTextAlignCenter;
  p.bullet = 1;
  EXPECT_TRUE(p.IsPlain());
  const int32_t stops[] = {40};
  ParagraphFormat withTabs;
  withTabs.SetTabStops(stops, 1);
  EXPECT_FALSE(withTabs.IsPlain());
  ParagraphFormat copy(withTabs);
  EXPECT_TRUE(copy.Equals(withTabs));
  EXPECT_TRUE(copy.TabStopsEqual(withTabs));
  // Changes the indent alone: the tab stops still match those of the source, yet the records are
  // no longer equal.
  copy.indent = -20;
  EXPECT_FALSE(copy.Equals(withTabs));
  EXPECT_FALSE(copy.IsPlain());
}

}  // namespace
}  // namespace vxm
