/*
 * Checks the byte stream in both directions: big-endian numbers, strings with a 2-byte or 4-byte
 * length, tag headers, buffer growth and what happens at the end of the input. Writing tests
 * append to a stream set up with InitWrite and compare the bytes up to the cursor. Reading tests
 * point a stream at bytes of their own with InitRead, then look at the returned value, error and
 * cursor together. The error is sticky: after one overrun, later reads give zero or empty text and
 * leave the cursor where it was.
 */
#include "server/amf/byte_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies just the bytes up to the cursor, so the reserved room between cursor and size stays out
// of the comparisons.
Bytes Written(const ByteStream& s) { return Bytes(s.buffer, s.buffer + s.cursor); }

// Pairs InitWrite with Release, so the buffer is given back even when an ASSERT leaves the test
// early.
struct WriteStream : ByteStream {
  WriteStream() { InitWrite(); }
  ~WriteStream() { Release(); }
};

TEST(ByteStream, GrowthDoublesToSixtyFourKilobytesThenStepsBySixtyFour) {
  WriteStream s;
  s.WriteU8(1);
  EXPECT_EQ(s.size, 256);
  for (int i = 1; i < 256; ++i) s.WriteU8(0);
  EXPECT_EQ(s.size, 256);
  s.WriteU8(0);  // the 257th byte
  EXPECT_EQ(s.size, 512);
  while (s.cursor < 65536) s.WriteU8(0);
  EXPECT_EQ(s.size, 65536);
  s.WriteU8(0);
  EXPECT_EQ(s.size, 131072);
  // The cursor stands at 65537, so this asks for the 65535 bytes already there; moving the cursor
  // by hand then fills the buffer. The next byte must add 65536 to 131072, giving 196608, where
  // doubling would give 262144.
  ASSERT_TRUE(s.Reserve(131072 - s.cursor));
  s.cursor = 131072;
  s.WriteU8(0);
  EXPECT_EQ(s.size, 196608);
}

TEST(ByteStream, LargeFirstReservationAddsSlack) {
  WriteStream s;
  ASSERT_TRUE(s.Reserve(5000));
  // This first request gets 1024 bytes more than it asked for: 5000 + 1024 = 6024.
  EXPECT_EQ(s.size, 6024);
}

TEST(ByteStream, NumbersAreWrittenMostSignificantFirst) {
  WriteStream s;
  s.WriteU8(0xAB);
  s.WriteU16(0x1234);
  s.WriteU32(0xDEADBEEF);
  s.WriteDouble(1.0);
  EXPECT_EQ(Written(s), (Bytes{0xAB, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));

  ByteStream r;
  Bytes bytes = Written(s);
  r.InitRead(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(r.ReadU8(), 0xAB);
  EXPECT_EQ(r.ReadU16(), 0x1234);
  EXPECT_EQ(r.ReadU32(), 0xDEADBEEFu);
  EXPECT_EQ(r.ReadDouble(), 1.0);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.ReadU8(), 0);
  EXPECT_EQ(r.error, 1);
}

TEST(ByteStream, OverrunReturnsZeroSetsErrorAndAdvancesOnce) {
  const uint8_t bytes[3] = {1, 2, 3};
  ByteStream r;
  r.InitRead(bytes, 3);
  EXPECT_EQ(r.ReadU32(), 0u);
  EXPECT_EQ(r.error, 1);
  EXPECT_EQ(r.cursor, 4u);
  // Once failed the cursor stays put, so attacker lengths cannot walk it around.
  EXPECT_EQ(r.ReadU16(), 0);
  EXPECT_EQ(r.ReadDouble(), 0.0);
  EXPECT_EQ(r.cursor, 4u);
}

TEST(ByteStream, DoubleOverrunAdvancesByEight) {
  const uint8_t bytes[5] = {0x3F, 0xF0, 0, 0, 0};
  ByteStream r;
  r.InitRead(bytes, 5);
  EXPECT_EQ(r.ReadDouble(), 0.0);
  EXPECT_EQ(r.error, 1);
  EXPECT_EQ(r.cursor, 8u);
}

// kind picks the length prefix: 2 means a 2-byte count, other kinds a 4-byte one. cursor is where
// the read must leave off, so {0, 5, 'a', 'b'} ends at 2 + 5 = 7 though the input has 4 bytes.
struct StringReadCase {
  Bytes bytes;
  int kind;
  std::string text;
  int error;
  uint32_t cursor;
};

TEST(ByteStream, StringReadsAreBounded) {
  const StringReadCase cases[] = {
      {{0, 3, 'a', 'b', 'c'}, 2, "abc", 0, 5},
      {{0, 5, 'a', 'b'}, 2, "", 1, 7},
      {{0, 0, 0, 3, 'x', 'y', 'z'}, 12, "xyz", 0, 7},
      {{0, 0, 0, 3, 'x', 'y', 'z'}, 5, "xyz", 0, 7},           // any kind but 2 is long
      {{0x80, 0, 0, 0, 'x'}, 12, "", 1, 4},                    // "negative": the cursor stays
      {{0xFF, 0xFF, 0xFF, 0xF0, 'x'}, 12, "", 1, 4},
      {{0}, 2, "", 1, 2},                                      // the count itself overruns
      {{0, 0}, 2, "", 0, 2},
  };
  for (const StringReadCase& c : cases) {
    ByteStream r;
    r.InitRead(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    char* text = r.ReadString(c.kind);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_EQ(r.cursor, c.cursor) << c.text;
    MemFree(text);
  }
}

TEST(ByteStream, ReadsAfterAHugeOverrunStayInsideTheBuffer) {
  // A long string that claims 0x7FFFFFF0 bytes, then more reads: none may
  // touch memory outside the 9 bytes.
  const uint8_t bytes[9] = {0x7F, 0xFF, 0xFF, 0xF0, 1, 2, 3, 4, 5};
  ByteStream r;
  r.InitRead(bytes, 9);
  MemFree(r.ReadString(12));
  EXPECT_EQ(r.error, 1);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(r.ReadU32(), 0u);
    char* text = r.ReadString(12);
    EXPECT_STREQ(text, "");
    MemFree(text);
  }
}

TEST(ByteStream, StringWritesByKind) {
  struct Case {
    int kind;
    bool written;
    Bytes bytes;
  };
  const Case cases[] = {
      {12, true, {0, 0, 0, 3, 'a', 'b', 'c'}},
      {2, true, {0, 3, 'a', 'b', 'c'}},
      {5, false, {}},
  };
  for (const Case& c : cases) {
    WriteStream s;
    EXPECT_EQ(s.WriteString("abc", c.kind), c.written);
    EXPECT_EQ(Written(s), c.bytes);
  }
}

TEST(ByteStream, ShortStringOverSixtyFiveKilobytesIsRefusedNotTruncated) {
  // 65536 is one more than a 2-byte count can hold; the refused write must leave the cursor at 0,
  // with no half-written length.
  std::string text(65536, 'q');
  WriteStream s;
  EXPECT_FALSE(s.WriteString(text.c_str(), 2));
  EXPECT_EQ(s.cursor, 0u);
  EXPECT_TRUE(s.WriteString(text.substr(0, 65535).c_str(), 2));
  EXPECT_EQ(s.cursor, 65537u);
  WriteStream l;
  EXPECT_TRUE(l.WriteString(text.c_str(), 12));
  EXPECT_EQ(l.cursor, 65540u);
  EXPECT_EQ(Bytes(l.buffer, l.buffer + 4), (Bytes{0, 1, 0, 0}));
}

TEST(ByteStream, TextIsCutAtItsFirstZero) {
  WriteStream s;
  s.WriteString("ab\0cd", 2);
  EXPECT_EQ(Written(s), (Bytes{0, 2, 'a', 'b'}));
}

TEST(ByteStream, LongTagRoundTrip) {
  WriteStream s;
  s.OpenTag(2, true);
  for (int i = 0; i < 10; ++i) s.WriteU8(static_cast<uint8_t>(i));
  s.CloseTag();
  // The 16-bit header holds the code shifted left by 6 and the length in the low 6 bits, where 63
  // announces a 4-byte length instead. 2 * 64 + 63 = 0x00BF, then 10 as 0x0000000A.
  Bytes expected = {0x00, 0xBF, 0, 0, 0, 0x0A, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(Written(s), expected);
  EXPECT_EQ(s.tagCode, 0);

  ByteStream r;
  r.InitRead(expected.data(), static_cast<uint32_t>(expected.size()));
  uint32_t length = 0;
  EXPECT_EQ(r.ReadTagHeader(&length), 2);
  EXPECT_EQ(length, 10u);
}

TEST(ByteStream, ShortTagHeader) {
  WriteStream s;
  s.OpenTag(5, false);
  s.WriteU16(0xAAAA);
  s.WriteU8(1);
  s.CloseTag();
  // The length fits the low 6 bits: 5 * 64 + 3 = 0x0143.
  EXPECT_EQ(Written(s), (Bytes{0x01, 0x43, 0xAA, 0xAA, 1}));
  ByteStream r;
  Bytes bytes = Written(s);
  r.InitRead(bytes.data(), 5);
  uint32_t length = 0;
  EXPECT_EQ(r.ReadTagHeader(&length), 5);
  EXPECT_EQ(length, 3u);
}

TEST(ByteStream, TagHeaderOnAFailedStreamIsMinusOne) {
  const uint8_t bytes[1] = {0};
  ByteStream r;
  r.InitRead(bytes, 1);
  r.ReadU16();
  uint32_t length = 77;
  EXPECT_EQ(r.ReadTagHeader(&length), -1);
  EXPECT_EQ(length, 77u);
}

TEST(ByteStream, ReadingStreamNeverWrites) {
  uint8_t bytes[4] = {9, 9, 9, 9};
  ByteStream r;
  r.InitRead(bytes, 4);
  EXPECT_FALSE(r.WriteU32(0));
  EXPECT_EQ(bytes[0], 9);
  r.Release();  // does not free the caller's bytes
}

}  // namespace
}  // namespace vxm
