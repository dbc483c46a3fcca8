/*
 * Checks the AMF0 payload functions one at a time, below the level of script values. The same
 * AmfTransfer functions run in both directions: a stream opened by Writer makes them append bytes,
 * one opened by Reader makes them fill the variable they are given. Payload functions do not write
 * a marker themselves, so tests that want a complete value transfer the marker first. Texts that
 * come out of a read are allocated for the caller, and the tests release them with MemFree.
 */
#include "server/amf/amf0_payloads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

using Bytes = std::vector<uint8_t>;

// Owns the write buffer from construction to destruction. bytes() copies just the part up to the
// cursor, so the result stays valid after the writer is gone.
struct Writer : ByteStream {
  Writer() { InitWrite(); }
  ~Writer() { Release(); }
  Bytes bytes() const { return Bytes(buffer, buffer + cursor); }
};

// Keeps its own copy of the input and points the stream at that copy, so a temporary such as
// w.bytes() can be passed in. InitRead runs in the constructor body because data must be filled
// before its address is taken.
struct Reader : ByteStream {
  explicit Reader(const Bytes& b) : data(b) { InitRead(data.data(), static_cast<uint32_t>(data.size())); }
  Bytes data;
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void WriteNumber(Writer& w, double v) {
  AmfTransferMarker(w, kAmfNumber);
  AmfTransferNumber(w, v);
}

// The marker depends on the text's length and also sets the width of the length prefix, so the
// same choice has to go to both calls. The cast is needed because one char** parameter serves both
// directions; a read stores a new string through it.
void WriteText(Writer& w, const char* text) {
  char* t = const_cast<char*>(text);
  AmfTransferMarker(w, AmfTextMarker(text));
  AmfTransferText(w, AmfTextMarker(text), &t);
}

TEST(Amf0Payloads, GoldenBytesOfPlainValues) {
  struct Case {
    const char* what;
    void (*write)(Writer&);
    Bytes bytes;
  };
  // Numbers are big-endian doubles: 5 is 1.25 times 2 to the power 2, which gives the leading
  // bytes 40 14.
  const Case cases[] = {
      {"5", [](Writer& w) { WriteNumber(w, 5); }, {0x00, 0x40, 0x14, 0, 0, 0, 0, 0, 0}},
      {"-0.5", [](Writer& w) { WriteNumber(w, -0.5); }, {0x00, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0}},
      {"true", [](Writer& w) { bool b = true; AmfTransferMarker(w, kAmfBoolean); AmfTransferBoolean(w, b); },
       {0x01, 0x01}},
      {"false", [](Writer& w) { bool b = false; AmfTransferMarker(w, kAmfBoolean); AmfTransferBoolean(w, b); },
       {0x01, 0x00}},
      {"abc", [](Writer& w) { WriteText(w, "abc"); }, {0x02, 0x00, 0x03, 'a', 'b', 'c'}},
      {"empty text", [](Writer& w) { WriteText(w, ""); }, {0x02, 0x00, 0x00}},
      {"null", [](Writer& w) { AmfTransferMarker(w, kAmfNull); }, {0x05}},
      {"undefined", [](Writer& w) { AmfTransferMarker(w, kAmfUndefined); }, {0x06}},
      {"unsupported", [](Writer& w) { AmfTransferMarker(w, kAmfUnsupported); }, {0x0D}},
      {"reference 0", [](Writer& w) { uint16_t i = 0; AmfTransferMarker(w, kAmfReference); AmfTransferReferenceIndex(w, i); },
       {0x07, 0x00, 0x00}},
      {"empty object", [](Writer& w) { AmfTransferMarker(w, kAmfObject); AmfWriteObjectEnd(w); }, {0x03, 0, 0, 0x09}},
      {"object a=1",
       [](Writer& w) {
         char* name = const_cast<char*>("a");
         AmfTransferMarker(w, kAmfObject);
         AmfTransferName(w, &name);
         WriteNumber(w, 1);
         // The end of an object is an empty name, 00 00, followed by 09, three bytes in all.
         AmfWriteObjectEnd(w);
       },
       {0x03, 0x00, 0x01, 0x61, 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09}},
      {"strict array of 3", [](Writer& w) { uint32_t n = 3; AmfTransferMarker(w, kAmfStrictArray); AmfTransferCount(w, n); },
       {0x0A, 0, 0, 0, 3}},
      {"date one hour east",
       [](Writer& w) {
         double t = 0;
         // One hour east is 60 minutes, and the word holds the negated offset: -60, or FF C4 on
         // the wire.
         int16_t zone = AmfZoneWord(3600000, 0);
         AmfTransferMarker(w, kAmfDate);
         AmfTransferDate(w, t, zone);
       },
       {0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xC4}},
      {"xml",
       [](Writer& w) {
         char* text = const_cast<char*>("<a/>");
         AmfTransferMarker(w, kAmfXml);
         // XML text has a four-byte length even when it is short, unlike the two-byte length of a
         // plain string.
         AmfTransferText(w, kAmfXml, &text);
       },
       {0x0F, 0, 0, 0, 4, '<', 'a', '/', '>'}},
      {"typed object header",
       [](Writer& w) {
         char* name = const_cast<char*>("Pt");
         AmfTransferMarker(w, kAmfTypedObject);
         AmfTransferName(w, &name);
       },
       {0x10, 0x00, 0x02, 'P', 't'}},
  };
  for (const Case& c : cases) {
    Writer w;
    c.write(w);
    EXPECT_EQ(w.bytes(), c.bytes) << c.what;
  }
}

// The limit is what a two-byte length can hold: 65535 characters still go as a string, while 70000
// needs the long form. Its header is the marker and the four-byte length 00 01 11 70, which is
// 70000.
TEST(Amf0Payloads, LongTextsGoAsLongStrings) {
  std::string text(70000, 'x');
  EXPECT_EQ(AmfTextMarker(text.c_str()), kAmfLongString);
  EXPECT_EQ(AmfTextMarker(std::string(65535, 'x').c_str()), kAmfString);
  Writer w;
  WriteText(w, text.c_str());
  Bytes bytes = w.bytes();
  ASSERT_EQ(bytes.size(), 5u + 70000);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x0C, 0x00, 0x01, 0x11, 0x70}));

  Reader r(bytes);
  // When reading, the result is the marker found in the stream; the 0 passed in plays no part in
  // it.
  EXPECT_EQ(AmfTransferMarker(r, 0), kAmfLongString);
  char* read = nullptr;
  EXPECT_TRUE(AmfTransferText(r, kAmfLongString, &read));
  EXPECT_EQ(std::string(read), text);
  MemFree(read);
}

// 65536 is one more than a two-byte length can express, and names have no long form to fall back
// on. The refusal comes before any byte is written, so the cursor is still 0.
TEST(Amf0Payloads, NamesOverSixtyFiveKilobytesAreRefused) {
  std::string name(65536, 'n');
  char* p = name.data();
  Writer w;
  EXPECT_FALSE(AmfTransferName(w, &p));
  EXPECT_EQ(w.cursor, 0u);
}

// These payloads carry no markers, so nothing in the bytes tells them apart. The reads must follow
// the order and types of the writes exactly.
TEST(Amf0Payloads, ValuesReadBackAsWritten) {
  Writer w;
  double number = 1234.5;
  bool flag = true;
  char* text = const_cast<char*>("h\xC3\xA9llo");
  uint16_t index = 0xBEEF;
  uint32_t count = 0x01020304;
  double time = 1767225600000.0;
  int16_t zone = -60;
  AmfTransferNumber(w, number);
  AmfTransferBoolean(w, flag);
  AmfTransferText(w, kAmfString, &text);
  AmfTransferReferenceIndex(w, index);
  AmfTransferCount(w, count);
  AmfTransferDate(w, time, zone);

  Reader r(w.bytes());
  double number2 = 0;
  bool flag2 = false;
  char* text2 = nullptr;
  uint16_t index2 = 0;
  uint32_t count2 = 0;
  double time2 = 0;
  int16_t zone2 = 0;
  AmfTransferNumber(r, number2);
  AmfTransferBoolean(r, flag2);
  AmfTransferText(r, kAmfString, &text2);
  AmfTransferReferenceIndex(r, index2);
  AmfTransferCount(r, count2);
  AmfTransferDate(r, time2, zone2);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(number2, number);
  EXPECT_TRUE(flag2);
  EXPECT_STREQ(text2, text);
  EXPECT_EQ(index2, index);
  EXPECT_EQ(count2, count);
  EXPECT_EQ(time2, time);
  EXPECT_EQ(zone2, -60);
  MemFree(text2);
}

TEST(Amf0Payloads, AnyNonZeroBooleanByteIsTrueAndMovieClipReadsAsText) {
  Reader r({0x02, 0x00, 0x02, 'm', 'c'});
  bool flag = false;
  AmfTransferBoolean(r, flag);
  EXPECT_TRUE(flag);
  Reader clip({0x00, 0x02, 'm', 'c'});
  char* text = nullptr;
  EXPECT_TRUE(AmfTransferText(clip, kAmfMovieClip, &text));
  EXPECT_STREQ(text, "mc");
  MemFree(text);
}

// Both inputs share the eight time bytes and differ in the zone word. The word is handed back as
// read, -60 for FF C4, but the time is not shifted by it.
TEST(Amf0Payloads, DateReadingIgnoresTheZoneWord) {
  Bytes time = {0x42, 0x79, 0xB8, 0x8A, 0x3C, 0x00, 0x00, 0x00};
  double a = 0, b = 0;
  int16_t za = 0, zb = 0;
  Reader east(Cat({time, {0xFF, 0xC4}}));
  Reader utc(Cat({time, {0x00, 0x00}}));
  AmfTransferDate(east, a, za);
  AmfTransferDate(utc, b, zb);
  EXPECT_EQ(a, b);
  EXPECT_EQ(za, -60);
}

// The word is the sum of both offsets in minutes with its sign turned: -18000000 + 3600000 ms is
// -240 minutes, giving 240. Part minutes are cut toward zero, so 90000 ms gives -1 and -90000 ms
// gives 1.
TEST(Amf0Payloads, ZoneWords) {
  struct Case {
    int64_t utc;
    int64_t daylight;
    int16_t word;
  };
  const Case cases[] = {
      {3600000, 0, -60},         {3600000, 3600000, -120},  {-5 * 3600000, 3600000, 240},
      {19800000, 0, -330},       {90000, 0, -1},            {-90000, 0, 1},
      {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AmfZoneWord(c.utc, c.daylight), c.word) << c.utc << " " << c.daylight;
}

TEST(Amf0Payloads, LocalZoneWordFollowsDaylightSaving) {
  const char* old = std::getenv("TZ");
  // Copied before the variable changes, because setenv may invalidate the pointer getenv returned.
  // Afterwards old only tells whether there was a value.
  std::string saved = old ? old : "";
  // In this notation the sign counts hours west, so CET-1 is one hour east of UTC, with summer
  // time from the last Sunday of March to the last Sunday of October.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  EXPECT_EQ(AmfLocalZoneWord(1767225600000.0), -60);   // January
  EXPECT_EQ(AmfLocalZoneWord(1782864000000.0), -120);  // July
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
}

TEST(Amf0Payloads, TruncatedPayloadsFailCleanly) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool (*read)(ByteStream&);
  };
  // Variables checked for zero or false start with another value, so the check shows that the
  // failed read really reset them.
  const Case cases[] = {
      {"number", {0x40, 0x14, 0}, [](ByteStream& s) { double v = 7; AmfTransferNumber(s, v); return v == 0; }},
      {"boolean", {}, [](ByteStream& s) { bool v = true; AmfTransferBoolean(s, v); return !v; }},
      {"short text", {0x00, 0x09, 'a'}, [](ByteStream& s) {
         // The length promises nine bytes and one is there. The read reports failure but still
         // hands out an empty string, which has to be freed.
         char* t = nullptr;
         bool ok = AmfTransferText(s, kAmfString, &t);
         bool empty = t && !*t;
         MemFree(t);
         return !ok && empty;
       }},
      {"long text", {0xFF, 0xFF, 0xFF, 0xFF}, [](ByteStream& s) {
         char* t = nullptr;
         bool ok = AmfTransferText(s, kAmfLongString, &t);
         MemFree(t);
         return !ok;
       }},
      {"reference", {0x01}, [](ByteStream& s) { uint16_t i = 9; AmfTransferReferenceIndex(s, i); return i == 0; }},
      {"count", {0, 0, 1}, [](ByteStream& s) { uint32_t n = 9; AmfTransferCount(s, n); return n == 0; }},
      {"date", {0x42, 0x79, 0xB8, 0x8A, 0x3C, 0, 0, 0, 0xFF}, [](ByteStream& s) {
         // The eight time bytes are complete and the zone word is cut in half, so the check is on
         // the zone alone.
         double t = 1;
         int16_t z = 1;
         AmfTransferDate(s, t, z);
         return z == 0;
       }},
      {"marker", {}, [](ByteStream& s) { return AmfTransferMarker(s, 0) == 0; }},
  };
  for (const Case& c : cases) {
    Reader r(c.bytes);
    EXPECT_TRUE(c.read(r)) << c.what;
    EXPECT_EQ(r.error, 1) << c.what;
    // A failed read may leave the cursor past the end, but by no more than eight bytes, the width
    // of a number.
    EXPECT_LE(r.cursor, r.data.size() + 8) << c.what;
  }
}

// A refused Enter does not count as a level: after it, one Leave is enough for the next Enter to
// succeed. The number of values has a limit of its own, counted here while the levels are still
// held.
TEST(Amf0Payloads, NestingIsBounded) {
  AmfNesting nesting;
  int levels = 0;
  while (nesting.Enter()) ++levels;
  EXPECT_EQ(levels, AmfNesting::kMaxDepth);
  nesting.Leave();
  EXPECT_TRUE(nesting.Enter());
  uint32_t values = 0;
  while (nesting.CountValue()) ++values;
  EXPECT_EQ(values, AmfNesting::kMaxValues);
}

}  // namespace
}  // namespace vxm
