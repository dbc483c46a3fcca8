// The ID3 reader: frames of ID3v2.3 and 2.4 tags in each text encoding,
// unsynchronisation, extended headers, frame flags and compressed frames,
// the ID3v1 trailer's fields, and malformed tags that end the walk without
// reading past the data.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "builtins/data/id3_reader.h"
#include "tests/builtins/data/id3_tags.h"

namespace vxm::test {
namespace {

// Every frame the reader yields, id to text (the last one of an id wins).
std::map<std::string, std::string> Frames(const Bytes& tag, bool cut = false, int64_t* end = nullptr) {
  Id3Reader reader;
  const int64_t e = reader.ParseHeader(tag.data(), tag.size(), cut);
  if (end != nullptr) *end = e;
  std::map<std::string, std::string> out;
  char id[5];
  std::string text;
  while (e > 0 && reader.NextFrame(id, &text)) out[id] = text;
  return out;
}

TEST(Id3ReaderTest, TextFramesInEveryEncoding) {
  for (int major : {3, 4}) {
    const Bytes tag = Id3v2Tag(major, {
        {"TIT2", TextBody(0, {'C', 'a', 'f', 0xE9, 0, 'x'})},                  // ISO-8859-1, ends at its zero
        {"TPE1", TextBody(1, Utf16(u"Band", false, true))},                    // UTF-16, little-endian mark
        {"TALB", TextBody(1, Utf16(u"Disc", true, true))},                     // UTF-16, big-endian mark
        {"TCON", TextBody(1, Utf16(u"Pop", true, false))},                     // UTF-16 without a mark
        {"TYER", TextBody(2, Utf16(u"1999", true, false))},                    // UTF-16 big-endian
        {"TRCK", TextBody(3, Text("\xE2\x82\xAC" "7"))},                        // UTF-8
        {"TCOM", TextBody(1, Utf16(u"\xD83D\xDE00!", false, true))},           // a surrogate pair
        {"TEXT", TextBody(2, Utf16(u"\xDC00z", true, false))},                 // a lone surrogate
    });
    auto f = Frames(tag);
    EXPECT_EQ(f["TIT2"], "Caf\xC3\xA9") << major;
    EXPECT_EQ(f["TPE1"], "Band");
    EXPECT_EQ(f["TALB"], "Disc");
    EXPECT_EQ(f["TCON"], "Pop");
    EXPECT_EQ(f["TYER"], "1999");
    EXPECT_EQ(f["TRCK"], "\xE2\x82\xAC" "7");
    EXPECT_EQ(f["TCOM"], "\xF0\x9F\x98\x80!");
    EXPECT_EQ(f["TEXT"], "\xEF\xBF\xBDz");
    EXPECT_EQ(f.size(), 8u);
  }
}

TEST(Id3ReaderTest, TwoStringFramesYieldTheirValueAndOtherFramesAreSkipped) {
  Bytes comment = TextBody(0, Text("eng"));
  for (uint8_t b : Text("desc")) comment.push_back(b);
  comment.push_back(0);
  for (uint8_t b : Text("the comment")) comment.push_back(b);
  Bytes wxxx = TextBody(1, Utf16(u"d", false, true));
  wxxx.push_back(0);
  wxxx.push_back(0);
  wxxx.push_back(0xE9);  // the value is ISO-8859-1 whatever the encoding
  Bytes txxx = TextBody(3, Text("key"));
  txxx.push_back(0);
  txxx.push_back('v');
  const Bytes tag = Id3v2Tag(3, {{"APIC", Bytes(40, 0xFF)},
                                 {"COMM", comment},
                                 {"WXXX", wxxx},
                                 {"WOAR", Text("http://a.example/")},
                                 {"TXXX", txxx},
                                 {"TIT1", TextBody(4, Text("bad encoding"))},
                                 {"TIT3", TextBody(0, Text("after"))}});
  auto f = Frames(tag);
  EXPECT_EQ(f.count("APIC"), 0u);
  EXPECT_EQ(f["COMM"], "the comment");
  EXPECT_EQ(f["WXXX"], "\xC3\xA9");
  EXPECT_EQ(f["WOAR"], "http://a.example/");
  EXPECT_EQ(f["TXXX"], "v");
  EXPECT_EQ(f.count("TIT1"), 0u) << "an encoding above 3 skips the frame";
  EXPECT_EQ(f["TIT3"], "after");
}

TEST(Id3ReaderTest, UnsynchronisationExtendedHeadersAndFrameFlags) {
  const Bytes ff = TextBody(0, {'a', 0xFF, 'b', 0xFF});
  // The tag's unsynchronisation (both versions), and a v2.4 frame's own.
  EXPECT_EQ(Frames(Id3v2Tag(3, {{"TIT2", ff}}, 0x80))["TIT2"], "a\xC3\xBF" "b\xC3\xBF");
  EXPECT_EQ(Frames(Id3v2Tag(4, {{"TIT2", ff}}, 0x80))["TIT2"], "a\xC3\xBF" "b\xC3\xBF");
  Id3Frame own{"TIT2", Unsynchronised(ff), 0x0002};
  EXPECT_EQ(Frames(Id3v2Tag(4, {own}))["TIT2"], "a\xC3\xBF" "b\xC3\xBF");
  // Extended headers: v2.3 counts the bytes after its size, v2.4 the whole header.
  const Bytes v3ext{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Frames(Id3v2Tag(3, {{"TIT2", TextBody(0, Text("x"))}}, 0x40, v3ext))["TIT2"], "x");
  const Bytes v4ext{0, 0, 0, 6, 1, 0};
  EXPECT_EQ(Frames(Id3v2Tag(4, {{"TIT2", TextBody(0, Text("y"))}}, 0x40, v4ext))["TIT2"], "y");
  // Grouping and data-length bytes come before the body; encrypted frames
  // and frames with unknown flags are skipped.
  Id3Frame grouped{"TALB", TextBody(0, Text("g")), 0x0041, {7, 0, 0, 0, 2}};
  Id3Frame encrypted{"TPE1", TextBody(0, Text("secret")), 0x0004, {1}};
  Id3Frame unknown{"TPE2", TextBody(0, Text("odd")), 0x0080};
  auto f = Frames(Id3v2Tag(4, {grouped, encrypted, unknown, {"TIT2", TextBody(0, Text("z"))}}));
  EXPECT_EQ(f["TALB"], "g");
  EXPECT_EQ(f.count("TPE1"), 0u);
  EXPECT_EQ(f.count("TPE2"), 0u);
  EXPECT_EQ(f["TIT2"], "z");
  Id3Frame v3encrypted{"TPE1", TextBody(0, Text("secret")), 0x0040, {1}};
  Id3Frame v3grouped{"TALB", TextBody(0, Text("h")), 0x0020, {9}};
  f = Frames(Id3v2Tag(3, {v3encrypted, v3grouped}));
  EXPECT_EQ(f.count("TPE1"), 0u);
  EXPECT_EQ(f["TALB"], "h");
}

TEST(Id3ReaderTest, CompressedFramesInflateToTheirDeclaredSize) {
  const Bytes body = TextBody(0, Text(std::string(300, 'q')));
  const Bytes packed = Compressed(body);
  auto sizeBytes = [](uint32_t n, bool syncSafe) {
    Bytes b;
    PutSize(&b, n, syncSafe);
    return b;
  };
  Id3Frame v3{"TIT2", packed, 0x0080, sizeBytes(uint32_t(body.size()), false)};
  EXPECT_EQ(Frames(Id3v2Tag(3, {v3}))["TIT2"], std::string(300, 'q'));
  Id3Frame v4{"TIT2", packed, 0x0009, sizeBytes(uint32_t(body.size()), true)};
  EXPECT_EQ(Frames(Id3v2Tag(4, {v4}))["TIT2"], std::string(300, 'q'));
  // A wrong size, a size past the limit and bytes that do not inflate end the walk.
  struct Case {
    uint32_t declared;
    Bytes data;
  };
  for (const Case& c : {Case{uint32_t(body.size() + 1), packed}, Case{kMaxId3InflatedFrame + 1, packed},
                        Case{uint32_t(body.size()), Bytes(20, 0x55)}}) {
    Id3Frame bad{"TIT2", c.data, 0x0080, sizeBytes(c.declared, false)};
    auto f = Frames(Id3v2Tag(3, {{"TALB", TextBody(0, Text("before"))}, bad, {"TPE1", TextBody(0, Text("after"))}}));
    EXPECT_EQ(f["TALB"], "before") << c.declared;
    EXPECT_EQ(f.count("TIT2"), 0u) << c.declared;
    EXPECT_EQ(f.count("TPE1"), 0u) << c.declared;
  }
}

TEST(Id3ReaderTest, HeadersThatAreRefused) {
  const Bytes good = Id3v2Tag(3, {{"TIT2", TextBody(0, Text("x"))}});
  struct Case {
    size_t at;
    uint8_t value;
  };
  // Version 2 and 5, flags 0x20 and 0x0F, a size byte with its top bit, no "ID3".
  for (const Case& c : {Case{3, 2}, Case{3, 5}, Case{5, 0x20}, Case{5, 0x01}, Case{6, 0x80}, Case{0, 'X'}}) {
    Bytes tag = good;
    tag[c.at] = c.value;
    EXPECT_EQ(Id3TagLength(tag.data(), tag.size()), -1) << c.at;
    Id3Reader reader;
    EXPECT_EQ(reader.ParseHeader(tag.data(), tag.size()), -1) << c.at;
  }
  EXPECT_EQ(Id3TagLength(good.data(), 9), -1);
  EXPECT_EQ(Id3TagLength(good.data(), good.size()), int64_t(good.size()));
}

TEST(Id3ReaderTest, TagsThatClaimTooMuchAreCutAndNeverOverRead) {
  const Bytes tag = Id3v2Tag(4, {{"TIT2", TextBody(0, Text("first"))}, {"TALB", TextBody(0, Text("second"))}});
  // Each shorter prefix, each in its own buffer so that a read past its end
  // is caught: incomplete without cutting; cut, the frames that fit.
  for (size_t n = 10; n < tag.size(); ++n) {
    const Bytes part(tag.begin(), tag.begin() + long(n));
    int64_t end = 0;
    EXPECT_TRUE(Frames(part, false, &end).empty());
    EXPECT_EQ(end, 0) << n;
    auto f = Frames(part, true, &end);
    EXPECT_EQ(end, int64_t(n));
    const bool firstFits = n >= 10 + 10 + 6;
    EXPECT_EQ(f.count("TIT2"), firstFits ? 1u : 0u) << n;
    EXPECT_EQ(f.count("TALB"), 0u) << n;
  }
  // A frame that claims more than the tag holds ends the walk; padding too.
  Id3Frame huge{"TALB", TextBody(0, Text("x")), 0, {}, 0x0FFFFFFF};
  auto f = Frames(Id3v2Tag(3, {{"TIT2", TextBody(0, Text("kept"))}, huge}));
  EXPECT_EQ(f["TIT2"], "kept");
  EXPECT_EQ(f.count("TALB"), 0u);
  f = Frames(Id3v2Tag(3, {{"TIT2", TextBody(0, Text("p"))}}, 0, {}, 40));
  EXPECT_EQ(f.size(), 1u);
  // An extended header that claims more than the tag: no frames.
  EXPECT_TRUE(Frames(Id3v2Tag(4, {{"TIT2", TextBody(0, Text("x"))}}, 0x40, {0x7F, 0x7F, 0x7F, 0x7F, 1, 0})).empty());
  EXPECT_TRUE(Frames(Id3v2Tag(3, {{"TIT2", TextBody(0, Text("x"))}}, 0xC0, {0xFF, 0xFF, 0xFF, 0xFF})).empty());
}

TEST(Id3ReaderTest, MangledTagsEndQuietly) {
  Id3Frame grouped{"TALB", TextBody(1, Utf16(u"group", false, true)), 0x0049, {7, 0, 0, 0, 20}};
  const Bytes seed = Id3v2Tag(4, {{"TIT2", TextBody(0, Text("title"))}, grouped, {"COMM", TextBody(1, Text("en"))}},
                              0x80);
  std::mt19937 random(34);
  for (int round = 0; round < 3000; ++round) {
    Bytes tag = seed;
    for (int k = 0; k < 4; ++k) tag[random() % tag.size()] = uint8_t(random());
    tag.resize(10 + random() % (tag.size() - 9));
    tag.shrink_to_fit();
    for (bool cut : {false, true}) {
      auto f = Frames(tag, cut);
      for (const auto& entry : f) EXPECT_LE(entry.second.size(), 6 * tag.size() + 2);
    }
  }
}

TEST(Id3ReaderTest, TrailerFields) {
  const Bytes withTrack = Id3v1Trailer("Song  \t", "Artist\r\n", "Album", "2001", std::string(40, 'c'), 7, 13);
  ASSERT_TRUE(HasId3v1Trailer(withTrack.data(), withTrack.size()));
  Id3v1Fields f = ReadId3v1(withTrack.data());
  EXPECT_EQ(f.songname, "Song");
  EXPECT_EQ(f.artist, "Artist");
  EXPECT_EQ(f.album, "Album");
  EXPECT_EQ(f.year, "2001");
  EXPECT_EQ(f.comment, std::string(28, 'c'));
  EXPECT_EQ(f.track, "7");
  EXPECT_EQ(f.genre, "13");
  Bytes noTrack = Id3v1Trailer("S", "", "", "", std::string(30, 'd'), -1, 255);
  f = ReadId3v1(noTrack.data());
  EXPECT_EQ(f.comment, std::string(30, 'd'));
  EXPECT_EQ(f.track, "");
  EXPECT_EQ(f.genre, "255");
  EXPECT_FALSE(HasId3v1Trailer(noTrack.data(), 127));
  noTrack[0] = 'X';
  EXPECT_FALSE(HasId3v1Trailer(noTrack.data(), noTrack.size()));
}

}  // namespace
}  // namespace vxm::test
