/*
 * Checks the two byte sources, one in memory and one on a file, through the calls they share:
 * open, write, seek, read, tell, length and close. Reads and writes move one common position, so
 * the tests seek back before reading what they wrote. The file tests also look at the disk
 * afterwards, since closing a source deletes its file only when it was opened as temporary.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media/video/byte_source.h"
#include "platform/system/file_io.h"

namespace vxm {
namespace {

std::string TempPath(const std::string& name) {
  // The random part is drawn once per process, so names agree within a run and parallel runs stay
  // apart.
  static const std::string prefix =
      ::testing::TempDir() + "vxm_bytes_" + std::to_string(std::random_device{}()) + "_";
  return prefix + name;
}

TEST(MemorySource, ReadsWhatLiesBetweenPositionAndLength) {
  MemorySource s;
  EXPECT_EQ(s.Seek(0, kSourceFromStart), kByteSourceFailure);  // no buffer yet
  ASSERT_TRUE(s.Open());
  EXPECT_FALSE(s.Open());  // a buffer is held
  const char text[] = "abcdefghij";
  EXPECT_EQ(s.Write(text, 10), 10u);
  EXPECT_EQ(s.Tell(), 10u);
  EXPECT_EQ(s.Length(), 10u);
  char out[32] = {};
  EXPECT_EQ(s.Read(out, 4), 0u);  // at the length
  EXPECT_EQ(s.Seek(6, kSourceFromStart), 6u);
  EXPECT_EQ(s.Read(out, 20), 4u);
  EXPECT_EQ(std::string(out, 4), "ghij");
  struct Case {
    int32_t offset;
    int origin;
    uint32_t expected;
  } seeks[] = {{3, kSourceFromStart, 3},   {100, kSourceFromStart, 10}, {-1, kSourceFromStart, 10},
               {-4, kSourceFromEnd, 6},    {2, kSourceFromCurrent, 8},  {-20, kSourceFromCurrent, 10},
               {-10, kSourceFromEnd, 0},   {5, kSourceFromEnd, 10}};
  // A target outside the stored bytes lands at the length, 10, even when it lies before the start:
  // 6 - 20 gives 10, not 0.
  for (const Case& c : seeks) {
    // Each seek moves the position, so the relative cases are first put back to 6; an offset of 2
    // then gives 8.
    if (c.origin == kSourceFromCurrent) s.Seek(6, kSourceFromStart);
    EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;
  }
  // Writing inside the stored range overwrites; the length only grows.
  s.Seek(2, kSourceFromStart);
  EXPECT_EQ(s.Write("XY", 2), 2u);
  EXPECT_EQ(s.Length(), 10u);
  s.Seek(0, kSourceFromStart);
  EXPECT_EQ(s.Read(out, 10), 10u);
  EXPECT_EQ(std::string(out, 10), "abXYefghij");
  s.Close();
  EXPECT_FALSE(s.open);
  EXPECT_EQ(s.Read(out, 1), 0u);
  EXPECT_TRUE(s.Open());  // open again after a close
}

TEST(MemorySource, GrowsByDoublingAndKeepsItsBytes) {
  MemorySource s;
  ASSERT_TRUE(s.Open());
  std::vector<uint8_t> data(100000);
  std::mt19937 random(1);
  for (auto& b : data) b = uint8_t(random());
  // Pieces of 7001 bytes make 14 full writes and a last one of 1986, so the buffer has to grow at
  // uneven positions.
  for (size_t at = 0; at < data.size(); at += 7001)
    ASSERT_EQ(s.Write(data.data() + at, uint32_t(std::min<size_t>(7001, data.size() - at))),
              std::min<size_t>(7001, data.size() - at));
  EXPECT_EQ(s.Length(), data.size());
  std::vector<uint8_t> back(data.size());
  s.Seek(0, kSourceFromStart);
  EXPECT_EQ(s.Read(back.data(), uint32_t(back.size())), data.size());
  EXPECT_EQ(back, data);
  bool error = false;
  s.Seek(1, kSourceFromStart);
  // The first byte read becomes the highest of the three.
  EXPECT_EQ(s.ReadBigEndian(3, &error), uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
  EXPECT_FALSE(error);
  s.Seek(-2, kSourceFromEnd);
  // Only two bytes are left, so a read of four returns 0 and sets the flag instead of giving a
  // partial number.
  EXPECT_EQ(s.ReadBigEndian(4, &error), 0u);
  EXPECT_TRUE(error);
  // Cleared by hand so that the next check shows ReadExact setting the flag itself.
  error = false;
  s.Seek(-2, kSourceFromEnd);
  uint8_t three[3];
  s.ReadExact(three, 3, &error);
  EXPECT_TRUE(error);
}

TEST(FileSource, ReadsFilesAndWritesOnlyTemporaryOnes) {
  const std::string path = TempPath("plain.bin");
  std::ofstream(path, std::ios::binary) << "0123456789";
  {
    FileSource s(path.c_str(), false);
    char out[4];
    // Before Open the calls report failure, which differs from the 0 that a read at the end gives.
    EXPECT_EQ(s.Read(out, 4), kByteSourceFailure);  // not open
    EXPECT_EQ(s.Length(), kByteSourceFailure);
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(s.Length(), 10u);
    EXPECT_EQ(s.Seek(4, kSourceFromStart), 4u);
    EXPECT_EQ(s.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "4567");
    EXPECT_EQ(s.Tell(), 8u);
    // A source that is not temporary refuses writes even while open; the file is read again below
    // to show it unchanged.
    EXPECT_EQ(s.Write("zz", 2), kByteSourceFailure);
    s.Close();
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "0123456789");
  EXPECT_TRUE(FileExists(path.c_str()));  // a plain source leaves its file

  const std::string temporary = TempPath("download.tmp");
  FileSource t(temporary.c_str(), true);
  ASSERT_TRUE(t.Open());
  EXPECT_EQ(t.Write("hello", 5), 5u);
  EXPECT_EQ(t.Seek(1, kSourceFromStart), 1u);
  char out[4];
  EXPECT_EQ(t.Read(out, 4), 4u);
  EXPECT_EQ(std::string(out, 4), "ello");
  t.Close();
  // Closing a temporary source removes its file.
  EXPECT_FALSE(FileExists(temporary.c_str()));
  FileSource missing(TempPath("missing.vxs").c_str(), false);
  // Opening a plain source on a path without a file fails.
  EXPECT_FALSE(missing.Open());
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vxm
