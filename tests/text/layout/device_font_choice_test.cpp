// The device face of a run format: the face list, generic and Japanese
// names, the 31-character test, fall-backs by version and language, and the
// weight, italic and character set of the description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/code_pages.h"
#include "platform/fonts/device_font.h"
#include "text/layout/device_font_choice.h"

namespace vxm {
namespace {

const char kPGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

TEST(DeviceFontChoiceTest, FaceListAndFallbacks) {
  // Whichever Japanese face the fall-back picks, by the same rule as the code.
  const std::string japanese = FaceExists("MS UI Gothic") ? "MS UI Gothic" : kPGothic;
  struct Case {
    const char* name;
    uint32_t style;
    int version;
    int language;
    std::string face;
    uint8_t charset;
  } cases[] = {
      {"Verdana,_sans", 0, 8, 1, "Verdana", 0},          // Verdana has a stand-in here
      {"No Such Face,_sans", 0, 8, 1, "Arial", 0},       // the generic entry maps
      {"No Such Face,Courier New", 0, 8, 1, "Courier New", 0},
      {"No Such Face", 0, 8, 1, "Times New Roman", 0},   // language 1
      {"No Such Face", 0, 8, 2, japanese, 128},
      {"No Such Face", 0, 8, 3, "Batang", 129},          // Hangul
      {"No Such Face", 0, 8, 4, "MS UI Gothic", 134},
      {"No Such Face", 0, 8, 5, "MS UI Gothic", 136},
      {"No Such Face", 0, 8, 9, "", 0},                  // other languages: no face
      {"No Such Face", 0, 5, 255, "Times New Roman", 0}, // below 6
      {"No Such Face", kRunStyleDoubleByte, 5, 255, japanese, 128},
      {"Arial", kRunStyleDoubleByte, 8, 1, "Arial", 0},  // the bit counts only below 6
      {"", 0, 6, 1, "Times New Roman", 0},
      {",,", 0, 6, 1, "Times New Roman", 0},
      {" Arial", 0, 6, 1, "Times New Roman", 0},         // entries are not trimmed
  };
  for (const Case& c : cases) {
    DeviceFontDesc d;
    ChooseDeviceFace(c.name, c.style, c.version, c.language, &d);
    EXPECT_EQ(std::string(d.face), c.face) << c.name << " v" << c.version << " lang " << c.language;
    EXPECT_EQ(d.charset, c.charset) << c.name << " lang " << c.language;
  }
}

TEST(DeviceFontChoiceTest, EntriesAreTestedByTheirFirst31Characters) {
  const std::string list = "Arial," + std::string(40, 'x') + ",_sans,," + std::string(31, 'y');
  const char* at = list.c_str();
  std::vector<std::string> entries;
  char face[kDeviceFaceNameSize];
  while (NextFaceEntry(&at, 8, face)) entries.emplace_back(face);
  const std::vector<std::string> expected = {"Arial", std::string(31, 'x'), "Arial", "", std::string(31, 'y')};
  EXPECT_EQ(entries, expected);
  // The 32nd character is never seen: a generic name after 31 junk
  // characters does not count, and the fall-back is taken.
  DeviceFontDesc d;
  ChooseDeviceFace((std::string(31, 'q') + "Arial").c_str(), 0, 8, 1, &d);
  EXPECT_STREQ(d.face, "Times New Roman");
}

TEST(DeviceFontChoiceTest, StyleBitsGiveWeightItalicAndDescriptionBits) {
  struct Case {
    uint32_t style;
    int weight;
    bool italic;
    int bits;
  } cases[] = {
      {0, 400, false, 0},
      {kRunStyleBold, 700, false, kDeviceFontBold},
      {kRunStyleItalic, 400, true, kDeviceFontItalic},
      {kRunStyleBold | kRunStyleItalic | 0x0008, 700, true, kDeviceFontBold | kDeviceFontItalic},
  };
  for (const Case& c : cases) {
    DeviceFontDesc d;
    ChooseDeviceFace("_sans", c.style, 8, 1, &d);
    EXPECT_EQ(d.weight, c.weight);
    EXPECT_EQ(d.italic, c.italic);
    EXPECT_EQ(d.styleBits, c.bits);
  }
}

TEST(DeviceFontChoiceTest, OlderNamesAreSystemCodePageText) {
  // Below version 6 the name is in the system code page: in 932 the
  // Shift-JIS generic gothic name maps to the Japanese face.
  const uint32_t saved = GetSystemCodePage();
  ASSERT_TRUE(SetSystemCodePage(932));
  DeviceFontDesc d;
  ChooseDeviceFace("_\x93\x99\x95\x9D", 0, 5, 255, &d);  // "_等幅"
  const bool monoGothicExists = FaceExists("\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
  EXPECT_EQ(std::string(d.face),
            monoGothicExists ? "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"
                             : "Times New Roman");
  // In 1252 an accented name is converted to UTF-8 before the test.
  ASSERT_TRUE(SetSystemCodePage(1252));
  ChooseDeviceFace("Caf\xE9,_typewriter", 0, 5, 255, &d);
  EXPECT_STREQ(d.face, "Courier New");
  SetSystemCodePage(saved);
}

}  // namespace
}  // namespace vxm
