/*
 * Checks that creating a file replaces the old one, that bad arguments to the file calls fail, and
 * that the double-byte code pages convert to UTF-16 and back. Failures show in the results: false,
 * 0 bytes written, or -1 units converted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/system/code_page_converter.h"
#include "platform/system/file_io.h"

namespace vxm {
namespace {

// The process id keeps test runs that share the folder from touching each other's files.
std::string TempPath(const char* name) {
  return ::testing::TempDir() + "/vxm_" + std::to_string(getpid()) + "_" + name;
}

TEST(PlatformFiles, CreateAlwaysReplacesAnExistingFile) {
  const std::string path = TempPath("gcstats.txt");
  FileHandle file;
  ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileReadWriteCreateAlways));
  EXPECT_EQ(FileWrite(file, "first version", 13), 13u);
  EXPECT_TRUE(FileClose(file));
  ASSERT_TRUE(FileOpen(&file, path.c_str(), kFileReadWriteCreateAlways));
  EXPECT_EQ(FileWrite(file, "new", 3), 3u);
  EXPECT_TRUE(FileClose(file));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[32] = {};
  // The second text is shorter on purpose: were the file not cut, 13 bytes reading "newst version"
  // would come back. The zeroed buffer ends the string for the comparison below.
  EXPECT_EQ(std::fread(buffer, 1, sizeof(buffer), f), 3u);
  std::fclose(f);
  EXPECT_STREQ(buffer, "new");
  std::remove(path.c_str());
}

TEST(PlatformFiles, BadPathsAndModesFail) {
  FileHandle file;
  EXPECT_FALSE(FileOpen(&file, nullptr, kFileReadWriteCreateAlways));
  EXPECT_FALSE(FileOpen(&file, "", kFileReadWriteCreateAlways));
  // 7 is not an open mode, so the path, fine in itself, does not help.
  EXPECT_FALSE(FileOpen(&file, TempPath("x").c_str(), 7));
  EXPECT_FALSE(FileOpen(&file, "/nonexistent-dir/for/sure/file", kFileReadWriteCreateAlways));
  // A handle that was never opened writes nothing and cannot be closed.
  EXPECT_EQ(FileWrite(FileHandle{}, "x", 1), 0u);
  EXPECT_FALSE(FileClose(FileHandle{}));
}

TEST(PlatformCodePages, SystemConverterHandlesEachDoubleByteCodePage) {
  const struct {
    uint32_t code_page;
    const char* bytes;
    uint16_t unit;
  } cases[] = {{932, "\x82\xA0", 0x3042}, {936, "\xD6\xD0", 0x4E2D}, {949, "\xC7\xD1", 0xD55C}, {950, "\xA4\xA4", 0x4E2D}};
  for (const auto& c : cases) {
    uint16_t out[4];
    // Two bytes make one UTF-16 unit, and that unit must give the same two bytes again.
    ASSERT_EQ(ConvertCodePageToUtf16(c.code_page, c.bytes, 2, out, 4), 1) << c.code_page;
    EXPECT_EQ(out[0], c.unit);
    char back[4];
    ASSERT_EQ(ConvertUtf16ToCodePage(c.code_page, out, 1, back, 4), 2);
    EXPECT_EQ(std::string(back, 2), c.bytes);
  }
  uint16_t out[4];
  // An unknown code page gives -1, which differs from a conversion of no units.
  EXPECT_EQ(ConvertCodePageToUtf16(99999, "a", 1, out, 4), -1);
  EXPECT_EQ(ConvertCodePageToUtf16(932, "\x82", 1, out, 4), 1);  // lead byte at the end
  // A lead byte without its second byte still counts as one unit, the replacement character.
  EXPECT_EQ(out[0], 0xFFFD);
  // A low surrogate without its high half becomes "?", and the conversion goes on with the letter
  // after it.
  const uint16_t lone[] = {0xDC00, 'a'};
  char back[4];
  ASSERT_EQ(ConvertUtf16ToCodePage(936, lone, 2, back, 4), 2);
  EXPECT_EQ(std::string(back, 2), "?a");
}

}  // namespace
}  // namespace vxm
